// The reference editor's table pages: the BMP checks of the logo and picture
// pages, the tare weight, the row and font rules of the text pages, branches,
// label formats, scroll messages and picture sequences, a PLU's own ingredient
// and message lines, a database error, and screenshots.
#include "ui/ui_fixture.h"
#include "ui/window_screenshot.h"

#include "ui/editor/bitmap_record_page.h"
#include "ui/editor/branches_page.h"
#include "ui/editor/ingredients_page.h"
#include "ui/editor/label_formats_page.h"
#include "ui/editor/logotype_page.h"
#include "ui/editor/pictures_page.h"
#include "ui/editor/reference_editor.h"
#include "ui/editor/scroll_messages_page.h"
#include "ui/editor/sequences_page.h"
#include "ui/editor/shop_page.h"
#include "ui/editor/special_messages_page.h"
#include "ui/editor/tare_page.h"
#include "ui/editor/text_rows_page.h"
#include "ui/main/tree_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// A two-colour BMP of the given size with its 62-byte header.
QByteArray monochromeBmp(int width, int height) {
    // The buffer starts as the 14-byte file header, the 40-byte info header and two 4-byte palette
    // entries, 62 bytes in all, zero-filled so unset fields such as compression (none) and the
    // first palette entry (black) stay zero.
    QByteArray file(62, '\0');
    // BMP fields are little-endian, so each value is written through qToLittleEndian at its byte
    // offset.
    auto put16 = [&file](int at, quint16 v) { qToLittleEndian(v, file.data() + at); };
    auto put32 = [&file](int at, quint32 v) { qToLittleEndian(v, file.data() + at); };
    file[0] = 'B';
    file[1] = 'M';
    // Offset 10 holds where the pixels begin, right after the 62 bytes of header and palette.
    put32(10, 62);
    // An info header size of 40 selects the common BITMAPINFOHEADER layout, whose fields follow at
    // offsets 18 to 53.
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    // One plane and one bit per pixel make the image monochrome, which is what the pages check
    // for.
    put16(26, 1);
    put16(28, 1);
    // Two colours are used, matching the two palette entries at offsets 54 and 58.
    put32(46, 2);
    put32(58, 0x00ffffff); // the second palette entry is white
    // Each row of 1-bit pixels is padded to a multiple of 4 bytes: width 128 gives (128+31)/32*4 =
    // 16 bytes, width 65 gives 96/32*4 = 12, and width 8 gives 4.
    const int stride = ((width + 31) / 32) * 4;
    QByteArray pixels(stride * height, '\0');
    // Every third byte is set, not every byte, so rows differ and the preview shows a visible
    // pattern.
    for (int i = 0; i < pixels.size(); i += 3)
        pixels[i] = char(0xF0); // a pattern, so the preview is not blank
    file.append(pixels);
    // The file size is written only once the pixels are appended; for 128 x 64 it is 62 + 16*64 =
    // 1086 bytes.
    put32(2, quint32(file.size()));
    return file;
}

// Each test gets a temporary directory for the files it writes and a logged-in session before it
// opens any editor.
class EditorPagesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // If the base SetUp failed or skipped the test, logging in is not attempted.
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(files_.isValid());
        logIn();
    }
    // Writes a BMP named after its size into the temporary directory and returns its path; asking
    // for the same size again overwrites the same file.
    QString bmp(int width, int height) {
        const QString path = files_.filePath(QStringLiteral("%1x%2.bmp").arg(width).arg(height));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(monochromeBmp(width, height));
        return path;
    }
    // The table name is pasted straight into the SQL text, so only the fixed names used in these
    // tests are passed.
    int count(const char* table) {
        return value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    }
    // The returned picker ignores its arguments and always yields the given path, so add and
    // browse get a file without opening a dialog.
    static BmpFileDialog::Picker picking(const QString& path) {
        return [path](QWidget*, const QString&, const QString&, const QString&) { return path; };
    }
    // QTemporaryDir removes the directory and its files when the fixture is destroyed.
    QTemporaryDir files_;
};

