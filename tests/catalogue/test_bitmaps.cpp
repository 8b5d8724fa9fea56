// Logo and picture files: the monochrome BMP header check, the size rules, and
// storing checked files.
#include "catalogue_ops_fixture.h"

#include "catalogue/operations/bitmap_reader.h"

#include <QFile>
#include <QtEndian>

using namespace zendra::catalogue;

namespace zendra::test {
namespace {

// The defaults describe a valid 128×64 one-bit logo. Each test case overrides a single field
// through designated initializers to introduce one fault.
struct BmpLayout {
    std::int32_t width = 128;
    std::int32_t height = 64;
    std::uint16_t bits = 1;
    std::uint32_t compression = 0;
    // 62 is the 14-byte file header plus the 40-byte info header plus two 4-byte palette entries;
    // any other offset means a palette of another size.
    std::uint32_t offset = 62;
    std::uint32_t headerSize = 40;
    const char* magic = "BM";
    // Removing even one byte makes the pixel data shorter than the rows the header promises.
    int dropBytes = 0; // cut from the end of the pixel data
};

// A BMP file with a 40-byte info header (or the 12-byte core form), a
// two-entry palette and zeroed pixel rows.
QByteArray makeBmp(const BmpLayout& layout) {
    // The header area is always 62 bytes; a 12-byte core header is written inside the same space,
    // leaving the pixel offset unchanged.
    QByteArray file(14 + 40 + 8, '\0');
    auto put16 = [&file](int at, std::uint16_t v) { qToLittleEndian(v, file.data() + at); };
    auto put32 = [&file](int at, std::uint32_t v) { qToLittleEndian(v, file.data() + at); };
    file[0] = layout.magic[0];
    file[1] = layout.magic[1];
    put32(10, layout.offset);
    put32(14, layout.headerSize);
    // The core form stores width and height as 16-bit values at 18 and 20, planes at 22 and bits
    // at 24, and has no compression field.
    if (layout.headerSize == 12) {
        put16(18, std::uint16_t(layout.width));
        put16(20, std::uint16_t(layout.height));
        put16(22, 1);
        put16(24, layout.bits);
    } else {
        put32(18, std::uint32_t(layout.width));
        put32(22, std::uint32_t(layout.height));
        put16(26, 1);
        put16(28, layout.bits);
        put32(30, layout.compression);
    }
    // Rows are padded to whole 4-byte words. For width 128 at 1 bit, (128+31)/32*4 = 16 bytes;
    // width 40 gives (40+31)/32*4 = 8 bytes.
    const qint64 stride = ((qint64(std::abs(layout.width)) * layout.bits + 31) / 32) * 4;
    // The absolute height keeps a top-down (negative-height) bitmap's pixel data complete, so only
    // the sign makes that case fail. Example: 16 × 64 = 1024 bytes for the default logo.
    const qint64 pixels = stride * std::abs(layout.height) - layout.dropBytes;
    // qMax keeps the appended length from going negative when more bytes are dropped than exist.
    file.append(QByteArray(qMax<qint64>(0, pixels), '\0'));
    // The file-size field is written last, after the pixels are appended, so it matches the final
    // length.
    put32(2, std::uint32_t(file.size()));
    return file;
}

TEST(BitmapReader, AcceptsOnlyMonochromeBitmapsWithTheirPixels) {
    struct Case {
        const char* what;
        BmpLayout layout;
        std::optional<BitmapSize> expected;
    } cases[] = {
        {"1-bit logo", {}, BitmapSize{128, 64}},
        {"4 bits per pixel", {.bits = 4}, std::nullopt},
        {"compressed", {.compression = 1}, std::nullopt},
        {"wrong magic", {.magic = "MB"}, std::nullopt},
        {"palette of another size", {.offset = 54}, std::nullopt},
        {"12-byte core header",
         {.width = 40, .height = 200, .headerSize = 12},
         BitmapSize{40, 200}},
        {"core header with 8 bits", {.bits = 8, .headerSize = 12}, std::nullopt},
        {"top-down rows", {.height = -64}, std::nullopt},
        {"no width", {.width = 0}, std::nullopt},
        {"pixel rows cut short", {.dropBytes = 1}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readMonochromeBitmapSize(makeBmp(c.layout)), c.expected) << c.what;

    const QByteArray full = makeBmp({});
    // 0 bytes is empty, 13 is short of the file header, 14 is the file header alone, and 53 is one
    // byte short of both headers.
    for (int size : {0, 13, 14, 53})
        EXPECT_EQ(readMonochromeBitmapSize(full.left(size)), std::nullopt) << size;
}

TEST(BitmapReader, SizeRulesOfLogosAndPictures) {
    // A logo must be exactly 128 wide and 64 high; the rotated 64×128 form is refused.
    EXPECT_TRUE(isValidLogoSize({128, 64}));
    EXPECT_FALSE(isValidLogoSize({128, 65}));
    EXPECT_FALSE(isValidLogoSize({64, 128}));
    // Pictures may be up to 64 wide and 264 high, and 1×1 is the smallest accepted size.
    EXPECT_TRUE(isValidPictureSize({64, 264}));
    EXPECT_TRUE(isValidPictureSize({1, 1}));
    EXPECT_FALSE(isValidPictureSize({65, 10}));
    EXPECT_FALSE(isValidPictureSize({10, 265}));
}

class MediaTest : public CatalogueOpsTest {
protected:
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = environment().root() + QLatin1Char('/') + name;
        QFile file(path);
        // A failed open is recorded, but the path is still returned, so the following check fails
        // visibly.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
};

TEST_P(MediaTest, LogoChecksAndStorage) {
    const Media& media = ops().media;
    EXPECT_EQ(media.CheckLogoFile(writeFile("four.bmp", makeBmp({.bits = 4}))),
              BitmapCheck::NotMonochrome);
    EXPECT_EQ(media.CheckLogoFile(writeFile("tall.bmp", makeBmp({.height = 65}))),
              BitmapCheck::WrongSize);
    // Format and size refusals come back only as a BitmapCheck value, with no error report.
    EXPECT_TRUE(errors().reports().empty()) << "refused without a message";

    const QString missing = environment().root() + QStringLiteral("/missing.bmp");
    // A file that cannot be read is the only refusal that also reports an error naming the path.
    EXPECT_EQ(media.CheckLogoFile(missing), BitmapCheck::Unreadable);
    ASSERT_EQ(errors().reports().size(), 1u);
    EXPECT_EQ(errors().reports()[0].summary, QStringLiteral("Error"));
    EXPECT_EQ(errors().reports()[0].details,
              QStringLiteral("Error reading logotype file ") + missing);

    const QByteArray logo = makeBmp({});
    // Each stored logo gets the next ID, 1 then 2. The stored IMAGE is the file's bytes unchanged.
    EXPECT_EQ(media.AddLogotype(writeFile("logo.bmp", logo)), 1);
    EXPECT_EQ(media.AddLogotype(writeFile("logo2.bmp", logo)), 2);
    EXPECT_EQ(value(QStringLiteral("select IMAGE from LOGOTYPE where ID=2")).toByteArray(), logo);
    BitmapCheck why = BitmapCheck::Ok;
    // A width of 127 breaks the logo size rule. The optional out-parameter receives the reason,
    // and no row is added.
    EXPECT_EQ(media.AddLogotype(writeFile("bad.bmp", makeBmp({.width = 127})), &why), std::nullopt);
    EXPECT_EQ(why, BitmapCheck::WrongSize);
    EXPECT_EQ(count(QStringLiteral("LOGOTYPE")), 2);
}

TEST_P(MediaTest, PicturesTakeTheFirstFreeNumberUpTo99) {
    const Media& media = ops().media;
    const QString small = writeFile("small.bmp", makeBmp({.width = 64, .height = 264}));
    EXPECT_EQ(media.CheckPictureFile(writeFile("wide.bmp", makeBmp({.width = 65, .height = 10}))),
              BitmapCheck::WrongSize);

    EXPECT_EQ(media.AddPicture(small, QStringLiteral("Fish")), 1);
    // Moving the only picture to number 3 frees number 1, so the next picture takes 1 rather than
    // the highest number plus one.
    sql(QStringLiteral("update pictures set PICTNUMBER = 3"));
    EXPECT_EQ(media.AddPicture(small, QStringLiteral("Cake")), 1);
    EXPECT_EQ(value(QStringLiteral("select PICTNAME from pictures where PICTNUMBER=1")).toString(),
              QStringLiteral("Cake"));

    sql(QStringLiteral("delete from pictures"));
    // With numbers 1 to 99 all taken, there is no free number left, so adding fails and the table
    // stays at 99 rows.
    for (int number = 1; number <= 99; ++number)
        sql(QStringLiteral("insert into pictures (PICTNUMBER, PICTNAME, PICTDATA) values (?, 'p', "
                           "?)"),
            {number, QByteArray("x")});
    EXPECT_EQ(media.AddPicture(small, QStringLiteral("Full")), std::nullopt);
    EXPECT_EQ(count(QStringLiteral("pictures")), 99);
}

ZENDRA_ON_BOTH_ENGINES(MediaTest);

} // namespace
} // namespace zendra::test
