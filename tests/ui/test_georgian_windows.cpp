// Georgian mode: the windows' texts come from the Georgian entries of the
// language file, converted from Georgian-PS, and the windows take a font that
// draws Georgian letters; texts without an entry keep their English default.
#include "ui_fixture.h"

#include "ui/editor/plu_hi700_panel.h"
#include "ui/editor/plu_page.h"
#include "ui/editor/reference_editor.h"
#include "ui/main/tree_form.h"
#include "ui/widgets/keyboard_access.h"

#include <QGroupBox>
#include <QLineEdit>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Georgian-PS bytes 0xC0.. are the letters U+10D0..
const char kGeorgianFile[] = "!G\r\n@options\r\nG413 \xC0\xC1\xC2\r\nG85 \xC3\xC4\r\nG311 \xC5\r\n"
                             "@treeview\r\nG174 \xC6\xC7\r\n";

// Fixture that builds a second data module, georgian_, on the same scratch database as the base
// one. It is bound to a convertor loaded from kGeorgianFile, so every window the tests build on
// georgian_ takes its texts from that convertor.
class GeorgianWindowsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // Department 1, group 1 and PLU 100001 give the PLU editor a record to open.
        addDepartment(1);
        addGroup(1, 1);
        addPlu(100001, 1);
        // The "- 1" drops the literal's terminating NUL, so the loader sees only the file's bytes.
        language_.LoadLanguageData(QByteArrayView(kGeorgianFile, sizeof kGeorgianFile - 1));
        // The "!G" first line is what puts the convertor into Georgian mode. Asserting it here
        // stops the test before any window is built in the wrong language.
        ASSERT_TRUE(language_.isGeorgian());
        catalogue::TDM1Options options;
        // Pointing at the base fixture's scratch database makes the rows added above visible
        // through georgian_.
        options.databaseUrl = scratch().url();
        georgian_ = std::make_unique<catalogue::TDM1>(language_, errors(), options);
        ASSERT_TRUE(georgian_->connected()) << reportsText();
        ASSERT_TRUE(georgian_->LogIn(QStringLiteral("svcx"), QStringLiteral("svcx")));
    }
    void TearDown() override {
        // The Georgian data module is destroyed before the base fixture tears down the database it
        // uses.
        georgian_.reset();
        UiTest::TearDown();
    }
    static void expectGeorgianFont(const QWidget* widget) {
        const QString family = georgianFontFamily();
        // GTEST_SKIP marks the test skipped but returns only from this helper, so the caller still
        // runs its next check.
        if (family.isEmpty())
            GTEST_SKIP() << "no font with Georgian letters is installed";
        ASSERT_FALSE(widget->font().families().isEmpty());
        // Only the first family is compared, the one Qt tries before any fallback.
        EXPECT_EQ(widget->font().families().first(), family) << widget->metaObject()->className();
    }

    // Declared before georgian_, so it is destroyed after the data module built on it.
    localisation::TLanguageConvertor language_;
    std::unique_ptr<catalogue::TDM1> georgian_;
};

TEST_P(GeorgianWindowsTest, EditorAndMainWindowShowConvertedTextsInAGeorgianFont) {
    TFOptions editor(*georgian_, OptionsPage::Plu, 100001);
    EXPECT_EQ(editor.windowTitle(), QString::fromUtf16(u"\u10D0\u10D1\u10D2"));
    // The cast relies on OptionsPage::Plu giving a PluPage.
    auto* page = static_cast<PluPage*>(editor.page());
    EXPECT_EQ(withoutMnemonic(page->hi700()->findChild<QGroupBox*>()->title()),
              QString::fromUtf16(u"\u10D3\u10D4"));
    EXPECT_EQ(withoutMnemonic(editor.button(QStringLiteral("save"))->text()),
              QStringLiteral("Save"))
        << "no Georgian entry: the English default";
    {
        // Number 0 makes the save fail, so the message shown is a converted Georgian entry. The Ok
        // answer closes that box.
        page->field(QStringLiteral("number"))->setText(QStringLiteral("0"));
        MessageBoxAnswerer answers({QMessageBox::Ok});
        EXPECT_FALSE(page->save());
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf16(u"\u10D5")});
    }
    TTreeForm window(*georgian_, TreeFormOptions{false, {}});
    EXPECT_EQ(window.windowTitle(), QString::fromUtf16(u"\u10D6\u10F1"));
    expectGeorgianFont(page->hi700()->amount());
    expectGeorgianFont(&window);
}

ZENDRA_ON_BOTH_ENGINES(GeorgianWindowsTest);

} // namespace
} // namespace zendra::test
