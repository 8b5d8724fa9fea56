// zendra: the desktop application. Start-up: the language file, the login
// window ("Checking database..." while the data module opens and checks the
// database), the login prompt or the server-mode login, then the main window,
// which starts the engine when first shown and ends it when closed.
// A refused login or a database that cannot be used ends the program with a
// non-zero exit code. SIGTERM and SIGINT end it in order at any point: the
// engine gets its terminate request and finishes its running job, then the
// program leaves its event loops and exits with 0.
#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"
#include "ui/main/splash_form.h"
#include "ui/main/termination_signals.h"
#include "ui/main/tree_form.h"
#include "ui/widgets/error_window.h"
#include "ui/widgets/qt_translations.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitNoDatabase = 2;

// --help and --version are answered before the toolkit starts, so that they
// work without a display (the man page is generated from them at build time).
bool answeredWithoutWindow(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zendra %s\n", ZENDRA_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: zendra [OPTION]...\n\n"
                "Keeps the product catalogue of weighing and labelling devices and loads it\n"
                "into them: the desktop application. It opens the database, asks for a login\n"
                "(unless the server mode logs in by itself) and shows the catalogue tree.\n\n"
                "Options:\n"
                "  -h, --help          show this help and exit\n"
                "      --version       show the version and exit\n"
                "  -platform NAME      the display platform (xcb, wayland, offscreen)\n\n"
                "Files:\n"
                "  ~/.config/Kalvex/Orvane.conf   settings (see zendra-cli settings dump)\n"
                "  ~/.config/Kalvex/zendra.lng    language file (Russian or Georgian texts)\n"
                "  ~/.local/share/Kalvex/Orvane   the SQLite database and exchange folders\n\n"
                "Exit status: 0 when closed normally or stopped by SIGTERM/SIGINT, 1 when the\n"
                "login is refused, 2 when the database cannot be used.\n\n"
                "See also zendra-cli(1) for the headless server and administration commands.\n");
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace zendra;
    if (answeredWithoutWindow(argc, argv))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zendra"));
    QApplication::setApplicationVersion(QStringLiteral(ZENDRA_VERSION));

    // A stop signal is handled as soon as an event loop runs; the main window
    // ends the engine first when it exists.
    ui::TerminationSignals termination;
    bool terminated = false;
    ui::TTreeForm* running = nullptr;
    QObject::connect(&termination, &ui::TerminationSignals::requested, [&] {
        terminated = true;
        if (running)
            running->EndEngine();
        QCoreApplication::exit(0); // leaves every event loop, also a modal dialog's
    });

    // Texts first: every window looks its texts up.
    const localisation::TLanguageConvertor language(localisation::provideLanguageFile());
    const ui::QtTranslations qtTexts(language); // Qt's own buttons and dialogs
    ui::GuiErrorSink errors(language);

    auto splash = std::make_unique<ui::TSplashForm>(language);
    splash->show();
    QApplication::processEvents();

    catalogue::TDM1 dm(language, errors);
    if (!dm.connected())
        return kExitNoDatabase;
    ui::TTreeForm mainWindow(dm);
    errors.setOwner(&mainWindow);

    if (!dm.settings().ServerOptions.AutoLogon) {
        bool accepted = false;
        QEventLoop wait;
        QObject::connect(splash.get(), &ui::TSplashForm::loginDecided, &wait, [&](bool ok) {
            accepted = ok;
            wait.quit();
        });
        splash->showLoginPrompt([&dm](const QString& login, const QString& password) {
            return dm.LogIn(login, password);
        });
        wait.exec();
        if (terminated)
            return 0;
        if (!accepted)
            return kExitRefused;
    } else if (!dm.LogInServerMode()) {
        splash->showServerLoginFailure();
        return kExitRefused;
    }
    splash.reset();

    running = &mainWindow;
    mainWindow.show();
    if (terminated)
        return 0;
    return QApplication::exec();
}
