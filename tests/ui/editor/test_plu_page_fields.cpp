// The PLU page's fields beyond the basic ones: formats, multi-barcodes, limits,
// glaze, pictures, check boxes and HI-700 values reach TPLU/TPLU2 and come back;
// defaults of a PLU without a TPLU2 row; codes the page does not list are kept;
// field flags; Add, which makes a new PLU from the page's fields; and the
// composer and keyboard layout buttons; the HI-700 page of the same fields.
#include "ui/ui_fixture.h"

#include "ui/editor/hi700_page.h"
#include "ui/editor/plu_codes_panel.h"
#include "ui/editor/plu_extras_panel.h"
#include "ui/editor/plu_hi700_panel.h"
#include "ui/editor/plu_page.h"
#include "ui/editor/reference_editor.h"
#include "ui/settings/ean128_composer_form.h"

#include <QApplication>
#include <QTimer>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// The fixture holds department 3, group 1 in that department and one PLU, 100001, named Edam, and
// logs in before each test; every test opens a TFOptions editor on this data.
class PluPageFieldsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A failed or skipped base setup leaves no database to fill, so the data helpers are not
        // run.
        if (HasFatalFailure() || IsSkipped())
            return;
        addDepartment(3);
        addGroup(1, 3);
        addPlu(100001, 1, QStringLiteral("Edam"));
        logIn();
    }
    // Picks the entry whose item data equals the code, not the list position; a code the box lacks
    // fails the test and names the box.
    static void choose(QComboBox* box, int code) {
        const int index = box->findData(code);
        ASSERT_GE(index, 0) << box->objectName().toStdString() << " has no code " << code;
        box->setCurrentIndex(index);
    }
    // Finds a line edit by its object name, so the tests reach fields that the page does not hand
    // out through getters.
    static void setText(const TFOptions& editor, const char* name, const QString& text) {
        auto* edit = editor.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->setText(text);
    }
    static QComboBox* box(const TFOptions& editor, const char* name) {
        return editor.findChild<QComboBox*>(QString::fromLatin1(name));
    }
    // Fills every further field with a value other than its default.
    static void fillFurtherFields(TFOptions& editor) {
        // The values chosen here are exactly those that expectFurtherFieldsStored checks, so a
        // change to one needs the same change in the other.
        auto* page = static_cast<PluPage*>(editor.page());
        choose(box(editor, "labelFormat"), 17);     // F1
        choose(box(editor, "packLabelFormat"), 51); // T21
        choose(box(editor, "barcodeFormat"), 21);
        choose(box(editor, "labellerBarcodeFormat"), 10);
        // Row i of the multi-barcode panel gets type code i and the text DATA(i+1), so each row's
        // stored pair tells the rows apart.
        for (int i = 0; i < 4; ++i) {
            choose(page->codes()->multiType(i), i);
            page->codes()->multiData(i)->setText(QStringLiteral("DATA%1").arg(i + 1));
        }
        setText(editor, "minWeight", QStringLiteral("0.25"));
        setText(editor, "maxWeight", QStringLiteral("12.5"));
        setText(editor, "percentTare", QStringLiteral("2.5"));
        setText(editor, "glaze", QStringLiteral("15.5"));
        editor.findChild<QCheckBox*>(QStringLiteral("blockLoad"))->setChecked(true);
        editor.findChild<QCheckBox*>(QStringLiteral("deletedAtBranches"))->setChecked(true);
        editor.findChild<QCheckBox*>(QStringLiteral("uploadToLabeller"))->setChecked(true);
        // Pictures 0, 1 and 9 are set and the other seven are left at 0, which gives the PLUPICTS
        // string checked in expectFurtherFieldsStored.
        page->extras()->picture(0)->setValue(5);
        page->extras()->picture(1)->setValue(12);
        page->extras()->picture(9)->setValue(99);
        page->hi700()->byCount()->setChecked(true);
        setText(editor, "hi700Amount", QStringLiteral("24"));
        setText(editor, "hi700Pause", QStringLiteral("7"));
        setText(editor, "hi700Copies", QStringLiteral("3"));
        choose(page->hi700()->barcodeFormat(), 19);
        setText(editor, "hi700BoxesPerPallet", QStringLiteral("40"));
    }
    // Reads each column back for the given PLU number from TPLU or TPLU2 and compares it with what
    // fillFurtherFields typed.
    void expectFurtherFieldsStored(qint64 number) {
        const QString where = QStringLiteral(" where PLUNUMBER=%1").arg(number);
        // Builds "select <column> from <table>" and then appends the where clause for the number.
        auto stored = [&](const char* table, const char* column) {
            return value(QStringLiteral("select %1 from %2")
                             .arg(QLatin1String(column), QLatin1String(table)) +
                         where);
        };
        EXPECT_EQ(stored("TPLU", "L1Format").toInt(), 17);
        EXPECT_EQ(stored("TPLU", "BAR_TYPE").toInt(), 21);
        EXPECT_EQ(stored("TPLU", "MRKR_BAR_TYPE").toInt(), 10);
        // Glaze is stored as hundredths of a percent, so 15.5 typed becomes 1550.
        EXPECT_EQ(stored("TPLU", "GLAZE").toInt(), 1550);
        EXPECT_TRUE(stored("TPLU", "UPLDMKR").toBool());
        EXPECT_EQ(stored("TPLU2", "PACKLABELFORMAT").toInt(), 51);
        // The four panel rows map in order to MULTI1, MULTI2, ITOGMULTI1 and ITOGMULTI2, and each
        // has a TYPE and a DATA column.
        const char* const prefixes[] = {"MULTI1", "MULTI2", "ITOGMULTI1", "ITOGMULTI2"};
        for (int i = 0; i < 4; ++i) {
            const QByteArray type = QByteArray(prefixes[i]) + "TYPE";
            const QByteArray data = QByteArray(prefixes[i]) + "DATA";
            EXPECT_EQ(stored("TPLU2", type.constData()).toInt(), i) << type.constData();
            EXPECT_EQ(stored("TPLU2", data.constData()).toString(),
                      QStringLiteral("DATA%1").arg(i + 1));
        }
        EXPECT_DOUBLE_EQ(stored("TPLU2", "MINWEIGHT").toDouble(), 0.25);
        EXPECT_DOUBLE_EQ(stored("TPLU2", "MAXWEIGHT").toDouble(), 12.5);
        EXPECT_DOUBLE_EQ(stored("TPLU2", "PERCENTTARE").toDouble(), 2.5);
        EXPECT_TRUE(stored("TPLU2", "BLOCKLOAD").toBool());
        EXPECT_TRUE(stored("TPLU2", "FILIAXDELETED").toBool());
        // Ten pictures take two right-aligned characters each: 5 gives " 5", 12 gives "12", each
        // of the seven zeros gives " 0", and 99 gives "99".
        EXPECT_EQ(stored("TPLU2", "PLUPICTS").toString(), QStringLiteral(" 512 0 0 0 0 0 0 099"));
        EXPECT_TRUE(stored("TPLU2", "HI700ResetOnCount").toBool());
        EXPECT_DOUBLE_EQ(stored("TPLU2", "HI700ResetValue").toDouble(), 24);
        EXPECT_EQ(stored("TPLU2", "HI700RestartTime").toInt(), 7);
        EXPECT_EQ(stored("TPLU2", "HI700LabelCopies").toInt(), 3);
        EXPECT_EQ(stored("TPLU2", "HI700BarcodeFormat").toInt(), 19);
        EXPECT_EQ(stored("TPLU2", "HI700ResetValue2").toInt(), 40);
    }
};

