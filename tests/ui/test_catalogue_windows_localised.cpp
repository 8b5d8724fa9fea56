// The main window and the reference editor with the shipped language file, in
// Russian and in Georgian mode: every caption, button, menu entry and property
// name that the windows look up has its entry (no English default shows), and ui-ru-*.png /
// ui-ka-*.png pictures are written to the build directory so the translated windows can be looked
// at as users see them.
#include "ui_fixture.h"
#include "window_screenshot.h"

#include "localisation/language_convertor.h"
#include "ui/editor/reference_editor.h"
#include "ui/main/catalogue_tree.h"
#include "ui/main/property_list.h"
#include "ui/main/tree_form.h"
#include "ui/widgets/keyboard_access.h"
#include "ui/widgets/qt_translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>

using namespace zendra::ui;

namespace zendra::test {
namespace {

class CatalogueWindowsLocalisedTest : public LocalisedUiTest {
protected:
    // The texts a user reads on the window: its title, labels, buttons, group
    // boxes, tabs, list entries, toolbar and menu entries (submenus included).
    static QStringList visibleTexts(const QWidget& window) {
        QStringList texts{window.windowTitle()};
        for (const QLabel* label : window.findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
            texts << button->text();
        for (const QGroupBox* box : window.findChildren<QGroupBox*>())
            texts << box->title();
        for (const QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        }
        for (const QComboBox* box : window.findChildren<QComboBox*>()) {
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        }
        for (const QMenu* menu : window.findChildren<QMenu*>()) {
            texts << menu->title();
            for (const QAction* action : menu->actions())
                texts << action->text();
        }
        for (const QToolBar* bar : window.findChildren<QToolBar*>()) {
            for (const QAction* action : bar->actions())
                texts << action->text();
        }
        return texts;
    }

    // Texts that show an English default: a language entry is missing. Codes that
    // stay as they are in every language (PLU, EAN128C, HI-700, the device's
    // barcode and font codes such as Code39 or S1) have no lower-case word.
    static QStringList englishTexts(const QStringList& texts) {
        static const QRegularExpression englishWord(
            QStringLiteral("\\b[A-Za-z]*[a-z]{2}[A-Za-z]*\\b"));
        QStringList english;
        for (const QString& text : texts) {
            if (englishWord.match(text).hasMatch())
                english << text;
        }
        english.removeDuplicates();
        return english;
    }
    // Russian texts left in a Georgian window.
    static QStringList cyrillicTexts(const QStringList& texts) {
        static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
        QStringList russian = texts.filter(cyrillic);
        russian.removeDuplicates();
        return russian;
    }
    // What the window shows that is not in the chosen language.
    static QStringList foreignTexts(const QWidget& window, bool georgian) {
        const QStringList texts = visibleTexts(window);
        return englishTexts(texts) + (georgian ? cyrillicTexts(texts) : QStringList());
    }
};

TEST_P(CatalogueWindowsLocalisedTest, TreeAndEditorShowOnlyTheChosenLanguage) {
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one engine is enough for the windows' texts";
    addDepartment(1, QStringLiteral("1"));
    addGroup(1, 1, QStringLiteral("2"));
    addPlu(100001, 1, QStringLiteral("3"));
    for (const bool georgian : {false, true}) {
        SCOPED_TRACE(georgian ? "Georgian" : "Russian");
        auto dm = openIn(georgian);
        ASSERT_EQ(language_.isGeorgian(), georgian);
        const std::string prefix = georgian ? "ui-ka-" : "ui-ru-";
        {
            TTreeForm window(*dm, TreeFormOptions{false, {}});
            window.show();
            CatalogueTree* tree = window.tree();
            tree->groupItem(1)->setExpanded(true);
            tree->setCurrentItem(tree->groupItem(1)->child(0));
            ASSERT_EQ(window.selection().level, TreeLevel::Plu);
            QStringList texts = visibleTexts(window);
            const PropertyList* properties = window.properties();
            ASSERT_GT(properties->topLevelItemCount(), 5);
            for (int i = 0; i < properties->topLevelItemCount(); ++i)
                texts << properties->topLevelItem(i)->text(0);
            for (int i = 0; i < properties->headerItem()->columnCount(); ++i)
                texts << properties->headerItem()->text(i);
            EXPECT_EQ(englishTexts(texts), QStringList());
            saveScreenshot(window, (prefix + "main.png").c_str());
        }
        const struct {
            OptionsPage page;
            qint64 object;
            const char* file;
        } pages[] = {{OptionsPage::Plu, 100001, "plu-editor.png"},
                     {OptionsPage::Groups, 1, "editor-groups.png"},
                     {OptionsPage::Sections, 1, "editor-sections.png"}};
        for (const auto& p : pages) {
            SCOPED_TRACE(p.file);
            TFOptions editor(*dm, p.page, p.object);
            EXPECT_EQ(foreignTexts(editor, georgian), QStringList());
            saveScreenshot(editor, (prefix + p.file).c_str());
        }
        TFOptions settings(*dm, CommonScaleSettings{});
        EXPECT_EQ(foreignTexts(settings, georgian), QStringList());
        ASSERT_NE(settings.tabs(), nullptr);
        settings.tabs()->setCurrentIndex(settings.tabs()->count() - 1); // the PLU settings
        saveScreenshot(settings, (prefix + "editor-settings.png").c_str());
    }
}

// Qt's own buttons and dialogs follow the chosen language while the
// translations are installed.
TEST_P(CatalogueWindowsLocalisedTest, QtsOwnTextsFollowTheChosenLanguage) {
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one engine is enough for the windows' texts";
    const auto buttonTexts = [] {
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QStringList texts;
        for (QAbstractButton* button : box.buttons())
            texts << withoutMnemonic(button->text());
        texts.sort();
        return texts;
    };
    const auto fileNameLabel = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        return label ? withoutMnemonic(label->text()) : QString();
    };
    const QStringList english = buttonTexts();
    ASSERT_EQ(english, QStringList({"Cancel", "No", "Yes"}));
    for (const bool georgian : {false, true}) {
        SCOPED_TRACE(georgian ? "Georgian" : "Russian");
        auto dm = openIn(georgian);
        {
            const QtTranslations installed(language_);
            if (georgian) {
                EXPECT_EQ(buttonTexts(), QStringList({"არა", "გაუქმება", "დიახ"}));
                EXPECT_EQ(fileNameLabel(), QStringLiteral("ფაილის სახელი:"));
            } else {
                EXPECT_EQ(buttonTexts(), QStringList({"Да", "Нет", "Отмена"}));
                EXPECT_EQ(fileNameLabel(), QStringLiteral("Имя файла:"));
                const bool shipped =
                    QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                  QStringLiteral("/qtbase_ru.qm"));
                EXPECT_EQ(installed.systemTranslationsLoaded(), shipped);
            }
        }
        EXPECT_EQ(buttonTexts(), english) << "removed with the translations";
    }
}

ZENDRA_ON_BOTH_ENGINES(CatalogueWindowsLocalisedTest);

} // namespace
} // namespace zendra::test
