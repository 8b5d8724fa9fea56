// The editor's settings mode: "Save Settings" writes only the shown page's
// settings, and the PLU settings page's prefix, clipping, font and separator
// rules.
#include "ui/ui_fixture.h"
#include "ui/window_screenshot.h"

#include "ui/editor/ingredients_page.h"
#include "ui/editor/plu_settings_page.h"
#include "ui/editor/reference_editor.h"
#include "ui/editor/shop_page.h"
#include "ui/settings/ean128_composer_form.h"
#include "ui/settings/plu_statuses_form.h"

#include <QApplication>
#include <QTimer>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Logs in after the base setup, unless the base setup failed or skipped the test.
class EditorSettingsModeTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
    }
    // The settings as a fresh read of the store gives them.
    catalogue::Settings stored() {
        // A new Settings object is loaded on each call, so checks see what was written to the
        // store and not what a page holds.
        catalogue::Settings settings;
        EXPECT_TRUE(settings.load());
        return settings;
    }
};

// In common settings mode there is no add button, the shop rows are disabled, and the font boxes
// and ingredient row length stay editable.
TEST_P(EditorSettingsModeTest, SaveSettingsWritesOnlyTheShownPage) {
    TFOptions editor(dm(), CommonScaleSettings{});
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Common scale settings"));
    EXPECT_FALSE(editor.button(QStringLiteral("add")));
    auto* shop = static_cast<ShopPage*>(editor.tabs()->widget(0));
    auto* ingredients = static_cast<IngredientsPage*>(editor.tabs()->widget(1));
    EXPECT_FALSE(shop->row(1)->isEnabled()) << "only the font sizes are edited here";
    EXPECT_TRUE(shop->fontBox(1)->isEnabled());
    EXPECT_TRUE(ingredients->rowLengthField()->isEnabled());

    // Changes are made on both tabs, but only tab 1 is current when Save Settings is clicked, so
    // the shop's font size 2 is not written yet.
    shop->fontBox(2)->setCurrentIndex(7);
    ingredients->fontBox(1)->setCurrentIndex(9);
    ingredients->rowLengthField()->setValue(40);
    editor.tabs()->setCurrentIndex(1);
    editor.button(QStringLiteral("saveSettings"))->click();
    const catalogue::Settings afterIngredients = stored();
    EXPECT_EQ(afterIngredients.INGRIDIENT.fontSize(1), 9);
    EXPECT_EQ(afterIngredients.PLU.IngStrLength, 40);
    EXPECT_NE(afterIngredients.SHOP.FontSize2, 7) << "the shop page was not shown";

    // Showing tab 0 and saving again writes the shop change, which stayed on its page meanwhile.
    editor.tabs()->setCurrentIndex(0);
    editor.button(QStringLiteral("saveSettings"))->click();
    EXPECT_EQ(stored().SHOP.FontSize2, 7);
}

TEST_P(EditorSettingsModeTest, PluSettingsPageRefusesBadPrefixAndClippingOutside58mm) {
    PluSettingsPage page(dm());
    const struct {
        const char* prefix;
        int width;
        bool clipping;
        const char* message; // empty: saved
    } cases[] = {{"2", 58, false, "Barcode prefix length has to be 2"},
                 {"", 58, false, "Barcode prefix length has to be 2"},
                 {"24", 43, true, "Clipping is possible only for 58mm formats"},
                 {"24", 43, false, ""},
                 {"25", 58, true, ""}};
    // Automatic layout is on, so the label width choice applies in every case.
    page.autoCommodityBox()->setChecked(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        page.prefixField()->setText(QString::fromLatin1(c.prefix));
        // The label width is picked by its item data, the width in millimetres.
        page.labelWidthBox()->setCurrentIndex(page.labelWidthBox()->findData(c.width));
        page.clippingBox()->setChecked(c.clipping);
        // The prefix is read from the store before each case, so a refused case can be shown to
        // leave it unchanged.
        const QString before = stored().PLU.BarPrefix;
        MessageBoxAnswerer answers({QMessageBox::Ok});
        // saveSettings returns true exactly when no message is expected.
        EXPECT_EQ(page.saveSettings(), !*c.message);
        EXPECT_EQ(answers.texts,
                  *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(stored().PLU.BarPrefix, *c.message ? before : QString::fromLatin1(c.prefix));
    }
    // The last case stored 58 mm with clipping, and m_iNameAlgorithm reads true after it.
    EXPECT_EQ(stored().PLU.LabelWidth, 58);
    EXPECT_TRUE(stored().PLU.m_iNameAlgorithm);
}

// Name fonts are disabled while layout is automatic, and the label width box is hidden when it is
// manual.
TEST_P(EditorSettingsModeTest, NameFontsAndSeparatorFollowAutomaticLayout) {
    PluSettingsPage page(dm());
    page.autoCommodityBox()->setChecked(true);
    EXPECT_FALSE(page.nameFontBox(1)->isEnabled());
    EXPECT_FALSE(page.labelWidthBox()->isHidden());
    page.autoCommodityBox()->setChecked(false);
    EXPECT_TRUE(page.nameFontBox(1)->isEnabled());
    EXPECT_TRUE(page.labelWidthBox()->isHidden());

    // With no font chosen for name row 3, save refuses with the same message as the text pages.
    page.nameFontBox(3)->setCurrentIndex(-1);
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        EXPECT_FALSE(page.saveSettings());
        EXPECT_EQ(answers.texts, QStringList{"Font sise not selected"});
    }
    page.nameFontBox(3)->setCurrentIndex(6);
    const struct {
        const char* text;
        int code;
    } separators[] = {{"7C", 0x7C}, {"0a", 0x0A}, {"00", 3}, {"", 3}, {"G", 3}};
    for (const auto& s : separators)
        EXPECT_EQ(separatorCode(QString::fromLatin1(s.text)), s.code) << s.text;
    // "00" is stored as separator 3.
    page.separatorField()->setText(QStringLiteral("00"));
    EXPECT_TRUE(page.saveSettings());
    EXPECT_EQ(stored().PLU.SplitSymbol, 3);
    EXPECT_EQ(stored().PLU.FontSize3, 6);
    EXPECT_FALSE(stored().PLU.AutoCommodity);
}

