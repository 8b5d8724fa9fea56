// The device settings windows on a real settings file: scale passwords, PLU
// status bytes, the EAN-128 composer, and the packer, labeller and HI-700
// settings with their stored-value mappings and checks.
#include "ui/screenshot_support.h"
#include "ui/ui_fixture.h"

#include "ui/settings/ean128_composer_form.h"
#include "ui/settings/hi700_settings_form.h"
#include "ui/settings/labeller_settings_form.h"
#include "ui/settings/packer_settings_form.h"
#include "ui/settings/plu_statuses_form.h"
#include "ui/settings/scale_passwords_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace zendra::ui;
using zendra::catalogue::StatusByte;

namespace zendra::test {
namespace {

// Fixture for the device settings windows. The helpers read from the settings file, so they show
// what a window stored rather than what it holds in memory.
class DeviceSettingsTest : public UiTest {
protected:
    platform::SettingsStore store() { return dm().settings().store(); }
    int stored(const char* key, const char* name) {
        return store().readInteger(QString::fromLatin1(key), QString::fromLatin1(name)).value;
    }
    QString storedText(const char* key, const char* name) {
        return store().readString(QString::fromLatin1(key), QString::fromLatin1(name)).value;
    }
    // Every later write is refused: a folder stands where the file should be.
    void makeSettingsUnwritable() {
        const QString file = store().filePath();
        // The file must exist to be removed. mkpath then puts a folder under the same path, so
        // later writes fail.
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file));
    }
};

// Passwords are read only up to the first empty field, and the key is written even when Save
// complains. Typing keeps digits only, at most six. UploadToScales calls the supplied callback.
TEST_P(DeviceSettingsTest, PasswordsAreStoredUpToTheFirstEmptyField) {
    catalogue::PSWDSettings& passwords = dm().settings().PSWD;
    passwords.setPassword(3, 4444);
    passwords.setPassword(8, 8);
    int uploads = 0;
    // The lambda counts upload requests, and UploadToScales should call it exactly once.
    TFParols window(dm(), [&] { ++uploads; });
    EXPECT_EQ(window.field(3)->text(), QStringLiteral("4444"));

    // Typing: digits only, six at most.
    window.field(1)->clear();
    QTest::keyClicks(window.field(1), QStringLiteral("1a2b3"));
    EXPECT_EQ(window.field(1)->text(), QStringLiteral("123"));
    window.field(4)->clear();
    QTest::keyClicks(window.field(4), QStringLiteral("00123456"));
    // Eight digits typed, six kept: the leading zeros count towards the six.
    EXPECT_EQ(window.field(4)->text(), QStringLiteral("001234"));

    window.field(2)->clear();
    // Field 2 is empty while field 3 is changed. Save complains, stores field 1 and leaves field 3
    // unread.
    window.field(3)->setText(QStringLiteral("5"));
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window.Save();
        EXPECT_EQ(answers.texts,
                  QStringList{"Invalid password(s). Password length must be less or equal to 6"});
    }
    EXPECT_EQ(passwords.password(1), 123);
    EXPECT_EQ(passwords.password(3), 4444) << "fields after the empty one are not read";
    EXPECT_EQ(stored("PSWD", "PSWD1"), 123) << "the key is written anyway";
    EXPECT_EQ(stored("PSWD", "PSWD3"), 4444);

    // With field 2 filled, the next Save reads past it and stores fields 3 and 4.
    window.field(2)->setText(QStringLiteral("7"));
    window.Save();
    EXPECT_EQ(stored("PSWD", "PSWD3"), 5);
    // "001234" is stored as the number 1234.
    EXPECT_EQ(stored("PSWD", "PSWD4"), 1234) << "no leading zeros";

    window.UploadToScales();
    EXPECT_EQ(uploads, 1);
}

