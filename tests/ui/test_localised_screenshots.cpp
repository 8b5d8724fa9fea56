// Windows with the shipped language file, in Russian and in Georgian mode:
// written to ui-ru-*.png and ui-ka-*.png in the build directory, so the
// translated windows can be looked at as users see them. In Georgian mode no
// visible text of those windows may still be in English.
#include "ui_fixture.h"
#include "window_screenshot.h"

#include "localisation/language_convertor.h"
#include "ui/devices/binding_dialog.h"
#include "ui/devices/devices_form.h"
#include "ui/editor/reference_editor.h"
#include "ui/main/tree_form.h"
#include "ui/reports/report_choice_form.h"
#include "ui/settings/app_settings_form.h"
#include "ui/settings/packer_settings_form.h"
#include "ui/users/users_form.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

using namespace zendra::ui;

namespace zendra::test {
namespace {

QStringList headerTexts(const QAbstractItemModel* model, int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << model->headerData(i, Qt::Horizontal).toString();
    return texts;
}

QStringList menuTexts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << action->text();
        if (action->menu())
            texts << menuTexts(action->menu()->actions());
    }
    return texts;
}

// Every text the user sees in the window: title, labels, buttons, group and tab
// captions, list entries, column titles and menus.
QStringList visibleTexts(QWidget& window) {
    QStringList texts{window.windowTitle()};
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        if (const auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        if (const auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        if (const auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        if (const auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        }
        if (const auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        if (const auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (view->model())
                texts << headerTexts(view->model(), view->model()->columnCount());
        }
        if (const auto* bar = qobject_cast<QMenuBar*>(widget))
            texts << menuTexts(bar->actions());
    }
    return texts;
}

// Words in Latin letters that are no name, code, unit or file name.
QStringList englishWords(const QStringList& texts) {
    static const QStringList allowed = {"kg",      "mm",     "ms",      "Zendra",
                                        "FOLMART", "Velmar", "Windows", "Unicode"};
    static const QRegularExpression word(QStringLiteral("[^\\s]+"));
    static const QRegularExpression latin(QStringLiteral("^[A-Za-z]+$"));
    QStringList found;
    for (const QString& text : texts) {
        QString plain = text;
        plain.remove(QLatin1Char('&'));
        for (auto it = word.globalMatch(plain); it.hasNext();) {
            QString token = it.next().captured();
            // Punctuation around a word; a token with digits, dots or slashes is
            // a code, a number or a file name.
            token.remove(QRegularExpression(QStringLiteral("^[\"'(\\[«„:]+|[\"')\\]»“:;,!?.]+$")));
            if (!latin.match(token).hasMatch() || token.size() < 2)
                continue;
            if (token == token.toUpper() || allowed.contains(token))
                continue; // PLU, EAN, IP, OK, RTC...
            found << token + QStringLiteral(" (in \"") + text + QStringLiteral("\")");
        }
    }
    return found;
}

void expectNoEnglish(QWidget& window, const char* name) {
    QApplication::processEvents();
    const QStringList words = englishWords(visibleTexts(window));
    EXPECT_TRUE(words.isEmpty()) << name << " shows English words:\n"
                                 << words.join(QLatin1Char('\n')).toStdString();
}

class LocalisedScreenshotsTest : public LocalisedUiTest {};

TEST_P(LocalisedScreenshotsTest, DeviceListAndSettingsInBothLanguages) {
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one engine is enough for pictures";
    for (const bool georgian : {false, true}) {
        auto dm = openIn(georgian);
        ASSERT_EQ(language_.isGeorgian(), georgian);
        const std::string prefix = georgian ? "ui-ka-" : "ui-ru-";
        SelectedDevice selected;
        {
            TFScales devices(*dm, selected);
            saveScreenshot(devices, (prefix + "devices.png").c_str());
        }
        {
            TFSetAlias settings(*dm);
            saveScreenshot(settings, (prefix + "app-settings.png").c_str());
        }
    }
}

// The main window, the PLU editor and one window of each family, in Georgian.
TEST_P(LocalisedScreenshotsTest, GeorgianWindowsShowNoEnglish) {
    if (GetParam() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one engine is enough for pictures";
    addDepartment(1);
    addGroup(1, 1);
    addPlu(100001, 1);
    auto dm = openIn(true);
    ASSERT_TRUE(language_.isGeorgian());
    const auto check = [](QWidget& window, const char* name) {
        window.show();
        saveScreenshot(window, (std::string("ui-ka-") + name + ".png").c_str());
        expectNoEnglish(window, name);
        window.hide();
    };
    {
        TTreeForm main(*dm, TreeFormOptions{false, {}});
        check(main, "main-window");
    }
    {
        TFOptions editor(*dm, OptionsPage::Plu, 100001);
        check(editor, "plu-editor");
    }
    {
        TFOptions tares(*dm, OptionsPage::Tare, 0);
        check(tares, "tare-editor");
    }
    {
        SelectedDevice selected;
        TFScales devices(*dm, selected);
        check(devices, "device-list");
    }
    {
        TFSelWaag binding(*dm, catalogue::BindingKind::Group, 1, QStringLiteral("1"));
        check(binding, "binding");
    }
    {
        TFSetAlias settings(*dm);
        check(settings, "app-settings");
    }
    {
        TFPackOpt packers(*dm);
        check(packers, "packer-settings");
    }
    {
        TFReportChoice reports(*dm, [](QWidget*, const catalogue::reports::ReportDocument&) {});
        check(reports, "report-choice");
    }
    {
        TFUsers users(*dm);
        check(users, "users");
    }
}

ZENDRA_ON_BOTH_ENGINES(LocalisedScreenshotsTest);

} // namespace
} // namespace zendra::test
