// The shared name layout of packer and labeller labels and the price text:
// the threshold table, the one-line, split and no-space layouts, the second
// line's font or clipping, and the price in minor units.
#include "channels/name_layout.h"
#include "channels/price_text.h"

#include <gtest/gtest.h>

using namespace zendra;
using channels::NameThresholds;

namespace {

// A string of `count` copies of `letter`.
QString letters(char letter, int count) {
    return QString(count, QLatin1Char(letter));
}

} // namespace

TEST(NameThresholds, FollowLabelAndHeadWidth) {
    struct Case {
        int label, head;
        NameThresholds expected;
    };
    const Case cases[] = {
        {37, 75, {9, 13, 17, 26}},  {37, 60, {11, 17, 22, 33}}, {40, 75, {10, 14, 19, 28}},
        {40, 60, {12, 18, 24, 36}}, {43, 75, {11, 16, 21, 31}}, {43, 60, {13, 19, 26, 38}},
        {58, 75, {14, 21, 27, 41}}, {58, 60, {18, 26, 35, 52}}, {75, 75, {17, 27, 36, 53}},
        {75, 60, {18, 26, 35, 52}}, {58, 0, {18, 26, 35, 52}}, // unknown head: not 75
        {50, 75, {14, 21, 27, 41}},                            // unknown label width: as 58
    };
    // The four fields are compared separately, so a failure names both the threshold and the
    // label/head pair. Note that 75/60 gives the same values as 58/60.
    for (const Case& c : cases) {
        const NameThresholds t = channels::nameThresholds(c.label, c.head);
        EXPECT_EQ(t.oneLineLarge, c.expected.oneLineLarge) << c.label << "/" << c.head;
        EXPECT_EQ(t.oneLineMedium, c.expected.oneLineMedium) << c.label << "/" << c.head;
        EXPECT_EQ(t.secondSmall, c.expected.secondSmall) << c.label << "/" << c.head;
        EXPECT_EQ(t.secondSmallest, c.expected.secondSmallest) << c.label << "/" << c.head;
    }
}

TEST(NameLayout, LaysOutByLengthAndSpaces) {
    struct Case {
        const char* what;
        QString name;
        bool clip;
        QString line1;
        int font1;
        QString line2;
        int font2;
    };
    const QString ten1 = letters('a', 10), ten2 = letters('b', 10), eight = letters('c', 8);
    const QString forty = letters('x', 40);
    const Case cases[] = {
        {"17 characters", letters('a', 17), false, letters('a', 17), 22, {}, 0},
        {"A characters", letters('a', 18), false, letters('a', 18), 19, {}, 0},
        {"20 characters", letters('a', 20), false, letters('a', 20), 19, {}, 0},
        {"B-1 characters", letters('a', 25), false, letters('a', 25), 19, {}, 0},
        // Both spaces lie before B = 26; the split is on the one taken before the last.
        {"two spaces", ten1 + " " + ten2 + " " + eight, false, ten1, 19, ten2 + " " + eight, 19},
        {"four spaces before B", "aaaa bbbb cccc dddd " + letters('e', 10), false, "aaaa bbbb cccc",
         19, "dddd " + letters('e', 10), 19},
        // Taking stops at the first space at or past B (27); the split is on the one before.
        {"space at B", letters('a', 10) + " " + letters('b', 15) + " cc dd", false,
         letters('a', 10), 19, letters('b', 15) + " cc dd", 19},
        {"space past B", letters('a', 27) + " bbbbb", false, letters('a', 27), 19, "bbbbb", 19},
        {"no spaces", forty, false, forty.left(24), 19, forty.mid(24), 19},
        {"trailing space only", letters('a', 29) + " ", false, letters('a', 24), 19,
         letters('a', 5) + " ", 19},
        {"second line small", "abc " + letters('x', 30), false, "abc", 19, letters('x', 30), 17},
        {"second line smallest", "abc " + letters('x', 40), false, "abc", 19, letters('x', 40), 13},
        {"second line cut to D-1", "abc " + letters('x', 60), false, "abc", 19, letters('x', 51),
         13},
        {"clipped to B-1", "abc " + letters('x', 40), true, "abc", 19, letters('x', 25), 19},
    };
    // With label 58 and head 60 the thresholds are A=18, B=26, C=35 and D=52, the letters the case
    // names use. A name shorter than A takes font 22, and up to B-1 it stays one line at 19;
    // longer names split. A second line under B keeps font 19 and under C takes 17. Longer ones
    // take 13 and are cut to D-1 = 51 characters, or to B-1 = 25 at font 19 when clipping.
    const NameThresholds t = channels::nameThresholds(58, 60);
    for (const Case& c : cases) {
        const channels::NameLines lines = channels::layoutName(c.name, t, c.clip);
        EXPECT_EQ(lines.line1, c.line1) << c.what;
        EXPECT_EQ(lines.font1, c.font1) << c.what;
        EXPECT_EQ(lines.line2, c.line2) << c.what;
        EXPECT_EQ(lines.font2, c.font2) << c.what;
    }
}

TEST(NameLayout, JoinsNameLines) {
    // The parts are concatenated as given, including the trailing space of the first.
    EXPECT_EQ(channels::joinedName({"Cheese ", "Gouda", "", ""}), QStringLiteral("Cheese Gouda"));
    // Four empty parts give ten dashes instead of an empty name.
    EXPECT_EQ(channels::joinedName({"", "", "", ""}), QStringLiteral("----------"));
    const QString joined =
        channels::joinedName({letters('a', 60), letters('b', 60), letters('c', 10), ""});
    // The joined name is cut to 100 characters: 60 + 60 + 10 letters keep 60 a's and 40 b's.
    EXPECT_EQ(joined, letters('a', 60) + letters('b', 40));
}

TEST(PriceText, WritesMinorUnitsPaddedToFiveDigits) {
    struct Case {
        const char* price;
        const char* text;
    };
    // The price is scaled to two decimals and padded to at least five digits. Longer values are
    // kept whole, as 123456 and 10000000 show, and a negative price gives 00000.
    const Case cases[] = {
        {"12.5", "01250"},
        {"0", "00000"},
        {"1234.56", "123456"},
        {"0.05", "00005"},
        {"7", "00700"},
        {"100000", "10000000"},
        {"1.125", "00113"}, // a third decimal is
                            // rounded, not run into the
                            // cents
        {"-2", "00000"},
    };
    for (const Case& c : cases) {
        const auto price = platform::Fixed4::parse(QString::fromLatin1(c.price));
        // A case that fails to parse stops the test rather than comparing an empty price.
        ASSERT_TRUE(price) << c.price;
        EXPECT_EQ(channels::priceText(*price), QString::fromLatin1(c.text)) << c.price;
    }
}