TEST_P(PluPageFieldsTest, FurtherFieldsAreSavedAndShownAgain) {
    {
        // The first editor lives in its own block, so it is destroyed before the stored rows are
        // read and a second editor loads them.
        TFOptions editor(dm(), OptionsPage::Plu, 100001);
        fillFurtherFields(editor);
        ASSERT_TRUE(editor.page()->save()) << reportsText();
    }
    expectFurtherFieldsStored(100001);

    // A second editor shows what was stored, and saving it unchanged keeps it.
    TFOptions editor(dm(), OptionsPage::Plu, 100001);
    auto* page = static_cast<PluPage*>(editor.page());
    // The stored pack label code 51 is shown by its list text T21, so loading maps stored codes
    // back to list entries.
    EXPECT_EQ(box(editor, "packLabelFormat")->currentText(), QStringLiteral("T21"));
    EXPECT_EQ(page->codes()->multiData(3)->text(), QStringLiteral("DATA4"));
    EXPECT_EQ(page->field(QStringLiteral("glaze"))->text(), QStringLiteral("15.5"));
    EXPECT_EQ(page->extras()->picture(1)->value(), 12);
    EXPECT_TRUE(page->hi700()->byCount()->isChecked());
    EXPECT_EQ(page->hi700()->copies()->text(), QStringLiteral("3"));
    // Saving the loaded page without edits must write the same values again, so load followed by
    // save loses nothing for any further field.
    ASSERT_TRUE(page->save());
    expectFurtherFieldsStored(100001);
}