TEST_P(EditorPagesTest, LogoPageTakesOnlyA128By64MonochromeBitmap) {
    TFOptions editor(dm(), OptionsPage::Logotype, 0);
    auto* page = static_cast<LogotypePage*>(editor.page());
    // An empty message means the image is expected to be stored with no box shown.
    const struct {
        int width, height;
        const char* message; // empty: stored
    } cases[] = {{128, 65, "Invalid logo file format"},
                 {127, 64, "Invalid logo file format"},
                 {128, 64, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Counting before each case makes the check relative, since accepted cases add rows as the
        // loop goes on.
        const int before = count("LOGOTYPE");
        page->setFilePicker(picking(bmp(c.width, c.height)));
        // The field is cleared before each add, so the path from the previous case does not remain
        // in it.
        page->fileField()->clear();
        // The answerer replies Ok to a box and records its text; a case that shows no box leaves
        // texts empty.
        MessageBoxAnswerer answers({QMessageBox::Ok});
        page->add();
        // *c.message is false only for the empty string, so it selects between "one message" and
        // "no message".
        EXPECT_EQ(answers.texts,
                  *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // A refused file leaves the count as it was; an accepted one adds exactly one row.
        EXPECT_EQ(count("LOGOTYPE"), before + (*c.message ? 0 : 1));
    }
    // The last case was stored, so the preview holds a pixmap.
    EXPECT_FALSE(page->preview()->pixmap().isNull()) << "the stored logo is shown";

    // Save puts a new image in place of the shown one, and only a valid one.
    const QByteArray stored =
        value(QStringLiteral("select IMAGE from LOGOTYPE where ID=1")).toByteArray();
    // With the field empty, save must refuse with its own message and return false.
    page->fileField()->clear();
    {
        MessageBoxAnswerer noFile({QMessageBox::Ok});
        EXPECT_FALSE(page->save());
        EXPECT_EQ(noFile.texts, QStringList{"Logotype file is not selected"});
    }
    // A wrong-sized file is now put in the field through browse; save must refuse it and leave the
    // stored image byte for byte as read above.
    page->setFilePicker(picking(bmp(128, 65)));
    page->browse();
    MessageBoxAnswerer wrong({QMessageBox::Ok});
    EXPECT_FALSE(page->save());
    EXPECT_EQ(wrong.texts, QStringList{"Invalid logotype file format"});
    EXPECT_EQ(value(QStringLiteral("select IMAGE from LOGOTYPE where ID=1")).toByteArray(), stored);
}

TEST_P(EditorPagesTest, PicturePageChecksTheSizeNamesTheNumberAndDeletesItsReferences) {
    TFOptions editor(dm(), OptionsPage::Pictures, 0);
    auto* page = static_cast<PicturesPage*>(editor.page());
    // Widths above 64 or heights above 264 are refused; 64 x 264 and a small 8 x 8 are both
    // stored, leaving two pictures.
    const struct {
        int width, height;
        const char* message;
    } cases[] = {{65, 100, "Invalid picture file format"},
                 {64, 265, "Invalid picture file format"},
                 {64, 264, ""},
                 {8, 8, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const int before = count("pictures");
        page->setFilePicker(picking(bmp(c.width, c.height)));
        page->fileField()->clear();
        MessageBoxAnswerer answers({QMessageBox::Ok});
        page->add();
        EXPECT_EQ(answers.texts,
                  *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(count("pictures"), before + (*c.message ? 0 : 1));
    }
    // The second stored picture is named from its number, and the page stays on that record.
    EXPECT_EQ(value(QStringLiteral("select PICTNAME from pictures where PICTNUMBER=2")),
              QStringLiteral("Picture №2"));
    EXPECT_EQ(page->currentKey().toInt(), 2);

    // A WAAGLOAD row with ObjNUM 2 points at picture 2, so deleting the picture can be shown to
    // remove it as well.
    sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (2, 1, 20)"));
    // The single Ok answers the delete confirmation.
    MessageBoxAnswerer answers({QMessageBox::Ok});
    page->remove();
    EXPECT_EQ(answers.texts, QStringList{"Delete current record?"});
    EXPECT_EQ(value(QStringLiteral("select count(*) from pictures where PICTNUMBER=2")).toInt(), 0);
    EXPECT_EQ(count("WAAGLOAD"), 0) << "the deleted picture's binding went with it";
    // After deleting picture 2 the page moves to picture 1, the only one left.
    EXPECT_EQ(page->currentKey().toInt(), 1) << "the first picture is shown";
}

TEST_P(EditorPagesTest, PreviewShowsTheWholeImageAtLeastAtItsSize) {
    // The cases cover the largest logo, the tallest picture and a small picture that must not be
    // shown below its own size.
    const struct {
        OptionsPage page;
        int width, height;
    } cases[] = {{OptionsPage::Logotype, 128, 64},
                 {OptionsPage::Pictures, 64, 264},
                 {OptionsPage::Pictures, 8, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TFOptions editor(dm(), c.page, 0);
        auto* page = static_cast<BitmapRecordPage*>(editor.page());
        page->setFilePicker(picking(bmp(c.width, c.height)));
        page->fileField()->clear();
        page->add();
        // The editor is shown and pending events run so the label has its laid-out size before the
        // pixmap and room are measured.
        editor.show();
        QApplication::processEvents();
        const QSize shown = page->preview()->pixmap().size();
        const QSize room = page->preview()->contentsRect().size();
        // The pixmap may be scaled up but never below the image size, and it must fit inside the
        // label's contents rect.
        EXPECT_GE(shown.width(), c.width);
        EXPECT_GE(shown.height(), c.height);
        EXPECT_TRUE(shown.width() <= room.width() && shown.height() <= room.height())
            << "shown " << shown.width() << " x " << shown.height() << " in " << room.width()
            << " x " << room.height();
    }
}

TEST_P(EditorPagesTest, TareWeightMustBeWholeGrams) {
    TFOptions editor(dm(), OptionsPage::Tare, 0);
    auto* page = static_cast<TarePage*>(editor.page());
    page->nameField()->setText(QStringLiteral("Box"));
    // Each bad weight, a fraction, text, a negative or nothing, draws one message from add and a
    // different one from save.
    const struct {
        const char* weight;
        const char* addMessage;
        const char* saveMessage;
    } cases[] = {{"12.5", "Wrong weight or index in \"tare\" table", "Wrong weight value"},
                 {"abc", "Wrong weight or index in \"tare\" table", "Wrong weight value"},
                 {"-5", "Wrong weight or index in \"tare\" table", "Wrong weight value"},
                 {"", "Wrong weight or index in \"tare\" table", "Wrong weight value"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        page->weightField()->setText(QString::fromUtf8(c.weight));
        // Two Ok answers are queued because add and save each show one box.
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
        page->add();
        // The weight is set again before save, so save sees the bad value whatever add left in the
        // field.
        page->weightField()->setText(QString::fromUtf8(c.weight));
        page->save();
        EXPECT_EQ(answers.texts,
                  (QStringList{QString::fromUtf8(c.addMessage), QString::fromUtf8(c.saveMessage)}));
    }
    // No bad case stored a tare record.
    EXPECT_EQ(count("RecR"), 0);

    // A whole number is accepted with no box; the first record gets TareTab '1' and the weight
    // kept as the text "250".
    page->weightField()->setText(QStringLiteral("250"));
    // With no answers queued, any box that appears is still recorded, and texts must stay empty.
    MessageBoxAnswerer none;
    page->add();
    EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join(u'|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select WghTare from RecR where TareTab='1'")).toString(),
              QStringLiteral("250"));
    // The name column takes 14 characters: typing stops there.
    page->nameField()->setText(QString(20, QLatin1Char('n')));
    EXPECT_EQ(page->nameField()->text().size(), 14);
}

TEST_P(EditorPagesTest, TextRowPagesRefuseEmptyRecordsAndRowsWithoutFontSize) {
    TFOptions editor(dm(), OptionsPage::Ingredients, 0);
    auto* page = static_cast<IngredientsPage*>(editor.page());
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        // Adding a record whose rows are all empty is refused with "No data".
        page->add();
        EXPECT_EQ(answers.texts, QStringList{"No data"});
    }
    // Row 3 gets text while the font box of row 7, which has no text, is left with no choice; add
    // still refuses, so font sizes are checked beyond the filled rows.
    page->row(3)->setText(QStringLiteral("milk"));
    page->fontBox(7)->setCurrentIndex(-1);
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        page->add();
        EXPECT_EQ(answers.texts, QStringList{"Font sise not selected"});
        EXPECT_EQ(count("TINGR"), 0);
    }
    // With index 5 chosen for row 7, add stores row 3 in INGRNAME3 of record 1 and writes 5 as row
    // 7's font size in the settings.
    page->fontBox(7)->setCurrentIndex(5);
    page->add();
    EXPECT_EQ(value(QStringLiteral("select INGRNAME3 from TINGR where INGRNUMBER=1")),
              QStringLiteral("milk"));
    EXPECT_EQ(dm().settings().INGRIDIENT.fontSize(7), 5);

    // Row 2 is filled but row 1 is empty: add and save each refuse, and once row 1 is filled save
    // still fails because no shop record exists yet.
    TFOptions shopEditor(dm(), OptionsPage::Shop, 0);
    auto* shop = static_cast<ShopPage*>(shopEditor.page());
    shop->row(2)->setText(QStringLiteral("Main street"));
    {
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
        shop->add();
        shop->save();
        shop->row(1)->setText(QStringLiteral("Corner shop"));
        shop->save();
        EXPECT_EQ(answers.texts, (QStringList{"First row is empty", "First row of name is empty",
                                              "No records to edit"}));
        EXPECT_EQ(count("TShop"), 0);
    }

    TFOptions messageEditor(dm(), OptionsPage::SpecMessages, 0);
    auto* messages = static_cast<SpecialMessagesPage*>(messageEditor.page());
    // The two message rows take different maximum lengths, 99 and 98 characters.
    EXPECT_EQ(messages->row(1)->maxLength(), 99);
    EXPECT_EQ(messages->row(2)->maxLength(), 98);
    MessageBoxAnswerer answers({QMessageBox::Ok});
    // Adding with every row empty is refused with its own text, different from the ingredients
    // page.
    messages->add();
    EXPECT_EQ(answers.texts, QStringList{"No data to write"});
}

TEST_P(EditorPagesTest, BranchesAreRenamedRepointedAndDeleted) {
    // North starts disabled so the save can be shown to keep that flag rather than reset it.
    sql(QStringLiteral("insert into Filiaxs (ID, NAME, EXPORTDIR, ISENABLED) values (?, ?, ?, ?)"),
        {1, QStringLiteral("North"), QStringLiteral("/srv/north"), false});
    sql(QStringLiteral("insert into Filiaxs (ID, NAME, EXPORTDIR, ISENABLED) values (?, ?, ?, ?)"),
        {2, QStringLiteral("South"), QStringLiteral("/srv/south"), true});
    // Opened with key 1, the page shows branch North.
    TFOptions editor(dm(), OptionsPage::Branches, 1);
    auto* page = static_cast<BranchesPage*>(editor.page());
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("North"));
    page->nameField()->setText(QStringLiteral("North-East"));
    // The folder picker checks it starts at the branch's current export folder and returns the
    // temporary directory, which is stored in native separator form.
    page->setFolderPicker([this](QWidget*, const QString& start) {
        EXPECT_EQ(start, QStringLiteral("/srv/north"));
        return files_.path();
    });
    page->chooseFolder();
    EXPECT_TRUE(page->save());
    EXPECT_EQ(value(QStringLiteral("select NAME from Filiaxs where ID=1")),
              QStringLiteral("North-East"));
    EXPECT_EQ(value(QStringLiteral("select EXPORTDIR from Filiaxs where ID=1")),
              QDir::toNativeSeparators(files_.path()));
    EXPECT_FALSE(value(QStringLiteral("select ISENABLED from Filiaxs where ID=1")).toBool())
        << "an edit keeps the branch's switch";

    // The page moves to South; a Cancel answer keeps both rows, then an Ok deletes South and the
    // page returns to branch 1.
    page->next();
    {
        MessageBoxAnswerer cancelled({QMessageBox::Cancel});
        page->remove();
        EXPECT_EQ(count("Filiaxs"), 2);
    }
    MessageBoxAnswerer confirmed({QMessageBox::Ok});
    page->remove();
    EXPECT_EQ(value(QStringLiteral("select count(*) from Filiaxs where ID=2")).toInt(), 0);
    EXPECT_EQ(page->currentKey().toInt(), 1);
}

TEST_P(EditorPagesTest, ADatabaseErrorShowsThePageMessageAndKeepsTheRecord) {
    sql(QStringLiteral("insert into Filiaxs (ID, NAME, EXPORTDIR, ISENABLED) values (?, ?, ?, ?)"),
        {1, QStringLiteral("North"), QStringLiteral("/srv/north"), true});
    TFOptions editor(dm(), OptionsPage::Branches, 1);
    auto* page = static_cast<BranchesPage*>(editor.page());
    // The table is dropped after the page has loaded its record, so both save and add fail in the
    // database.
    sql(QStringLiteral("drop table Filiaxs"));
    page->nameField()->setText(QStringLiteral("Renamed"));
    // Two Ok answers are queued, one for each failing call, and both show the same page message.
    MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
    EXPECT_FALSE(page->save());
    page->add();
    EXPECT_EQ(answers.texts, (QStringList{"Error working with branches table",
                                          "Error working with branches table"}));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("North")) << "the edit was dropped";
    EXPECT_EQ(page->currentKey().toInt(), 1);
}

TEST_P(EditorPagesTest, LabelFormatPageStoresBothFormatFiles) {
    // Both format files are written with a line naming each, so the stored text can be traced to
    // the file it came from.
    for (const char* name : {"F34.dat", "F38.dat"}) {
        QFile file(files_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("layout of ") + name + "\r\n");
    }
    TFOptions editor(dm(), OptionsPage::LabelFormats, 0);
    auto* page = static_cast<LabelFormatsPage*>(editor.page());
    // The directory picker returns the temporary directory, where both files were just written.
    page->setDirectoryPicker(
        [this](QWidget*, const QString&, const QString&) { return files_.path(); });
    {
        // The first add has a name but no folder chosen; after browse picks the folder, the name
        // is cleared and add refuses again, so nothing is stored.
        MessageBoxAnswerer answers({QMessageBox::Ok, QMessageBox::Ok});
        page->nameField()->setText(QStringLiteral("Shelf"));
        page->add();
        page->browse();
        page->nameField()->clear();
        page->add();
        EXPECT_EQ(answers.texts,
                  (QStringList{"Label format not selected", "Label format name is empty"}));
        EXPECT_EQ(count("LFormat"), 0);
    }
    // With name and folder both set, add stores record 1 and confirms with a box that must be
    // answered.
    page->nameField()->setText(QStringLiteral("Shelf"));
    MessageBoxAnswerer answers({QMessageBox::Ok});
    page->add();
    EXPECT_EQ(answers.texts, QStringList{"Label format saved succesfully"});
    EXPECT_EQ(value(QStringLiteral("select Name from LFormat where ID=1")),
              QStringLiteral("Shelf"));
    // Only F38.dat's line contains "F38.dat", so this shows the 38 column holds that file's text.
    EXPECT_TRUE(value(QStringLiteral("select LFormat38Text from LFormat where ID=1"))
                    .toString()
                    .contains(QStringLiteral("F38.dat")));
}

TEST_P(EditorPagesTest, ScrollMessagePageNeedsTextAndKeepsAppearanceAndSpeed) {
    TFOptions editor(dm(), OptionsPage::ScrollMessages, 0);
    auto* page = static_cast<ScrollMessagesPage*>(editor.page());
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        page->add();
        EXPECT_EQ(answers.texts, QStringList{"Scrollmessage text is empty"});
    }
    page->row(2)->setText(QStringLiteral("Fresh bread"));
    page->appearanceBox(2)->setCurrentIndex(4);
    page->speedBox(2)->setCurrentIndex(2);
    page->add();
    EXPECT_EQ(value(QStringLiteral("select SCROLLMESS2 from SCROLLMESS where ID=1")),
              QStringLiteral("Fresh bread"));
    EXPECT_FALSE(dm().settings().SCROLLMESSAGE.line(2).on);
    EXPECT_EQ(dm().settings().SCROLLMESSAGE.line(2).speed, 2);
}

TEST_P(EditorPagesTest, SequenceStepsKeepTheirChoicesAndEmptyStepsAreZero) {
    // Two pictures are inserted directly so the step boxes have named entries to select.
    for (int n : {1, 2})
        sql(QStringLiteral(
                "insert into pictures (PICTNUMBER, PICTNAME, PICTDATA) values (?, ?, ?)"),
            {n, QStringLiteral("Picture №%1").arg(n), monochromeBmp(8, 8)});
    TFOptions editor(dm(), OptionsPage::Sequences, 0);
    auto* page = static_cast<SequencesPage*>(editor.page());
    // No sequence record exists yet, so the page starts empty.
    EXPECT_EQ(page->rowCount(), 0);
    // Step 1's choices are made by item data, not position: picture 2, type 2, speed 2 and colour
    // 12.
    page->pictureBox(1)->setCurrentIndex(
        page->pictureBox(1)->findText(QStringLiteral("Picture №2")));
    page->typeBox(1)->setCurrentIndex(page->typeBox(1)->findData(2));
    page->speedBox(1)->setCurrentIndex(page->speedBox(1)->findData(2));
    page->colorBox(1)->setCurrentIndex(page->colorBox(1)->findData(12));
    // A step without a picture keeps no type, speed or colour.
    page->typeBox(2)->setCurrentIndex(page->typeBox(2)->findData(3));
    // Step 24 also has no picture, so its colour is expected to be stored as zero too.
    page->colorBox(24)->setCurrentIndex(page->colorBox(24)->findData(5));
    {
        // Add shows no box and creates record 1.
        MessageBoxAnswerer none;
        page->add();
        EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join(u'|').toStdString();
    }
    EXPECT_EQ(page->currentKey().toInt(), 1);
    // Step 1 keeps all four choices; steps 2 and 24 store zero despite the choices made on them.
    const struct {
        const char* column;
        int value;
    } stored[] = {{"SCROLL1PICTNUM", 2}, {"SCROLL1TYPE", 2},    {"SCROLL1TIME", 2},
                  {"SCROLL1COLOR", 12},  {"SCROLL2PICTNUM", 0}, {"SCROLL2TYPE", 0},
                  {"SCROLL24COLOR", 0}};
    for (const auto& c : stored) {
        EXPECT_EQ(value(QStringLiteral("select %1 from pictscroll where NUM=1")
                            .arg(QLatin1String(c.column)))
                      .toInt(),
                  c.value)
            << c.column;
    }

    // Shown again from the table, and changed by Save.
    TFOptions again(dm(), OptionsPage::Sequences, 1);
    // Reopened on record 1, the page reads step 1 back by picture name and colour data, and step 2
    // shows data 0 for no picture.
    auto* shown = static_cast<SequencesPage*>(again.page());
    EXPECT_EQ(shown->pictureBox(1)->currentText(), QStringLiteral("Picture №2"));
    EXPECT_EQ(shown->colorBox(1)->currentData().toInt(), 12);
    EXPECT_EQ(shown->pictureBox(2)->currentData().toInt(), 0);
    // Choosing picture 1 by data and saving rewrites the stored step 1 picture number.
    shown->pictureBox(1)->setCurrentIndex(shown->pictureBox(1)->findData(1));
    ASSERT_TRUE(shown->save());
    EXPECT_EQ(value(QStringLiteral("select SCROLL1PICTNUM from pictscroll where NUM=1")).toInt(),
              1);

    // A WAAGLOAD row points at sequence 1; removing the sequence with Ok deletes both.
    sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, 1, 21)"));
    MessageBoxAnswerer answers({QMessageBox::Ok});
    shown->remove();
    EXPECT_EQ(count("pictscroll"), 0);
    EXPECT_EQ(count("WAAGLOAD"), 0) << "the deleted sequence's binding went with it";
}

