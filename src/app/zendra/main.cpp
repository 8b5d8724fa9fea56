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
#include "ui/error_window.h"
#include "ui/splash_form.h"
#include "ui/termination_signals.h"
#include "ui/tree_form.h"

#include <QApplication>
#include <QEventLoop>

namespace {

constexpr int kExitRefused = 1;
constexpr int kExitNoDatabase = 2;

} // namespace

int main(int argc, char* argv[]) {
    using namespace zendra;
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
