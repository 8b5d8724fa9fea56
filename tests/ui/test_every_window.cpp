// Every window with the shipped language file, in Russian and in Georgian mode:
// it fits a 1366x768 screen (with room for the desktop's panel), its mnemonics
// do not clash, its buttons and menu items have one, and a picture of it is
// written to the build directory (win-ru-*.png, win-ka-*.png) for a look by eye.
#include "ui_fixture.h"
#include "window_screenshot.h"

#include "localisation/language_convertor.h"
#include "ui/devices/binding_dialog.h"
#include "ui/devices/devices_form.h"
#include "ui/devices/monitor_form.h"
#include "ui/devices/upload_config_dialog.h"
#include "ui/devices/upload_objects_dialog.h"
#include "ui/editor/plu_codes_panel.h"
#include "ui/editor/plu_page.h"
#include "ui/editor/reference_editor.h"
#include "ui/editor/scale_operator_dialog.h"
#include "ui/editor/scale_operators_form.h"
#include "ui/main/splash_form.h"
#include "ui/main/tree_form.h"
#include "ui/reports/group_plu_list_form.h"
#include "ui/reports/report_choice_form.h"
#include "ui/reports/report_preview.h"
#include "ui/reports/select_device_form.h"
#include "ui/reports/trans_reports_form.h"
#include "ui/settings/app_settings_form.h"
#include "ui/settings/ean128_composer_form.h"
#include "ui/settings/hi700_settings_form.h"
#include "ui/settings/keyboard_layout_form.h"
#include "ui/settings/labeller_settings_form.h"
#include "ui/settings/packer_settings_form.h"
#include "ui/settings/plu_statuses_form.h"
#include "ui/settings/scale_passwords_form.h"
#include "ui/users/users_form.h"
#include "ui/widgets/error_window.h"
#include "ui/widgets/keyboard_access.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// The largest window frame that fits 1366x768 beside a desktop panel.
constexpr int kMaxWidth = 1366;
// Leaves 28 of the screen's 768 rows for the desktop's panel; checkFits compares with
// less-or-equal, so a window of exactly 1366x740 still passes.
constexpr int kMaxHeight = 740;

// Echo probe whose answers() returns false for any text it is given; the monitor window is handed
// one through MonitorFormOptions, so it sees no device reply.
class SilentEcho : public supervision::EchoTest {
public:
    bool answers(const QString&) override { return false; }
};

// The texts that Alt+letter reaches while the window shows as it is now.
QStringList shownMnemonicTexts(QWidget& window) {
    // Collects the texts in the order they are found, so expectNoClash reports a clash against the
    // first text that took the letter.
    QStringList texts;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // A tool button with a default action takes its text from that action, so it is left out
        // here.
        const auto* tool = qobject_cast<QToolButton*>(button);
        // findChildren also returns widgets inside child top-level windows, such as dialogs
        // parented to this one; comparing button->window() keeps only buttons whose Alt keys this
        // window receives.
        if (button->isVisible() && button->window() == &window && !(tool && tool->defaultAction()))
            texts << button->text();
    }
    // A label's mnemonic moves the focus only when it has a buddy, so labels without one reach
    // nothing and are left out.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisible() && label->buddy())
            texts << label->text();
    }
    for (QGroupBox* group : window.findChildren<QGroupBox*>()) {
        if (group->isVisible())
            texts << group->title();
    }
    // The visibility test sits in the loop condition, so a hidden tab bar adds no text at all.
    for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
        for (int i = 0; tabs->isVisible() && i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    }
    // Only the bar's top-level entries are reachable with Alt; the items inside its menus are
    // checked per menu in checkKeyboard.
    for (QMenuBar* bar : window.findChildren<QMenuBar*>()) {
        for (QAction* action : bar->actions()) {
            if (bar->isVisible() && action->isVisible())
                texts << action->text();
        }
    }
    return texts;
}