TEST_P(EditorPagesTest, TextPagesForAPluEditItsOwnLinesOrShowItsReference) {
    using catalogue::FieldFlag;
    addDepartment(1);
    addGroup(1, 1);
    addPlu(1001, 1, QStringLiteral("Edam"));
    addPlu(1002, 1, QStringLiteral("Gouda"));
    // PLU 1001 refers to ingredient record 2 and message record 2, while PLU 1002 keeps whatever
    // addPlu gave it.
    sql(QStringLiteral("update TPLU set nINGRED=2, nSPECMESS=2 where PLUNUMBER=1001"));
    // Two reference records per table, so landing on record 2 can be told apart from simply
    // showing the first.
    for (int n : {1, 2}) {
        sql(QStringLiteral("insert into TINGR (INGRNUMBER, INGRNAME1) values (?, ?)"),
            {n, QStringLiteral("Ingredient record %1").arg(n)});
        sql(QStringLiteral("insert into TMess (MESSAGENUM, MESSNAME1) values (?, ?)"),
            {n, QStringLiteral("Message record %1").arg(n)});
    }
    // Each entry pairs a page with its two settings flags, its reference table, and the column
    // name used both in that table and in TPLU.
    const struct {
        OptionsPage page;
        FieldFlag inPlu, byRef;
        const char* table;
        const char* column;
    } pages[] = {{OptionsPage::Ingredients, FieldFlag::IngredientsInPlu,
                  FieldFlag::IngredientsByRef, "TINGR", "INGRNAME1"},
                 {OptionsPage::SpecMessages, FieldFlag::MessagesInPlu, FieldFlag::SpecMessByRef,
                  "TMess", "MESSNAME1"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.column);
        // The flags are changed in place on the shared settings before each editor is constructed.
        auto& flags = dm().settings().fieldFlags;
        // With texts kept by reference, opening for PLU 1001 positions the page on the record the
        // PLU points to, record 2.
        flags[std::size_t(p.inPlu)] = false;
        flags[std::size_t(p.byRef)] = true;
        {
            TFOptions editor(dm(), p.page, ForPlu{1001});
            EXPECT_EQ(static_cast<RecordPage*>(editor.page())->currentKey().toInt(), 2)
                << "positioned on the PLU's reference";
        }

        // With texts kept per PLU, the page lists only PLU 1001 keyed by its number, and save
        // writes row 1 into that PLU's own column.
        flags[std::size_t(p.inPlu)] = true;
        flags[std::size_t(p.byRef)] = false;
        TFOptions editor(dm(), p.page, ForPlu{1001});
        auto* page = static_cast<TextRowsPage*>(editor.page());
        EXPECT_EQ(page->rowCount(), 1) << "only the PLU the editor was opened with";
        EXPECT_EQ(page->currentKey().toInt(), 1001);
        page->row(1)->setText(QStringLiteral("Own line"));
        MessageBoxAnswerer none;
        ASSERT_TRUE(page->save());
        // Values are compared trimmed, so padding in the stored column does not affect the check.
        EXPECT_EQ(value(QStringLiteral("select %1 from TPLU where PLUNUMBER=1001")
                            .arg(QLatin1String(p.column)))
                      .toString()
                      .trimmed(),
                  QStringLiteral("Own line"));
        // The other PLU's column does not receive the edited line.
        EXPECT_NE(value(QStringLiteral("select %1 from TPLU where PLUNUMBER=1002")
                            .arg(QLatin1String(p.column)))
                      .toString()
                      .trimmed(),
                  QStringLiteral("Own line"));
        EXPECT_EQ(count(p.table), 2) << "the reference records are untouched";

        // Add and Delete would make or remove a PLU here: they do nothing.
        page->add();
        page->remove();
        // The answerer made before save covers save, add and remove, so none of the three may show
        // a box.
        EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join(u'|').toStdString();
        EXPECT_EQ(count("TPLU"), 2);
        EXPECT_EQ(count(p.table), 2);
    }
}