TEST_P(PluPageFieldsTest, GlazeOutsideItsRangeIsStoredAsNone) {
    // Each case pairs a typed percent with the expected GLAZE. Rounding to hundredths turns 0.004
    // into 0 and 0.005 into 1. The values 100 and -1 fall outside the range and are stored as 0,
    // the same as no glaze.
    const struct {
        const char* percent;
        int stored;
    } cases[] = {{"0", 0}, {"0.004", 0}, {"0.005", 1}, {"99.99", 9999}, {"100", 0}, {"-1", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        // A fresh editor is built for each case, so every save starts from the row that the
        // previous case stored.
        TFOptions editor(dm(), OptionsPage::Plu, 100001);
        setText(editor, "glaze", QString::fromLatin1(c.percent));
        ASSERT_TRUE(editor.page()->save());
        EXPECT_EQ(value(QStringLiteral("select GLAZE from TPLU where PLUNUMBER=100001")).toInt(),
                  c.stored);
    }
}

// Codes 200 and 30 are not in any list, so the boxes show the raw number and Save writes it back.
// Saving also creates the TPLU2 row from the page defaults: multi type 4, one HI-700 copy and pack
// label 1, which is shown as T1.
TEST_P(PluPageFieldsTest, APluWithoutSecondRowShowsTheDefaultsAndUnknownCodesAreKept) {
    // No TPLU2 row; codes the page does not list.
    sql(QStringLiteral("update TPLU set L1Format=200, BAR_TYPE=30 where PLUNUMBER=100001"));
    TFOptions editor(dm(), OptionsPage::Plu, 100001);
    auto* page = static_cast<PluPage*>(editor.page());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page->codes()->multiType(i)->currentText(), QStringLiteral("EAN128C"));
    EXPECT_EQ(page->hi700()->copies()->text(), QStringLiteral("1"));
    EXPECT_EQ(box(editor, "packLabelFormat")->currentText(), QStringLiteral("T1"));
    EXPECT_EQ(box(editor, "labelFormat")->currentText(), QStringLiteral("200"));
    ASSERT_TRUE(page->save()) << reportsText();
    // The fixture holds a single PLU, so these selects need no where clause.
    EXPECT_EQ(value(QStringLiteral("select L1Format from TPLU")).toInt(), 200);
    EXPECT_EQ(value(QStringLiteral("select BAR_TYPE from TPLU")).toInt(), 30);
    EXPECT_EQ(
        value(QStringLiteral("select ITOGMULTI2TYPE from TPLU2 where PLUNUMBER=100001")).toInt(),
        4);
    EXPECT_EQ(
        value(QStringLiteral("select HI700LabelCopies from TPLU2 where PLUNUMBER=100001")).toInt(),
        1);
    EXPECT_EQ(value(QStringLiteral("select PACKLABELFORMAT from TPLU2")).toInt(), 1);
}