TEST_P(EditorSettingsModeTest, ComposeButtonsFillTheDefaultTextsOnlyOnOk) {
    PluSettingsPage page(dm());
    page.ean128Field()->setText(QStringLiteral("F (01)XXXXXXXXXXXXXXCD"));
    page.totalEan128Field()->setText(QStringLiteral("kept"));
    const QString before = stored().PLU.DefEAN128C;
    // Opens the composer from the button; answers it with a new text or Cancel.
    auto compose = [&](const char* button, bool accept) {
        QString composed;
        QString opened;
        QTimer::singleShot(0, [&] {
            auto* composer = qobject_cast<TFCode128C*>(QApplication::activeModalWidget());
            ASSERT_TRUE(composer);
            opened = composer->text();
            composer->Clear();
            composer->button(QStringLiteral("F1,CD"))->click();
            composer->button(QStringLiteral("10"))->click();
            composed = composer->text();
            composer->findChild<QPushButton*>(QLatin1String(accept ? "ok" : "cancel"))->click();
        });
        page.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        return std::pair{opened, composed};
    };
    // Ok puts the composed text into the field, while the store keeps its old value until Save
    // Settings.
    const auto [opened, composed] = compose("composeEan128", true);
    EXPECT_EQ(opened, QStringLiteral("F (01)XXXXXXXXXXXXXXCD")) << "opens with the current text";
    EXPECT_FALSE(composed.isEmpty());
    EXPECT_EQ(page.ean128Field()->text(), composed);
    EXPECT_EQ(stored().PLU.DefEAN128C, before) << "stored only by Save Settings";

    // Cancel leaves the field's text as it was.
    compose("composeTotalEan128", false);
    EXPECT_EQ(page.totalEan128Field()->text(), QStringLiteral("kept"));

    // Save Settings then stores both fields, the composed text and the kept one.
    EXPECT_TRUE(page.saveSettings());
    EXPECT_EQ(stored().PLU.DefEAN128C, composed);
    EXPECT_EQ(stored().PLU.DefItogEAN128C, QStringLiteral("kept"));
}

TEST_P(EditorSettingsModeTest, PluStatusesButtonOpensTheStatusWindowBesideThePage) {
    PluSettingsPage page(dm());
    page.show();
    // The status window is found as a child of the page; it is visible but not modal, and it is
    // closed before the page goes out of scope.
    page.findChild<QPushButton*>(QStringLiteral("pluStatuses"))->click();
    auto* statuses = page.findChild<TFPluStat*>();
    ASSERT_TRUE(statuses);
    EXPECT_TRUE(statuses->isVisible());
    EXPECT_FALSE(statuses->isModal());
    statuses->close();
}

TEST_P(EditorSettingsModeTest, PluSettingsPageDrawsItself) {
    TFOptions editor(dm(), CommonScaleSettings{});
    // Tab 4 is the PLU settings page, shown inside the common settings editor for its screenshot.
    editor.tabs()->setCurrentIndex(4);
    editor.show();
    saveScreenshot(editor, "ui-editor-plusettings.png");
}

ZENDRA_ON_BOTH_ENGINES(EditorSettingsModeTest);

} // namespace
} // namespace zendra::test