TEST_P(EditorPagesTest, EveryPageDrawsItself) {
    // One record is inserted into each table so every page has content to draw; the logo and
    // picture use sizes the earlier tests accept.
    addDepartment(1);
    addGroup(1, 1);
    addPlu(1001, 1, QStringLiteral("Edam"));
    sql(QStringLiteral("insert into TShop (SHOPNUMBER, SHOPNAME1, SHOPNAME2, SHOPNAME3) "
                       "values (1, 'Corner shop', 'Main street 5', '')"));
    sql(QStringLiteral("insert into TINGR (INGRNUMBER, INGRNAME1, INGRNAME2) values (1, 'Milk', "
                       "'Salt')"));
    sql(QStringLiteral("insert into TMess (MESSAGENUM, MESSNAME1) values (1, 'Keep cool')"));
    sql(QStringLiteral("insert into RecR (TareTab, WghTare, Name) values ('1', '250', 'Box')"));
    sql(QStringLiteral("insert into Filiaxs (ID, NAME, EXPORTDIR, ISENABLED) values (?, ?, ?, ?)"),
        {1, QStringLiteral("North"), QStringLiteral("/srv/north"), true});
    sql(QStringLiteral("insert into SCROLLMESS (ID, SCROLLMESS1) values (1, 'Fresh bread')"));
    sql(QStringLiteral("insert into LOGOTYPE (ID, IMAGE) values (?, ?)"),
        {1, monochromeBmp(128, 64)});
    sql(QStringLiteral("insert into pictures (PICTNUMBER, PICTNAME, PICTDATA) values (?, ?, ?)"),
        {1, QStringLiteral("Picture №1"), monochromeBmp(64, 100)});
    sql(QStringLiteral("insert into pictscroll (NUM, SCROLL1PICTNUM, SCROLL1TYPE, SCROLL1TIME, "
                       "SCROLL1COLOR) values (1, 1, 3, 1, 2)"));
    const struct {
        OptionsPage page;
        const char* file;
    } pages[] = {{OptionsPage::LabelFormats, "ui-editor-labelformats.png"},
                 {OptionsPage::ScrollMessages, "ui-editor-scrollmessages.png"},
                 {OptionsPage::Logotype, "ui-editor-logotype.png"},
                 {OptionsPage::Shop, "ui-editor-shop.png"},
                 {OptionsPage::Ingredients, "ui-editor-ingredients.png"},
                 {OptionsPage::SpecMessages, "ui-editor-specmessages.png"},
                 {OptionsPage::Pictures, "ui-editor-pictures.png"},
                 {OptionsPage::Branches, "ui-editor-branches.png"},
                 {OptionsPage::Tare, "ui-editor-tare.png"},
                 {OptionsPage::Sequences, "ui-editor-sequences.png"},
                 {OptionsPage::Hi700, "ui-editor-hi700.png"}};
    // Each page is opened on key 1 and shown before its screenshot is saved under the listed file
    // name.
    for (const auto& p : pages) {
        TFOptions editor(dm(), p.page, 1);
        editor.show();
        saveScreenshot(editor, p.file);
    }
}