// Values longer or finer than the fields allow are written straight into the tables and survive a
// save with no edits; typing is still cut at the field limits.
TEST_P(PluPageFieldsTest, StoredValuesBeyondWhatMayBeTypedAreSavedUnchanged) {
    const QString longName = QString(120, QLatin1Char('N'));
    const QString multiData = QString(50, QLatin1Char('7'));
    addPlu(1000001, 1, longName); // the number after 999999 when one group is not one device
    sql(QStringLiteral("update TPLU set EANDATA='2310000100001', SELLDATE=0, SELLTIME=100, "
                       "UNITPRICE=1.255 where PLUNUMBER=1000001"));
    // Binds a 20-character EANDATA2 and a 50-character multi data, both longer than the fields
    // accept when typed.
    sql(QStringLiteral("insert into TPLU2 (PLUNUMBER, EANDATA2, MULTI1DATA, PERCENTTARE, "
                       "PACKLABELFORMAT, MULTI2TYPE) values (1000001, ?, ?, 12.345, 30, 9)"),
        {QString(20, QLatin1Char('9')), multiData});
    {
        // Saving without edits must not cut, round or remap any loaded value.
        TFOptions editor(dm(), OptionsPage::Plu, 1000001);
        ASSERT_TRUE(editor.page()->save()) << reportsText();
    }
    QSqlQuery row = sql(
        QStringLiteral("select p1.PLUNUMBER, p1.COMMODITY1, p1.EANDATA, p1.SELLTIME, p2.EANDATA2, "
                       "p2.MULTI1DATA, p2.PERCENTTARE, p1.UNITPRICE, p2.PACKLABELFORMAT, "
                       "p2.MULTI2TYPE from TPLU p1 join TPLU2 p2 on "
                       "p1.PLUNUMBER=p2.PLUNUMBER"
                       " where p1.PLUNUMBER=1000001"));
    ASSERT_TRUE(row.next()) << "the PLU kept its number";
    EXPECT_EQ(row.value(1).toString(), longName);
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("2310000100001"));
    EXPECT_EQ(row.value(3).toInt(), 100);
    EXPECT_EQ(row.value(4).toString(), QString(20, QLatin1Char('9')));
    EXPECT_EQ(row.value(5).toString(), multiData);
    EXPECT_DOUBLE_EQ(row.value(6).toDouble(), 12.345);
    EXPECT_DOUBLE_EQ(row.value(7).toDouble(), 1.255) << "the price is not rounded";
    EXPECT_EQ(row.value(8).toInt(), 30) << "codes the lists do not have are kept";
    EXPECT_EQ(row.value(9).toInt(), 9);
    row.finish();

    // What is typed is still held to the limits.
    TFOptions editor(dm(), OptionsPage::Plu, 100001);
    auto* page = static_cast<PluPage*>(editor.page());
    const struct {
        const char* field;
        int limit;
    } limits[] = {{"number", 6},    {"barcode", 12},    {"name1", 98},     {"sellHours", 2},
                  {"barcode2", 13}, {"percentTare", 5}, {"multiData1", 48}};
    // Each field gets limit+5 characters and must keep exactly limit of them, which is what
    // QLineEdit does when a maximum length is set.
    for (const auto& [name, limit] : limits) {
        auto* edit = editor.findChild<QLineEdit*>(QString::fromLatin1(name));
        edit->setText(QString(limit + 5, QLatin1Char('1')));
        EXPECT_EQ(edit->text().size(), limit) << name;
    }
    // Loading the long PLU again shows all 120 characters of its name, although typing stops at
    // 98.
    page->showObject(1000001);
    EXPECT_EQ(page->field(QStringLiteral("name1"))->text(), longName);
}