// Lets checkKeyboard skip menu entries with no letter or digit, which could not carry a mnemonic
// anyway.
bool hasLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A null QChar from mnemonicOf means the text has no mnemonic, and such texts are skipped. When
// the same letter appears three times, insert overwrites the map entry, so the third report names
// the second text rather than the first.
void expectNoClash(const QStringList& texts, const std::string& where) {
    QMap<QChar, QString> seen;
    for (const QString& text : texts) {
        const QChar letter = mnemonicOf(text);
        if (letter.isNull())
            continue;
        EXPECT_FALSE(seen.contains(letter))
            << where << ": \"" << text.toStdString() << "\" and \""
            << seen.value(letter).toStdString() << "\" share Alt+" << QString(letter).toStdString();
        seen.insert(letter, text);
    }
}

// Runs three checks: no Alt letter is used twice among the texts shown now or on any tab page,
// each visible push button either has a mnemonic or has none of its letters free, and each menu
// item with a letter has a mnemonic that is unique within its menu.
void checkKeyboard(QWidget& window, const std::string& name) {
    expectNoClash(shownMnemonicTexts(window), name);
    // Each tab page shows with the rest of the window: no clash on any page.
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        // The current tab is put back afterwards so that the free-letter check below and the
        // screenshot see the window as it opened.
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            expectNoClash(shownMnemonicTexts(window), name + " page " + std::to_string(i));
        }
        tabs->setCurrentIndex(current);
    }
    // A button goes without a mnemonic only when each of its letters is taken.
    QSet<QChar> taken;
    for (const QString& text : shownMnemonicTexts(window))
        taken.insert(mnemonicOf(text));
    // The window() filter from shownMnemonicTexts is not applied to this list, so only visibility
    // decides which buttons are checked.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        const QString text = withoutMnemonic(button->text());
        if (!button->isVisible() || !mnemonicOf(button->text()).isNull())
            continue;
        for (const QChar c : text) {
            // Each letter or digit of a button with no mnemonic must already be taken; for
            // example, "OK" with O taken but K free fails and reports Alt+K.
            EXPECT_TRUE(!c.isLetterOrNumber() || taken.contains(c.toCaseFolded()))
                << name << ": button " << text.toStdString() << " could have Alt+"
                << QString(c).toStdString();
        }
    }
    // Menus are popups that are hidden while the window shows, so they are checked whether visible
    // or not, each against only its own items.
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        QStringList items;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !hasLetter(action->text()))
                continue;
            items << action->text();
            EXPECT_FALSE(mnemonicOf(action->text()).isNull())
                << name << ": menu item " << action->text().toStdString();
        }
        expectNoClash(items, name + " menu " + menu->title().toStdString());
    }
}

void checkFits(QWidget& window, const std::string& name) {
    // expandedTo takes the larger of the two in each dimension; for example, a hint of 800x760
    // with a minimum size of 0x0 gives 800x760, which fails on height.
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    EXPECT_LE(minimum.width(), kMaxWidth) << name << ": smallest width";
    EXPECT_LE(minimum.height(), kMaxHeight) << name << ": smallest height";
    // The size after show() is checked as well, since a window may open larger than it has to be.
    const QSize opened = window.size();
    EXPECT_LE(opened.width(), kMaxWidth) << name << ": width as opened";
    EXPECT_LE(opened.height(), kMaxHeight) << name << ": height as opened";
}

// Seeds enough data for each window to have rows to lay out, then opens every window in both
// language modes.
class EveryWindowTest : public LocalisedUiTest {
protected:
    void SetUp() override {
        // The grandparent's SetUp is called directly; when it fails or skips, nothing is seeded.
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        addDepartment(1, QStringLiteral("Молочный отдел"));
        addGroup(1, 1, QStringLiteral("Сыры"));
        addPlu(100001, 1, QStringLiteral("Сыр российский"));
        for (const auto& [number, type] : {std::pair(1, 0), std::pair(2, 3), std::pair(3, 4)}) {
            sql(QStringLiteral("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, "
                               "UPLDActive) values (?, ?, ?, ?, 0, ?, ?, ?)"),
                {number, QStringLiteral("127.0.0.%1").arg(number), type,
                 QStringLiteral("Весы %1").arg(number), false, false, false});
        }
    }

    using Opener = std::function<std::unique_ptr<QWidget>(catalogue::TDM1&)>;