TEST_P(EditorPagesTest, MainWindowMenuOpensEachPage) {
    using catalogue::FieldFlag;
    // Texts kept in reference records: the pages open without a PLU.
    for (FieldFlag flag : {FieldFlag::IngredientsInPlu, FieldFlag::MessagesInPlu})
        dm().settings().fieldFlags[std::size_t(flag)] = false;
    TTreeForm window(dm(), TreeFormOptions{false, {}});
    window.show();
    // Each action name is paired with the title of the editor it opens; some pairs share a title,
    // such as shopProperties and regShop both opening "Shop info".
    const struct {
        const char* action;
        const char* title;
    } items[] = {{"specialMessages", "Spec. messages"},
                 {"ingredients", "Ingredients"},
                 {"shopProperties", "Shop info"},
                 {"scrollMessages", "Scrollmessages"},
                 {"logotypes", "Logotypes"},
                 {"labelFormats", "Label format"},
                 {"pictures", "Pictures"},
                 {"branches", "Branches"},
                 {"tare", "Tare"},
                 {"sequences", "Sequences"},
                 {"hi700Fields", "HI-700"},
                 {"regShop", "Shop info"},
                 {"regTare", "Tare"},
                 {"regSequences", "Sequences"},
                 {"regHi700Fields", "HI-700"}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.action);
        QAction* action = window.action(QString::fromLatin1(item.action));
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->isEnabled());
        // The action counts as offered in a menu if any object it is associated with is a QMenu.
        const QList<QObject*> places = action->associatedObjects();
        EXPECT_TRUE(std::any_of(places.begin(), places.end(), [](QObject* place) {
            return qobject_cast<QMenu*>(place);
        })) << "offered in a menu";
        QString title;
        // trigger runs the modal editor's event loop and does not return until it closes; a
        // repeating 5 ms timer finds the active TFOptions, records its title and rejects it.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&title] {
            if (auto* editor = qobject_cast<TFOptions*>(QApplication::activeModalWidget())) {
                title = editor->windowTitle();
                editor->reject();
            }
        });
        closer.start(5);
        action->trigger();
        // title stays empty if no TFOptions became the active modal widget.
        EXPECT_EQ(title, QString::fromLatin1(item.title));
    }
}

