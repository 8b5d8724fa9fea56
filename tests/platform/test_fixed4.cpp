// Fixed-point values: parsing, rounding and text forms.
#include "platform/fixed4.h"

#include <gtest/gtest.h>

using zendra::platform::Fixed4;

TEST(Fixed4, ParsesAndPrints) {
    struct Case {
        const char* text;
        std::int64_t raw;
        const char* printed;
    };
    // The raw value is the number times 10000, so "12.5" gives 125000 and "0.0001" gives 1. A
    // comma is taken as the decimal sign and surrounding spaces are dropped. Printing drops
    // trailing zeros and writes a leading 0 before ".5".
    const Case cases[] = {{"12.5", 125000, "12.5"},   {"-3,25", -32500, "-3.25"},
                          {"7", 70000, "7"},          {"0.0001", 1, "0.0001"},
                          {" 24.99 ", 249900, "24.99"}, {".5", 5000, "0.5"}};
    for (const Case& c : cases) {
        const auto value = Fixed4::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(value->raw(), c.raw) << c.text;
        EXPECT_EQ(value->toString(), QString::fromLatin1(c.printed)) << c.text;
    }
}

TEST(Fixed4, RefusesMalformedText) {
    // Each of these is refused: empty text, letters, a fifth decimal place, two separators, an
    // exponent, a doubled sign and a separator with no digits.
    for (const char* text : {"", "abc", "1.23456", "1..2", "1e5", "--1", "."})
        EXPECT_FALSE(Fixed4::parse(QString::fromLatin1(text)).has_value()) << text;
}

TEST(Fixed4, ScalesBothWays) {
    EXPECT_EQ(Fixed4::fromScaled(1250, 3), *Fixed4::parse(QStringLiteral("1.25")));
    // 123456 at six places is 12.3456, which is 1234.56 steps of 0.0001; the expected raw 1235
    // shows the extra digits are rounded, not cut off.
    EXPECT_EQ(Fixed4::fromScaled(123456, 6), Fixed4::fromRaw(1235));
    EXPECT_EQ(Fixed4::parse(QStringLiteral("12.5"))->scaled(2), 1250);
    // Raw −15 is −0.0015, which is −1.5 thousandths at three places; the expected result is −2.
    EXPECT_EQ(Fixed4::fromRaw(-15).scaled(3), -2);
    // 24.99 has no exact double, so the expected 249900 checks that the conversion lands on the
    // nearest step.
    EXPECT_EQ(Fixed4::fromDouble(24.99).raw(), 249900);
}