    // Each entry pairs a name used in messages and screenshot files with a function that builds
    // the window from the data module; the list is rebuilt for each language, so every window is
    // made from that language's module.
    std::vector<std::pair<std::string, Opener>> windows() {
        // A presenter that does nothing, so the report windows can be built without showing a
        // report.
        const ReportPresenter keep = [](QWidget*, const catalogue::reports::ReportDocument&) {};
        std::vector<std::pair<std::string, Opener>> all{
            {"main",
             [](auto& dm) {
                 return std::make_unique<TTreeForm>(dm, TreeFormOptions{false, {}});
             }},
            {"splash", [](auto& dm) { return std::make_unique<TSplashForm>(dm.texts()); }},
            {"common-settings",
             [](auto& dm) { return std::make_unique<TFOptions>(dm, CommonScaleSettings{}); }},
            {"users", [](auto& dm) { return std::make_unique<TFUsers>(dm); }},
            {"scale-operators", [](auto& dm) { return std::make_unique<TfrmScaleOpers>(dm); }},
            {"scale-operator",
             [](auto& dm) { return std::make_unique<TfrmScaleOper>(dm, std::nullopt); }},
            {"error",
             [](auto& dm) {
                 return std::make_unique<TFError>(
                     dm.texts(),
                     platform::ErrorReport{QStringLiteral("Ошибка"), QStringLiteral("...")});
             }},
            {"ean128",
             [](auto& dm) { return std::make_unique<TFCode128C>(dm.texts(), QString()); }},
            {"plu-statuses", [](auto& dm) { return std::make_unique<TFPluStat>(dm); }},
            {"app-settings", [](auto& dm) { return std::make_unique<TFSetAlias>(dm); }},
            {"hi700-settings", [](auto& dm) { return std::make_unique<TFHiSetup>(dm); }},
            {"keyboard-layouts", [](auto& dm) { return std::make_unique<TFKeyType>(dm); }},
            {"scale-passwords",
             [](auto& dm) { return std::make_unique<TFParols>(dm, std::function<void()>{}); }},
            {"labeller-settings", [](auto& dm) { return std::make_unique<TFMarkOpt>(dm); }},
            {"packer-settings", [](auto& dm) { return std::make_unique<TFPackOpt>(dm); }},
            {"report-choice",
             [keep](auto& dm) { return std::make_unique<TFReportChoice>(dm, keep); }},
            {"group-plu-list",
             [keep](auto& dm) {
                 return std::make_unique<TFGroupPluList>(
                     dm, catalogue::reports::GroupListMode::Group, 1, keep);
             }},
            {"trans-reports",
             [keep](auto& dm) {
                 return std::make_unique<TFTransReports>(dm, keep, csvSaveDialog(dm.texts()));
             }},
            {"select-device",
             [keep](auto& dm) { return std::make_unique<TFSelectDevice>(dm, keep); }},
            {"report-preview",
             [](auto& dm) {
                 catalogue::reports::ReportDocument document;
                 document.windowTitle = document.title = QStringLiteral("Отчёт");
                 document.columns = {{QStringLiteral("PLU"), 1, catalogue::reports::Align::Left}};
                 document.groups = {{QString(), {{{QStringLiteral("100001")}}}, {}}};
                 return std::make_unique<ReportPreview>(document, dm.texts());
             }},
            {"binding",
             [](auto& dm) {
                 return std::make_unique<TFSelWaag>(dm, catalogue::BindingKind::Group, 1,
                                                    QStringLiteral("Сыры"));
             }},
            {"upload-configuration",
             [](auto& dm) { return std::make_unique<TFUpldConf>(dm, dm.currentUser().number); }},
            {"devices", [this](auto& dm) { return std::make_unique<TFScales>(dm, selected_); }},
            {"upload-objects", [](auto& dm) { return std::make_unique<TFSendFile>(dm); }},
            {"monitor",
             [](auto& dm) {
                 MonitorFormOptions options;
                 options.echo = std::make_shared<SilentEcho>();
                 return std::make_unique<TFMonitor>(dm, options);
             }},
        };
        // Each reference editor page is opened through TFOptions as its own window, named
        // "editor-" plus the page's name.
        const std::pair<const char*, OptionsPage> pages[] = {
            {"plu", OptionsPage::Plu},
            {"label-formats", OptionsPage::LabelFormats},
            {"scroll-messages", OptionsPage::ScrollMessages},
            {"logotypes", OptionsPage::Logotype},
            {"shop", OptionsPage::Shop},
            {"ingredients", OptionsPage::Ingredients},
            {"groups", OptionsPage::Groups},
            {"departments", OptionsPage::Sections},
            {"special-messages", OptionsPage::SpecMessages},
            {"pictures", OptionsPage::Pictures},
            {"branches", OptionsPage::Branches},
            {"tare", OptionsPage::Tare},
            {"sequences", OptionsPage::Sequences},
            {"hi700", OptionsPage::Hi700}};
        for (const auto& [name, page] : pages) {
            all.emplace_back(std::string("editor-") + name, [page = page](auto& dm) {
                // The PLU page opens on the seeded PLU 100001; every other page opens on record 1.
                return std::make_unique<TFOptions>(dm, page, page == OptionsPage::Plu ? 100001 : 1);
            });
        }
        return all;
    }