TEST_P(DeviceSettingsTest, PluStatusesShowTheBytesWithFixedBitsAndExclusivePairs) {
    // Bits 1 and 2 set, so both by-ref boxes start ticked.
    dm().settings().PLU.STAT2B2 = 0b00000110; // both "by ref" bits
    ASSERT_TRUE(dm().settings().SavePLU());
    TFPluStat window(dm());
    // The window is not modal.
    EXPECT_FALSE(window.isModal());
    const struct {
        StatusByte byte;
        QList<int> fixed;
    } fixedBits[] = {{StatusByte::STATB1, {0}},
                     {StatusByte::STATB2, {2, 5, 6, 7}},
                     {StatusByte::STAT2B1, {1, 2, 3, 5}},
                     {StatusByte::STAT2B2, {3, 4}},
                     {StatusByte::STAT2B3, {5, 7}}};
    for (const auto& c : fixedBits) {
        for (int bit = 0; bit < 8; ++bit)
            EXPECT_EQ(window.box(c.byte, bit)->isEnabled(), !c.fixed.contains(bit))
                << catalogue::statusByteName(c.byte).toStdString() << " bit " << bit;
    }
    // Bit 2 is the lowest set bit of 116, and bit 3 is clear.
    EXPECT_TRUE(window.box(StatusByte::STATB1, 2)->isChecked()); // 116 = 01110100
    EXPECT_FALSE(window.box(StatusByte::STATB1, 3)->isChecked());

    // Ingredients in PLU (bit 7) against by ref (bit 2), messages (6) against (1).
    QCheckBox* ingredientsByRef = window.box(StatusByte::STAT2B2, 2);
    QCheckBox* ingredientsInPlu = window.box(StatusByte::STAT2B2, 7);
    QCheckBox* messagesByRef = window.box(StatusByte::STAT2B2, 1);
    QCheckBox* messagesInPlu = window.box(StatusByte::STAT2B2, 6);
    ASSERT_TRUE(ingredientsByRef->isChecked());
    // The four clicks end where they started, with bits 1 and 2 set. Save therefore stores 6
    // again.
    ingredientsInPlu->click();
    EXPECT_TRUE(ingredientsInPlu->isChecked());
    EXPECT_FALSE(ingredientsByRef->isChecked());
    ingredientsByRef->click();
    EXPECT_FALSE(ingredientsInPlu->isChecked());
    messagesInPlu->click();
    EXPECT_FALSE(messagesByRef->isChecked());
    messagesByRef->click();
    EXPECT_FALSE(messagesInPlu->isChecked());
    // The clicks change nothing in the file until Save.
    EXPECT_EQ(stored("PLU", "STAT2B2"), 0b00000110) << "nothing stored before Save";

    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window.Save();
        EXPECT_EQ(answers.texts, QStringList{"Statuses saved"});
    }
    EXPECT_EQ(stored("PLU", "STAT2B2"), 0b00000110);
    // STAT2B3 starts at 3, bits 0 and 1. Ticking bit 6 makes 67, and the PictureNumbers field flag
    // is then on.
    window.box(StatusByte::STAT2B3, 6)->click();
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window.Save();
    }
    EXPECT_EQ(stored("PLU", "STAT2B3"), 3 | 64);
    EXPECT_TRUE(dm().settings().fieldFlag(catalogue::FieldFlag::PictureNumbers));

    // Apply writes the five defaults at once. STAT2B2's 224 is 11100000, which is why bit 7 is
    // ticked afterwards. PictureNumbers is off again with STAT2B3 back at 3.
    window.Apply();
    const int defaults[] = {116, 0, 157, 224, 3};
    const char* names[] = {"STATB1", "STATB2", "STAT2B1", "STAT2B2", "STAT2B3"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stored("PLU", names[i]), defaults[i]) << names[i];
    EXPECT_TRUE(window.box(StatusByte::STAT2B2, 7)->isChecked());
    EXPECT_FALSE(dm().settings().fieldFlag(catalogue::FieldFlag::PictureNumbers));

    // Exit drops what was not saved.
    window.box(StatusByte::STATB1, 1)->click();
    // Closing without Save keeps STATB1 at 116 in the file.
    window.close();
    EXPECT_EQ(stored("PLU", "STATB1"), 116);
}

TEST_P(DeviceSettingsTest, PluStatusesReportAnUnwritableFile) {
    TFPluStat window(dm());
    makeSettingsUnwritable();
    // Pointers to members run Save and then Apply on the same window. Both report the same failed
    // write.
    for (auto action : {&TFPluStat::Save, &TFPluStat::Apply}) {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        (window.*action)();
        EXPECT_EQ(answers.texts, QStringList{"Error writing registry"});
    }
}