TEST_P(EditorPagesTest, TextCommandsOfTheMainWindowFollowTheSelectedPlu) {
    using catalogue::FieldFlag;
    addDepartment(1);
    addGroup(1, 1);
    addPlu(1001, 1, QStringLiteral("Edam"));
    auto& flags = dm().settings().fieldFlags;
    // Texts are kept per PLU and not by reference, so each text command needs a selected PLU.
    for (FieldFlag flag : {FieldFlag::IngredientsInPlu, FieldFlag::MessagesInPlu})
        flags[std::size_t(flag)] = true;
    for (FieldFlag flag : {FieldFlag::IngredientsByRef, FieldFlag::SpecMessByRef})
        flags[std::size_t(flag)] = false;
    TTreeForm window(dm(), TreeFormOptions{false, {}});
    window.show();
    // What the editor shows when a command opens it; -1 when none opened.
    const auto openedOn = [&window](const char* name) {
        // shown stays -1 if no TFOptions became the active modal widget before trigger returned.
        int shown = -1;
        QTimer closer;
        // The same timer trick as the menu test, but it records the page's current key instead of
        // the title.
        QObject::connect(&closer, &QTimer::timeout, [&shown] {
            if (auto* editor = qobject_cast<TFOptions*>(QApplication::activeModalWidget())) {
                shown = static_cast<RecordPage*>(editor->page())->currentKey().toInt();
                editor->reject();
            }
        });
        closer.start(5);
        window.action(QString::fromLatin1(name))->trigger();
        return shown;
    };
    const char* commands[] = {"nutrifacts", "ingredients",     "regIngredients",
                              "messages",   "specialMessages", "regSpecialMessages"};
    // With no PLU selected, each command stays enabled yet opens no editor.
    for (const char* name : commands) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(window.action(QString::fromLatin1(name))->isEnabled());
        EXPECT_EQ(openedOn(name), -1) << "texts kept per PLU, and no PLU selected";
    }

    // Group 1 is expanded and PLU 1001 made current; each command then opens its editor on 1001
    // and leaves that selection in place.
    window.tree()->groupItem(1)->setExpanded(true);
    window.tree()->setCurrentItem(window.tree()->pluItem(1001));
    for (const char* name : commands) {
        SCOPED_TRACE(name);
        EXPECT_EQ(openedOn(name), 1001);
        EXPECT_EQ(window.selection().plu, 1001) << "the PLU stays selected afterwards";
    }
}

ZENDRA_ON_BOTH_ENGINES(EditorPagesTest);

} // namespace
} // namespace zendra::test