    SelectedDevice selected_;
};

TEST_P(EveryWindowTest, FitsTheScreenAndHasMnemonicsWithoutClashesInBothLanguages) {
    // Every test here skips for any engine other than SQLite, so the other run records only a
    // skip.
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "the windows do not depend on the engine";
    for (const bool georgian : {false, true}) {
        // openIn gives a fresh data module in the chosen mode; the assert makes sure the fixture's
        // language matches before any text is judged.
        auto dm = openIn(georgian);
        ASSERT_EQ(language_.isGeorgian(), georgian);
        const std::string language = georgian ? "ka" : "ru";
        for (const auto& [name, open] : windows()) {
            const std::string where = language + " " + name;
            std::unique_ptr<QWidget> window = open(*dm);
            // isVisible(), sizes and tab-page checks only mean something once the window has been
            // shown and its pending layout events have been handled.
            window->show();
            QApplication::processEvents();
            checkFits(*window, where);
            checkKeyboard(*window, where);
            saveScreenshot(*window, ("win-" + language + "-" + name + ".png").c_str());
            // The window is destroyed when its pointer goes out of scope at the end of the
            // iteration, so the windows are never open at the same time.
            window->close();
        }
    }
}

TEST_P(EveryWindowTest, MainWindowShowsItsLastToolbarButtonAtItsDefaultSize) {
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "the window does not depend on the engine";
    for (const bool georgian : {false, true}) {
        auto dm = openIn(georgian);
        TTreeForm window(*dm, TreeFormOptions{false, {}});
        window.show();
        QApplication::processEvents();
        auto* toolbar = window.findChild<QToolBar*>(QStringLiteral("toolbar"));
        ASSERT_TRUE(toolbar);
        // When a toolbar runs out of room, its last actions move into the extension menu and their
        // buttons are hidden, so the last action is the one that shows an overflow.
        QAction* last = toolbar->actions().last();
        QWidget* button = toolbar->widgetForAction(last);
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible()) << (georgian ? "ka" : "ru") << ": hidden in the overflow";
        // Both rectangles are in the toolbar's coordinates, so a button that sticks out past the
        // toolbar's edge fails.
        EXPECT_TRUE(toolbar->rect().contains(button->geometry()))
            << (georgian ? "ka" : "ru") << ": cut off at the window's edge";
        // Every toolbar action must have an icon, in both languages.
        for (QAction* action : toolbar->actions())
            EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    }
}