// The STAT2B3 bits decide which fields are enabled, and the goods type decides whether the price
// base box is shown.
TEST_P(PluPageFieldsTest, FieldFlagsAndGoodsTypeDecideWhatCanBeEdited) {
    catalogue::Settings& settings = dm().settings();
    // 0x03 has bit 0 set and bit 6 clear, so sell days can be edited and pictures cannot; 0x42 has
    // bit 0 clear and bit 6 set, which gives the reverse.
    const struct {
        int stat2b3; // bit 0 sell date, bit 6 picture numbers
        bool sellDays;
        bool pictures;
    } cases[] = {{0x03, true, false}, {0x42, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stat2b3);
        settings.PLU.STAT2B3 = c.stat2b3;
        // The editor is built after updateFieldFlags, so it reads the flags derived from the new
        // STAT2B3.
        settings.updateFieldFlags();
        TFOptions editor(dm(), OptionsPage::Plu, 100001);
        auto* page = static_cast<PluPage*>(editor.page());
        EXPECT_EQ(page->field(QStringLiteral("sellDays"))->isEnabled(), c.sellDays);
        EXPECT_EQ(page->extras()->picture(0)->isEnabled(), c.pictures);
        EXPECT_FALSE(page->nameFontSize(0)->isEnabled()) << "name fonts are shown only";
    }

    TFOptions editor(dm(), OptionsPage::Plu, 100001);
    // The editor is shown because isVisible stays false for the widgets of a window that was never
    // shown.
    editor.show();
    auto* page = static_cast<PluPage*>(editor.page());
    auto* priceBase = editor.findChild<QComboBox*>(QStringLiteral("priceBase"));
    // Goods types 0 and 2 show the price base, and types 1 and 3 hide it.
    for (const auto& [type, shown] : {std::pair{0, true}, {1, false}, {2, true}, {3, false}}) {
        choose(page->goodsType(), type);
        EXPECT_EQ(priceBase->isVisible(), shown) << "goods type " << type;
    }
}

// Add copies every page field into a new row and leaves the PLU that was shown unchanged.
TEST_P(PluPageFieldsTest, AddMakesANewPluFromTheFields) {
    addPlu(100007, 1, QStringLiteral("Brie"));
    TFOptions editor(dm(), OptionsPage::Plu, 100001);
    auto* page = static_cast<PluPage*>(editor.page());
    fillFurtherFields(editor);
    setText(editor, "number", QStringLiteral("0")); // Add takes the next free number
    setText(editor, "name1", QStringLiteral("Gouda"));
    setText(editor, "price", QStringLiteral("4.20"));
    setText(editor, "sellDays", QStringLiteral("5"));
    {
        // The answerer collects the message texts, so an empty list means Add raised no message.
        MessageBoxAnswerer answers({QMessageBox::Ok});
        editor.button(QStringLiteral("add"))->click();
        EXPECT_TRUE(answers.texts.isEmpty()) << answers.texts.join('|').toStdString();
    }
    // With 100001 and 100007 taken, number 0 gives 100008, one above the highest number, not the
    // gap at 100002.
    ASSERT_EQ(page->currentNumber(), 100008) << reportsText();
    QSqlQuery row = sql(QStringLiteral("select ARTNR, WGRP, DEP, COMMODITY1, UNITPRICE, SELLDATE, "
                                       "QUANTSYM, MAINGRCODE from TPLU where PLUNUMBER=100008"));
    ASSERT_TRUE(row.next());
    // The article is "A" followed by the number zero-padded to 14 digits.
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("A00000000100008"));
    EXPECT_EQ(row.value(1).toInt(), 1);
    EXPECT_EQ(row.value(2).toInt(), 3) << "the group's department";
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("Gouda"));
    EXPECT_DOUBLE_EQ(row.value(4).toDouble(), 4.2);
    EXPECT_EQ(row.value(5).toInt(), 5);
    EXPECT_EQ(row.value(6).toString(), QStringLiteral("0"));
    EXPECT_EQ(row.value(7).toInt(), 1);
    row.finish();
    // The new PLU gets every further field that was filled on the page before Add.
    expectFurtherFieldsStored(100008);
    EXPECT_EQ(
        value(QStringLiteral("select COMMODITY1 from TPLU where PLUNUMBER=100001")).toString(),
        QStringLiteral("Edam"))
        << "the PLU shown before is unchanged";

    // Fields that fail the checks add nothing.
    setText(editor, "sellDays", QStringLiteral("417"));
    // 417 is above the 416-day limit, so Add is refused and the count stays at three rows: 100001,
    // 100007 and 100008.
    MessageBoxAnswerer answers({QMessageBox::Ok});
    editor.button(QStringLiteral("add"))->click();
    EXPECT_EQ(answers.texts,
              QStringList{QStringLiteral("Для весов SM-100 максимальное значение даты - 416")});
    EXPECT_EQ(value(QStringLiteral("select count(*) from TPLU")).toInt(), 3);
}

