// Windows and messages whose texts were once written in the code in Russian,
// opened with the shipped language file: Russian mode shows each text exactly as
// before, Georgian mode shows it in Georgian (no Cyrillic letter left). The
// Georgian windows are written to ui-ka-*.png in the build directory.
#include "ui_fixture.h"
#include "window_screenshot.h"

#include "localisation/language_convertor.h"
#include "ui/devices/upload_objects_dialog.h"
#include "ui/editor/hi700_page.h"
#include "ui/editor/plu_hi700_panel.h"
#include "ui/editor/plu_page.h"
#include "ui/editor/plu_settings_page.h"
#include "ui/editor/reference_editor.h"
#include "ui/main/tree_form.h"
#include "ui/reports/trans_reports_form.h"
#include "ui/settings/hi700_settings_form.h"
#include "ui/settings/keyboard_layout_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// U+0400 to U+04FF is the basic Cyrillic block.
bool hasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

// U+10A0 to U+10FF is the Georgian block, which holds both the capital and the Mkhedruli letters.
bool hasGeorgian(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x10A0 && c.unicode() <= 0x10FF; });
}

// The parent's layout must be a QFormLayout and the label a QLabel; otherwise the result is an
// empty string, which then fails the comparison with the expected text.
QString formLabel(QWidget* field) {
    auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
    auto* label = form ? qobject_cast<QLabel*>(form->labelForField(field)) : nullptr;
    return label ? label->text() : QString();
}

// Texts and captions of the message boxes the action opens, answered with OK.
QStringList messages(const std::function<void()>& action) {
    // Each box adds its text and then its caption, so two boxes give four entries.
    MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
    action();
    QStringList shown;
    for (qsizetype i = 0; i < answers.texts.size(); ++i)
        shown << answers.texts.at(i) << answers.captions.at(i);
    return shown;
}

// Title and file filters of the save dialog the chooser opens; the dialog is
// cancelled.
QStringList fileDialogTexts(const CsvFileChooser& chooser) {
    QStringList shown;
    // The chooser runs the dialog modally and does not return until it closes, so a timer started
    // beforehand finds the dialog from inside that modal loop and cancels it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                shown << dialog->windowTitle() << dialog->nameFilters();
                // Rejecting the dialog makes the chooser return an empty string, which is checked
                // below.
                dialog->reject();
                return;
            }
        }
    });
    poll.start(5);
    EXPECT_TRUE(chooser(nullptr).isEmpty());
    return shown;
}

class FormerFixedTextsTest : public LocalisedUiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
        addDepartment(1);
        addGroup(1, 1);
        addPlu(100001, 1, QStringLiteral("Edam"));
        ASSERT_EQ(dm().operations().devices.AddDevice(QStringLiteral("127.0.0.1"), 0,
                                                      QStringLiteral("Counter"), 0),
                  catalogue::AddDeviceResult::Added);
    }
};