TEST_P(DeviceSettingsTest, Ean128ComposerBuildsTemplatesWithinTheirLimits) {
    // Opened with an empty text, so the composer starts unstarted.
    TFCode128C window(dm().texts(), QString());
    const auto press = [&](const char* caption) {
        QPushButton* button = window.button(QString::fromLatin1(caption));
        ASSERT_NE(button, nullptr) << caption;
        button->click();
    };
    // An application identifier before F1,CD adds nothing.
    press("01");
    EXPECT_EQ(window.text(), QString()) << "nothing happens before the start";
    press("F1,CD");
    EXPECT_EQ(window.text(), QStringLiteral("F CD"));
    press("01");
    press("10");
    // (01) and (10) bring 18 characters each. With "F " and "CD" that makes 2 + 18 + 18 + 2 = 40.
    EXPECT_EQ(window.text(), QStringLiteral("F (01)XXXXXXXXXXXXXX(10)XXXXXXXXXXXXXXCD"));
    EXPECT_EQ(window.text().size(), 40);
    press("21");
    // (21) adds its four characters and four X's, 8 in all, making 48.
    EXPECT_EQ(window.text(), QStringLiteral("F (01)XXXXXXXXXXXXXX(10)XXXXXXXXXXXXXX(21)XXXXCD"));
    EXPECT_EQ(window.text().size(), 48);
    press("90");
    press("F1,CD");
    EXPECT_EQ(window.text().size(), 48) << "refused by its limit; a started text stays";

    window.Clear();
    press("F1,CD");
    press("310");
    press("91,92");
    // (310) is written as (31XX) with six X's, and 91,92 as (91XX) with four.
    EXPECT_EQ(window.text(), QStringLiteral("F (31XX)XXXXXX(91XX)XXXXCD"));
    window.button(QStringLiteral("F1,CD"))->click();
    window.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);

    // An opened text counts as started only in its complete form.
    const struct {
        const char* opened;
        const char* afterStart;
    } opened[] = {{"F (17)XXXXXXCD", "F (17)XXXXXXCD"}, {"FCD", "F CD"}, {"F (17)XX", "F CD"}};
    // "FCD" lacks the space, and "F (17)XX" lacks the closing CD. Both restart as "F CD", while
    // only the complete text is kept.
    for (const auto& c : opened) {
        TFCode128C other(dm().texts(), QString::fromLatin1(c.opened));
        other.button(QStringLiteral("F1,CD"))->click();
        EXPECT_EQ(other.text(), QString::fromLatin1(c.afterStart)) << c.opened;
    }
}

// Row one traced: a stored format 13 shows as T2 and saves back as 2. Barcode 20 has no list entry
// (index −1) and saves as 26. Font 5 and, in the last row, font 0 save as 11. Width 50 saves as
// 37. The other values return as they were.
TEST_P(DeviceSettingsTest, PackerListsMapStoredCodes) {
    const struct {
        int labelFormat;
        const char* shownFormat;
        int savedFormat;
        int barcode;
        int barcodeEntry;
        int savedBarcode;
        int font;
        int savedFont;
        int width;
        int savedWidth;
    } cases[] = {
        {13, "T2", 2, 20, -1, 26, 5, 11, 50, 37},   {55, "T25", 55, 29, 27, 29, 22, 22, 75, 75},
        {1, "T1", 1, 0, 0, 0, 11, 11, 58, 58},      {50, "T20", 50, 53, 35, 53, 12, 12, 43, 43},
        {12, "T12", 12, 32, 28, 32, 0, 11, 37, 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labelFormat);
        catalogue::PackerSettings& packer = dm().settings().Packer;
        packer.LFormat = c.labelFormat;
        packer.BarcodeFormat = c.barcode;
        packer.INGRFontSize = c.font;
        packer.LabelWidth = c.width;
        // A fresh window per row reads the values just put in memory.
        TFPackOpt window(dm());
        EXPECT_EQ(window.labelFormat()->currentText(), QString::fromLatin1(c.shownFormat));
        EXPECT_EQ(window.barcode()->currentIndex(), c.barcodeEntry);
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window.Ok();
        EXPECT_EQ(answers.texts, QStringList{"Parameters saved"});
        EXPECT_EQ(window.result(), QDialog::Accepted);
        EXPECT_EQ(stored("Packer", "LFormat"), c.savedFormat);
        EXPECT_EQ(stored("Packer", "BarcodeFormat"), c.savedBarcode);
        EXPECT_EQ(stored("Packer", "INGRFontSize"), c.savedFont);
        EXPECT_EQ(stored("Packer", "LabelWidth"), c.savedWidth);
        // The packer's label width is also the labeller's.
        EXPECT_EQ(dm().settings().Markirator.LabelWidth, c.savedWidth) << "shared value";
    }
}