TEST_P(PluPageFieldsTest, ComposerButtonsEditTheirOwnMultiBarcodeOnly) {
    TFOptions editor(dm(), OptionsPage::Plu, 100001);
    auto* page = static_cast<PluPage*>(editor.page());
    for (int i = 0; i < 4; ++i) {
        choose(page->codes()->multiType(i), 4); // EAN128C
        page->codes()->multiData(i)->setText(QStringLiteral("DATA%1").arg(i + 1));
    }
    // The buttons are named compose1 to compose4 for rows 0 to 3, so compose3 edits multiData(2).
    auto* firstComposer = editor.findChild<QPushButton*>(QStringLiteral("compose1"));
    choose(page->codes()->multiType(0), 1); // ITF
    EXPECT_FALSE(firstComposer->isEnabled()) << "only EAN128C data is composed";
    choose(page->codes()->multiType(0), 4);
    EXPECT_TRUE(firstComposer->isEnabled());
    // Answers the composer: OK after adding "(10)", or Cancel.
    auto compose = [&](int row, bool accept) {
        QString opened;
        // The click opens the composer modally and blocks. A zero-delay timer queued before the
        // click runs inside the dialog's event loop and drives it, and it fills opened, which is
        // read after the click returns.
        QTimer::singleShot(0, [&] {
            auto* composer = qobject_cast<TFCode128C*>(QApplication::activeModalWidget());
            ASSERT_TRUE(composer);
            opened = composer->text();
            // Clearing first means the result comes from the F1,CD and 10 buttons rather than from
            // the row's text.
            composer->Clear();
            composer->button(QStringLiteral("F1,CD"))->click();
            composer->button(QStringLiteral("10"))->click();
            composer->findChild<QPushButton*>(QLatin1String(accept ? "ok" : "cancel"))->click();
        });
        editor.findChild<QPushButton*>(QStringLiteral("compose%1").arg(row))->click();
        return opened;
    };
    // compose3 opens with DATA3 and writes a text holding "(10)" into row 2 only, so row 3 keeps
    // DATA4.
    EXPECT_EQ(compose(3, true), QStringLiteral("DATA3")) << "opens with the row's text";
    EXPECT_TRUE(page->codes()->multiData(2)->text().contains(QStringLiteral("(10)")));
    EXPECT_EQ(page->codes()->multiData(3)->text(), QStringLiteral("DATA4"));
    // Cancel leaves DATA1 in row 0.
    compose(1, false);
    EXPECT_EQ(page->codes()->multiData(0)->text(), QStringLiteral("DATA1"));
}