// Ctrl+F goes to the search box; Del typed there edits the text instead of
// deleting the tree's current node.
TEST_P(EveryWindowTest, MainWindowSearchKeyAndDeleteInTheSearchBox) {
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "the window does not depend on the engine";
    auto dm = openIn(false);
    TTreeForm window(*dm, TreeFormOptions{false, {}});
    window.show();
    // Keyboard events reach a widget's shortcuts only in the active window.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    window.tree()->setFocus();
    // With the tree focused and a current node, a Delete that reached the tree's command would
    // have a node to delete.
    window.tree()->setCurrentItem(window.tree()->topLevelItem(0));
    QTest::keyClick(window.tree(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), window.searchField());

    // Records the text of any message box instead of blocking, so a confirmation from a delete
    // would appear in answers.texts.
    MessageBoxAnswerer answers; // a delete command would ask first
    window.searchField()->setText(QStringLiteral("12"));
    // With the cursor at position 0, Delete removes the "1" and leaves "2".
    window.searchField()->setCursorPosition(0);
    QTest::keyClick(window.searchField(), Qt::Key_Delete);
    EXPECT_EQ(window.searchField()->text(), QStringLiteral("2"));
    EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join(u'|').toStdString();
    // The count staying at one shows the seeded department survived.
    EXPECT_EQ(value(QStringLiteral("select count(*) from TDEPART")).toInt(), 1);
}

// Tab from the PLU number through the PLU editor's page: down the left column
// (the PLU's fields, then its HI-700 fields), then down the right one, each
// row from left to right; never back to a column already left.
TEST_P(EveryWindowTest, TabWalksThePluEditorColumnByColumn) {
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "the window does not depend on the engine";
    auto dm = openIn(false);
    TFOptions editor(*dm, OptionsPage::Plu, 100001);
    editor.show();
    QApplication::setActiveWindow(&editor);
    QApplication::processEvents();
    // The PLU editor's page is a PluPage, so the cast is exact.
    auto* page = static_cast<PluPage*>(editor.page());
    QWidget* first = page->field(QStringLiteral("number"));
    first->setFocus(Qt::TabFocusReason);
    // Positions within the scrolled content: the page scrolls as the focus moves.
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("pluScroll"));
    ASSERT_TRUE(scroll);
    QWidget* content = scroll->widget();
    // Every stop at or to the right of the codes panel's left edge counts as being in the right
    // column.
    const int rightColumn = page->codes()->mapTo(content, QPoint()).x();

    struct Stop {
        QWidget* widget;
        QPoint at; // top left within the scrolled content
    };
    std::vector<Stop> stops;
    // The walk ends when the focus leaves the page, stays put, comes back to the first field, or
    // after 100 stops, so a Tab cycle cannot loop forever.
    for (QWidget* at = first; at && page->isAncestorOf(at) && stops.size() < 100;) {
        stops.push_back({at, at->mapTo(content, QPoint())});
        QTest::keyClick(at, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (next == at || next == first)
            break;
        at = next;
    }
    // Fewer than about twenty stops would mean Tab left the page early.
    ASSERT_GT(stops.size(), 20u) << "Tab reached the page's fields";
    EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](const Stop& stop) {
        return stop.at.x() >= rightColumn;
    })) << "the right column is reached";
    for (std::size_t i = 1; i < stops.size(); ++i) {
        const Stop& before = stops[i - 1];
        const Stop& after = stops[i];
        const std::string pair = before.widget->objectName().toStdString() + " -> " +
                                 after.widget->objectName().toStdString();
        const bool beforeRight = before.at.x() >= rightColumn;
        const bool afterRight = after.at.x() >= rightColumn;
        EXPECT_FALSE(beforeRight && !afterRight) << pair << ": back to the left column";
        // Moving from the left column to the right one is the only change of column allowed and
        // needs no position check.
        if (beforeRight != afterRight)
            continue;
        // Half the earlier widget's height is the row tolerance: with a height of 24, stops at y
        // 40 and 46 are on one row and must move right, while 40 and 70 must move down.
        const int rowHeight = before.widget->height() / 2;
        if (qAbs(after.at.y() - before.at.y()) < rowHeight)
            EXPECT_GT(after.at.x(), before.at.x()) << pair << ": along its row";
        else
            EXPECT_GT(after.at.y(), before.at.y()) << pair << ": down the column";
    }
}

// Each test above returns through GTEST_SKIP unless the engine is SQLite.
ZENDRA_ON_BOTH_ENGINES(EveryWindowTest);

} // namespace
} // namespace zendra::test