TEST_P(DeviceSettingsTest, PackerRefusesMissingOrBadValuesAndStoresNothing) {
    const struct {
        const char* user;
        const char* length;
        const char* message;
    } cases[] = {{"", "46", "Data fields are empty"},
                 {"user", "70000", "Error saving parameters"},
                 {"user", "", "Error saving parameters"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TFPackOpt window(dm());
        window.userName()->setText(QString::fromLatin1(c.user));
        window.ingredientsLength()->setText(QString::fromLatin1(c.length));
        // Picking entry 5 would change the format, so the stored 51 below shows nothing was
        // written.
        window.labelFormat()->setCurrentIndex(5);
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window.Ok();
        EXPECT_EQ(answers.texts, QStringList{QString::fromLatin1(c.message)});
        EXPECT_NE(window.result(), QDialog::Accepted);
        // The user name and the stored format are unchanged after each refusal.
        EXPECT_EQ(dm().settings().Packer.UserName, QStringLiteral("IU4851SV"));
        EXPECT_EQ(stored("Packer", "LFormat"), 51);
    }
    TFPackOpt window(dm());
    EXPECT_EQ(window.password()->echoMode(), QLineEdit::Password);
    // A valid window whose write fails keeps the dialog open.
    makeSettingsUnwritable();
    MessageBoxAnswerer answers({QMessageBox::Ok});
    window.Ok();
    EXPECT_EQ(answers.texts, QStringList{"Error saving parameters"});
    EXPECT_NE(window.result(), QDialog::Accepted);
}

TEST_P(DeviceSettingsTest, LabellerRowFontsGoInThreesAndOkStoresTheKey) {
    catalogue::Settings& settings = dm().settings();
    settings.Markirator.LFormat = 29;
    settings.Markirator.AXSpeed = 31;
    settings.Markirator.INGRFontSize = 2;
    // Font 4 for ingredient row 1, which the window should show.
    settings.INGRIDIENT.setMFontSize(1, 4);
    TFMarkOpt window(dm());
    EXPECT_EQ(window.labelFormat()->currentText(), QStringLiteral("T29"));
    // A stored AXSpeed of 31 shows as "350".
    EXPECT_EQ(window.printSpeed()->currentText(), QStringLiteral("350"));
    EXPECT_EQ(window.rowFont(1)->currentIndex(), 4);

    window.rowFont(5)->setCurrentIndex(7);
    // setCurrentIndex alone does not emit activated, which only a user choice raises, so the
    // signal is emitted by hand to run the window's handler.
    Q_EMIT window.rowFont(5)->activated(7);
    for (int row = 1; row <= 15; ++row) {
        // Row 5 gives 5 % 3 == 2, so rows 2, 5, 8, 11 and 14 take 7. Row 1 keeps its 4, and the
        // others read 0.
        const int expected = row % 3 == 2 ? 7 : row == 1 ? 4 : 0;
        EXPECT_EQ(window.rowFont(row)->currentIndex(), expected) << row;
        EXPECT_EQ(settings.INGRIDIENT.mFontSize(row), expected) << row << ", in memory at once";
    }
    // The new sizes are in memory at once but not yet in the file.
    EXPECT_EQ(stored("INGRIDIENT", "MFontSize2"), 0) << "written by the key's own save";

    EXPECT_FALSE(window.restartDelay()->isEnabled());
    // Restart delay is enabled only while auto-restart is ticked.
    window.autoRestart()->click();
    EXPECT_TRUE(window.restartDelay()->isEnabled());
    window.restartDelay()->setValue(4);
    window.spacing()->setValue(-20);
    // List entry 2 is stored as width 43.
    window.labelWidth()->setCurrentIndex(2);
    window.Ok();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(stored("Markirator", "LFormat"), 29);
    EXPECT_EQ(stored("Markirator", "Distance"), -20);
    EXPECT_EQ(stored("Markirator", "AXSpeed"), 31);
    EXPECT_EQ(stored("Markirator", "INGRFontSize"), 0);
    EXPECT_EQ(stored("Markirator", "Restart"), 1);
    EXPECT_EQ(stored("Markirator", "RestartDelay"), 4);
    EXPECT_EQ(stored("Markirator", "LabelWidth"), 43);
    EXPECT_EQ(settings.Packer.LabelWidth, 43) << "shared value";

    // A second window with the ingredients length emptied: Ok refuses and keeps the dialog open.
    TFMarkOpt again(dm());
    again.ingredientsLength()->clear();
    MessageBoxAnswerer answers({QMessageBox::Ok});
    again.Ok();
    EXPECT_EQ(answers.texts, QStringList{"Error saving parameters"});
    EXPECT_NE(again.result(), QDialog::Accepted);
}

TEST_P(DeviceSettingsTest, Hi700SettingsMapBarcodeLayoutsAndStoreTemplates) {
    catalogue::MarkiratorSettings& values = dm().settings().Markirator;
    values.Ean13Piece = 0;
    values.Ean13Weight = 10;
    TFHiSetup window(dm());
    // A stored 0 shows the first entry.
    EXPECT_EQ(window.barcode(0)->currentIndex(), 0) << "below 3 shows the first";
    EXPECT_EQ(window.barcode(0)->currentText(), QStringLiteral("FF CCCCC CCCCC CD"));
    // Stored codes and list indexes differ by 3 here: weight 10 shows at index 7, and index 16
    // below saves as 19.
    EXPECT_EQ(window.barcode(1)->currentIndex(), 7);
    EXPECT_EQ(window.barcode(1)->count(), 17);
    // Row 1, column 2 shows pallete.fmt when opened.
    EXPECT_EQ(window.templateFile(1, 2)->text(), QStringLiteral("pallete.fmt"));
    window.barcode(0)->setCurrentIndex(16);
    window.templateFile(0, 1)->setText(QStringLiteral("box.fmt"));
    window.fromPlu()->setChecked(true);
    // Ok stores the new piece barcode, keeps the weight code, and writes the typed template and
    // the from-PLU switch.
    window.Ok();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(stored("Markirator", "Ean13Piece"), 19);
    EXPECT_EQ(stored("Markirator", "Ean13Weight"), 10);
    EXPECT_EQ(storedText("Markirator", "PieceTotal1Lable"), QStringLiteral("box.fmt"));
    EXPECT_EQ(stored("Markirator", "Hi700LabelFormatFromPLU"), 1);
}

TEST_P(DeviceSettingsTest, Screenshots) {
    {
        // An empty upload callback is enough, since nothing here uploads.
        TFParols window(dm(), {});
        saveScreenshot(window, "ui-scale-passwords.png");
    }
    {
        TFPluStat window(dm());
        saveScreenshot(window, "ui-plu-statuses.png");
    }
    {
        // A complete template, so the screenshot shows a started text.
        TFCode128C window(dm().texts(), QStringLiteral("F (01)XXXXXXXXXXXXXXCD"));
        saveScreenshot(window, "ui-ean128.png");
    }
    {
        TFPackOpt window(dm());
        saveScreenshot(window, "ui-packer-settings.png");
    }
    {
        TFMarkOpt window(dm());
        saveScreenshot(window, "ui-labeller-settings.png");
    }
    {
        TFHiSetup window(dm());
        saveScreenshot(window, "ui-hi700-settings.png");
    }
}

} // namespace

// Instantiates every TEST_P above once per database engine.
ZENDRA_ON_BOTH_ENGINES(DeviceSettingsTest);

} // namespace zendra::test