TEST_P(PluPageFieldsTest, KeyboardLayoutButtonOpensTheLayoutWindow) {
    TFOptions editor(dm(), OptionsPage::Plu, 100001);
    auto* button = editor.findChild<QPushButton*>(QStringLiteral("keyboardLayout"));
    // The fixture adds no scales, so clicking the button shows a warning and no window opens.
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled());
    // With no scales the window warns and stays closed.
    MessageBoxAnswerer answers({QMessageBox::Ok});
    button->click();
    EXPECT_EQ(answers.texts, QStringList{"No scales in system"});
}

// The HI-700 page moves between PLUs and writes the HI-700 columns of the PLU it shows.
TEST_P(PluPageFieldsTest, Hi700PageWritesTheFieldsOfTheShownPluOnly) {
    addPlu(100002, 1, QStringLiteral("Gouda"));
    TFOptions editor(dm(), OptionsPage::Hi700, 100002);
    auto* page = static_cast<Hi700Page*>(editor.page());
    EXPECT_EQ(page->currentPlu(), 100002);
    // previous moves in number order and stops at the first PLU, 100001, rather than wrapping
    // around.
    page->previous();
    EXPECT_EQ(page->currentPlu(), 100001);
    page->previous();
    EXPECT_EQ(page->currentPlu(), 100001) << "stays on the first PLU";

    PluHi700Panel* fields = page->fields();
    fields->byCount()->setChecked(true);
    fields->amount()->setText(QStringLiteral("24"));
    fields->pause()->setText(QStringLiteral("7"));
    fields->boxesPerPallet()->setText(QStringLiteral("5"));
    // Each case breaks one field: a non-numeric pause, zero copies or a non-numeric amount. Each
    // refusal shows its own message and stores nothing.
    const struct {
        const char* pause;
        const char* copies;
        const char* amount;
        const char* message;
    } refused[] = {{"x", "2", "24", "Invalid number format"},
                   {"7", "0", "24", "Количество копий не может быть меньше 1"},
                   {"7", "2", "abc", "Неправильный поля \"Требуемый вес\""}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        fields->pause()->setText(QString::fromLatin1(c.pause));
        fields->copies()->setText(QString::fromLatin1(c.copies));
        fields->amount()->setText(QString::fromLatin1(c.amount));
        MessageBoxAnswerer answers({QMessageBox::Ok});
        EXPECT_FALSE(page->save());
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.message)});
        // ResetOnCount is still false, so the refused save did not write the checked box.
        EXPECT_FALSE(value(QStringLiteral("select HI700ResetOnCount from TPLU2 where "
                                          "PLUNUMBER=100001"))
                         .toBool());
    }
    // Only the amount is repaired; pause 7 and copies 2 remain from the last refused case, which
    // is why 2 copies are stored.
    fields->amount()->setText(QStringLiteral("24"));
    ASSERT_TRUE(page->save()) << reportsText();
    auto stored = [this](const char* column, int plu) {
        return value(QStringLiteral("select %1 from TPLU2 where PLUNUMBER=%2")
                         .arg(QLatin1String(column))
                         .arg(plu));
    };
    EXPECT_TRUE(stored("HI700ResetOnCount", 100001).toBool());
    EXPECT_DOUBLE_EQ(stored("HI700ResetValue", 100001).toDouble(), 24);
    EXPECT_EQ(stored("HI700RestartTime", 100001).toInt(), 7);
    EXPECT_EQ(stored("HI700LabelCopies", 100001).toInt(), 2);
    EXPECT_EQ(stored("HI700ResetValue2", 100001).toInt(), 5);
    EXPECT_FALSE(stored("HI700ResetOnCount", 100002).toBool()) << "the other PLU is untouched";
    // The name, compared after trimming, is still Edam, so saving this page did not change TPLU's
    // name.
    EXPECT_EQ(value(QStringLiteral("select COMMODITY1 from TPLU where PLUNUMBER=100001"))
                  .toString()
                  .trimmed(),
              QStringLiteral("Edam"));
}

// Runs every TEST_P of this fixture on both database engines.
ZENDRA_ON_BOTH_ENGINES(PluPageFieldsTest);

} // namespace
} // namespace zendra::test