TEST_P(FormerFixedTextsTest, RussianAsBeforeGeorgianInGeorgian) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString exported = folder.filePath(QStringLiteral("plu.csv"));
    // The missing subfolder makes this export fail, which produces the failure boxes.
    const QString unwritable = folder.filePath(QStringLiteral("missing/plu.csv"));
    // Screenshots are written only in the SQLite run, so each file is written once.
    const bool screenshots = GetParam() == catalogue::Engine::SQLite;

    using Shown = std::function<QStringList(catalogue::TDM1&, bool georgian)>;
    // Each case opens a window or starts an action, returns the texts it showed in a fixed order,
    // and gives the Russian texts expected in that order.
    const struct {
        const char* what;
        Shown shown;
        QStringList russian;
    } cases[] = {
        {"HI-700 settings window",
         [&](catalogue::TDM1& dm, bool georgian) {
             TFHiSetup window(dm);
             auto* pages = window.findChild<QTabWidget*>();
             // The first two tab texts are taken, then every group box title in the order they are
             // found.
             QStringList shown{window.windowTitle(), pages->tabText(0), pages->tabText(1)};
             for (const QGroupBox* box : window.findChildren<QGroupBox*>())
                 shown << box->title();
             shown << formLabel(window.templateFile(0, 1)) << formLabel(window.templateFile(0, 2))
                   << formLabel(window.barcode(0)) << window.fromPlu()->text()
                   << window.findChild<QPushButton*>(QStringLiteral("back"))->text();
             if (georgian && screenshots)
                 saveScreenshot(window, "ui-ka-hi700-settings.png");
             return shown;
         },
         {"Настройки маркиратора HI-700", "Штучный товар", "Весовой товар", "Шаблоны этикеток",
          "Шаблоны этикеток", "Итог первого уровня:", "Итог второго уровня:", "Формат штрих-кода:",
          "Шаблоны этикеток из PLU", "Возврат"}},
        {"PLU settings page check boxes",
         [&](catalogue::TDM1& dm, bool georgian) {
             PluSettingsPage page(dm);
             QStringList shown;
             // Only the first four check boxes, in child order, are compared.
             for (const QCheckBox* box : page.findChildren<QCheckBox*>().mid(0, 4))
                 shown << box->text();
             if (georgian && screenshots)
                 saveScreenshot(page, "ui-ka-plu-settings-page.png");
             return shown;
         },
         {"присваивать сообщения и ингредиенты при загрузке артикула",
          "автоматическое форматирование названия товара",
          "обрезать название товара (для формата 58 мм)", "расширенный штрих-код"}},
        {"keyboard layout's key kinds",
         [](catalogue::TDM1& dm, bool) {
             TFKeyType window(dm);
             EXPECT_TRUE(window.prepare());
             window.ChooseDevice(window.devices()->findText(QStringLiteral("Counter")));
             return QStringList{window.kind()->itemText(1)};
         },
         {"Функции"}},
        {"upload objects' time synchronisation",
         [](catalogue::TDM1& dm, bool) {
             TFSendFile dialog(dm);
             return QStringList{dialog.box(QStringLiteral("SYNC"))->text()};
         },
         {"Синхр. времени"}},
        {"main window's HI-700 settings and export commands",
         [](catalogue::TDM1& dm, bool) {
             TTreeForm main(dm, TreeFormOptions{false, {}});
             return QStringList{main.action(QStringLiteral("hi700Settings"))->text(),
                                main.action(QStringLiteral("export"))->text()};
         },
         {"Настройки Hi700", "Экспорт данных"}},
        {"export done and export failed",
         [&](catalogue::TDM1& dm, bool) {
             TTreeForm main(dm, TreeFormOptions{false, {}});
             // A successful export gives one box, which adds its text and its caption.
             QStringList shown = messages([&] { main.ExportToFile(exported); });
             // The first failure box carries the system's own reason.
             const QStringList failed = messages([&] { main.ExportToFile(unwritable); });
             EXPECT_EQ(failed.size(), 4);
             // mid(1) drops the first failure text, which varies with the system's reason, and
             // keeps its caption and the second box's text and caption: 2 + 3 gives the five
             // expected entries.
             return shown << failed.mid(1);
         },
         {"Операция экспорта в файл " + exported + " успешно завершена!", "Экспорт",
          "Ошибка экспорта", "Во время операции экспорта возникла ошибка", "Ошибка экспорта"}},
        {"transaction report's save dialog",
         [](catalogue::TDM1& dm, bool) { return fileDialogTexts(csvSaveDialog(dm.texts())); },
         {"Экспорт отчета в файл", "CSV (*.csv)", "Все файлы (*)"}},
        {"HI-700 page's copies and weight warnings",
         [](catalogue::TDM1& dm, bool) {
             TFOptions editor(dm, OptionsPage::Hi700, 100001);
             auto* page = static_cast<Hi700Page*>(editor.page());
             PluHi700Panel* fields = page->fields();
             // The pause and amount fields hold valid values, so a copies value of 0 is the only
             // thing the first save can object to.
             fields->pause()->setText(QStringLiteral("7"));
             fields->amount()->setText(QStringLiteral("24"));
             fields->copies()->setText(QStringLiteral("0"));
             QStringList shown = messages([&] { EXPECT_FALSE(page->save()); });
             fields->copies()->setText(QStringLiteral("2"));
             // With copies back to 2, the text "abc" in the amount field makes the second save
             // give the weight warning.
             fields->amount()->setText(QStringLiteral("abc"));
             return shown << messages([&] { EXPECT_FALSE(page->save()); });
         },
         {"Количество копий не может быть меньше 1", "Предупреждение",
          "Неправильный поля \"Требуемый вес\"", "Предупреждение"}},
        {"PLU page's date, copies and weight warnings",
         [](catalogue::TDM1& dm, bool) {
             TFOptions editor(dm, OptionsPage::Plu, 100001);
             auto* page = static_cast<PluPage*>(editor.page());
             auto set = [&](const char* name, const char* text) {
                 editor.findChild<QLineEdit*>(QString::fromLatin1(name))
                     ->setText(QString::fromLatin1(text));
             };
             set("sellDays", "417");
             QStringList shown = messages([&] { EXPECT_FALSE(page->save()); });
             set("sellDays", "3");
             set("hi700Copies", "0");
             shown << messages([&] { EXPECT_FALSE(page->save()); });
             set("hi700Copies", "2");
             set("hi700Amount", "abc");
             return shown << messages([&] { EXPECT_FALSE(page->save()); });
         },
         {"Для весов SM-100 максимальное значение даты - 416", ",Предупреждение",
          "Количество копий не может быть меньше 1", "Предупреждение",
          "Неправильный поля \"Требуемый вес\"", "Предупреждение"}},
    };

    // Russian mode is checked first against the exact old texts; Georgian mode must give the same
    // number of texts.
    for (const bool georgian : {false, true}) {
        auto dm = openIn(georgian);
        ASSERT_EQ(language_.isGeorgian(), georgian);
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (georgian ? ", Georgian" : ", Russian"));
            const QStringList shown = c.shown(*dm, georgian);
            if (!georgian) {
                EXPECT_EQ(shown, c.russian);
                continue;
            }
            // An assert here stops the case when the counts differ, so the index loop below never
            // runs past either list.
            ASSERT_EQ(shown.size(), c.russian.size()) << shown.join(QLatin1Char('|')).toStdString();
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const QString& text = shown.at(i);
                EXPECT_FALSE(hasCyrillic(text)) << text.toStdString();
                // Texts with no word to translate stay as they are.
                if (hasCyrillic(c.russian.at(i))) {
                    EXPECT_TRUE(hasGeorgian(text)) << text.toStdString();
                }
            }
        }
    }
}

// As in the other tests, the Russian comparison runs in each engine's instantiation; only the
// screenshots depend on the engine.
ZENDRA_ON_BOTH_ENGINES(FormerFixedTextsTest);

} // namespace
} // namespace zendra::test
