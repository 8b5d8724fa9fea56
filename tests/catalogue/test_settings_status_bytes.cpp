// PLU status bytes: text and bit forms, the sixteen field flags and cStatReg's
// load and write operations.
#include "catalogue/settings.h"
#include "catalogue/stat_reg.h"
#include "support/environment.h"

#include <gtest/gtest.h>

namespace zendra::catalogue {
namespace {

// Each case is checked three ways: text to byte, byte to text, and byte through bits back to byte.
// The first character is the highest bit, so "01110100" is 64+32+16+4 = 116.
TEST(StatusByteText, TextAndByteForms) {
    struct Case {
        const char* text;
        int byte;
    };
    for (const Case& c : {Case{"01110100", 116},
                          {"00000000", 0},
                          {"10011101", 157},
                          {"11100000", 224},
                          {"00000011", 3},
                          {"11111111", 255}}) {
        EXPECT_EQ(textToByte(QString::fromLatin1(c.text)), c.byte) << c.text;
        EXPECT_EQ(byteToText(c.byte), QString::fromLatin1(c.text)) << c.byte;
        EXPECT_EQ(bitsToByte(byteToBits(c.byte)), c.byte) << c.byte;
    }
    // Only "1" sets a bit; a short text sets the high bits it has.
    EXPECT_EQ(textToByte(QStringLiteral("1x1?0000")), 0xA0);
    // "11" fills only bits 7 and 6, giving 128+64 = 192 = 0xC0.
    EXPECT_EQ(textToByte(QStringLiteral("11")), 0xC0);
    EXPECT_EQ(textToByte(QStringLiteral("000000011")), 1); // ninth character ignored
    // Bits are indexed from the low end: 0x05 is 101 in binary, which sets bits[0] and bits[2].
    const StatusBits bits = byteToBits(0x05);
    EXPECT_TRUE(bits[0]);
    EXPECT_FALSE(bits[1]);
    EXPECT_TRUE(bits[2]);
    EXPECT_FALSE(bits[7]);
}

// deriveFieldFlags takes STAT2B1, STAT2B2 and STAT2B3 in that order and maps single bits of them
// to flags.
TEST(FieldFlags, DerivedFromStatusTwo) {
    const auto on = [](const FieldFlags& flags, FieldFlag flag) {
        return flags[static_cast<std::size_t>(flag)];
    };
    // STAT2B3 = 3: sell date and sell time only.
    const FieldFlags sell = deriveFieldFlags(0, 0, 3);
    EXPECT_TRUE(on(sell, FieldFlag::SellDate));
    EXPECT_TRUE(on(sell, FieldFlag::SellTime));
    for (FieldFlag off : {FieldFlag::UsedDate, FieldFlag::PackedDate, FieldFlag::PackedTime,
                          FieldFlag::PlaceNumber, FieldFlag::PictureNumbers})
        EXPECT_FALSE(on(sell, off)) << static_cast<int>(off);

    // Each flag follows exactly one bit.
    struct Case {
        int byte; // 1..3: STAT2B1..STAT2B3
        int bit;
        FieldFlag flag;
    };
    const Case cases[] = {
        {1, 4, FieldFlag::MainGroupCode},    {3, 0, FieldFlag::SellDate},
        {3, 1, FieldFlag::SellTime},         {3, 2, FieldFlag::UsedDate},
        {3, 3, FieldFlag::PackedDate},       {3, 4, FieldFlag::PackedTime},
        {1, 6, FieldFlag::PluTare},          {1, 7, FieldFlag::Quantity},
        {2, 0, FieldFlag::QuantitySymbol},   {2, 1, FieldFlag::SpecMessByRef},
        {2, 2, FieldFlag::IngredientsByRef}, {3, 5, FieldFlag::PlaceNumber},
        {2, 5, FieldFlag::CommodityName},    {2, 7, FieldFlag::IngredientsInPlu},
        {2, 6, FieldFlag::MessagesInPlu},    {3, 6, FieldFlag::PictureNumbers},
    };
    for (const Case& c : cases) {
        int bytes[3] = {0, 0, 0};
        // Sets just one bit in the chosen byte. For example, {2, 7} gives bytes = {0, 128, 0}, so
        // IngredientsInPlu must be the only flag on.
        bytes[c.byte - 1] = 1 << c.bit;
        const FieldFlags flags = deriveFieldFlags(bytes[0], bytes[1], bytes[2]);
        // Every flag index is checked, so a bit that also switched on a second flag fails here.
        for (std::size_t i = 0; i < kFieldFlagCount; ++i)
            EXPECT_EQ(flags[i], i == static_cast<std::size_t>(c.flag))
                << "byte " << c.byte << " bit " << c.bit << " flag " << i;
    }
}

class StatRegTest : public ::testing::Test {
protected:
    test::TestEnvironment environment;
    platform::SettingsStore store;
    // Members are built in declaration order, so store exists before settings takes a reference to
    // it, and the environment exists before both.
    Settings settings{store};
};

TEST_F(StatRegTest, DefaultsAndFlagsAfterFirstStart) {
    ASSERT_TRUE(settings.load());
    cStatReg statReg(settings);
    for (StatusByte which : {StatusByte::STATB1, StatusByte::STATB2, StatusByte::STAT2B1,
                             StatusByte::STAT2B2, StatusByte::STAT2B3}) {
        // With false, Load reads the stored value rather than the default. After the first load,
        // each stored value must equal its default.
        const auto bits = statReg.Load(which, false);
        ASSERT_TRUE(bits);
        EXPECT_EQ(bitsToByte(*bits), statusByteDefault(which))
            << statusByteName(which).toStdString();
    }
    // 157/224/3: main group code, tare, quantity, messages and ingredients in the
    // PLU, names, sell date and time.
    EXPECT_TRUE(settings.fieldFlag(FieldFlag::MainGroupCode));
    // 157 is 10011101, so in STAT2B1 bits 4 and 7 (MainGroupCode, Quantity) are set and bit 6
    // (PluTare) is clear.
    EXPECT_TRUE(settings.fieldFlag(FieldFlag::Quantity));
    // 224 is 11100000, so STAT2B2 bits 5 to 7 give CommodityName, MessagesInPlu and
    // IngredientsInPlu, while bit 2 (IngredientsByRef) stays off.
    EXPECT_TRUE(settings.fieldFlag(FieldFlag::IngredientsInPlu));
    EXPECT_TRUE(settings.fieldFlag(FieldFlag::CommodityName));
    // 3 sets only bits 0 and 1 of STAT2B3, so sell time is on and used date (bit 2) is off.
    EXPECT_TRUE(settings.fieldFlag(FieldFlag::SellTime));
    EXPECT_FALSE(settings.fieldFlag(FieldFlag::PluTare));
    EXPECT_FALSE(settings.fieldFlag(FieldFlag::IngredientsByRef));
    EXPECT_FALSE(settings.fieldFlag(FieldFlag::UsedDate));
}

TEST_F(StatRegTest, WritingAByteUpdatesFileMemoryAndFlags) {
    ASSERT_TRUE(settings.load());
    cStatReg statReg(settings);
    // 0x44 sets only STAT2B3 bits 2 and 6. Write must update the in-memory PLU value, the derived
    // flags and the stored key together, and SellDate (bit 0) goes off.
    ASSERT_TRUE(statReg.Write(StatusByte::STAT2B3, byteToBits(0x44))); // used date, pictures
    EXPECT_EQ(settings.PLU.STAT2B3, 0x44);
    EXPECT_TRUE(settings.fieldFlag(FieldFlag::UsedDate));
    EXPECT_TRUE(settings.fieldFlag(FieldFlag::PictureNumbers));
    EXPECT_FALSE(settings.fieldFlag(FieldFlag::SellDate));
    EXPECT_EQ(store.readInteger(QStringLiteral("PLU"), QStringLiteral("STAT2B3")).value, 0x44);

    // Asking for defaults does not touch the file; writing them does.
    EXPECT_EQ(bitsToByte(*statReg.Load(StatusByte::STAT2B3, true)), 3);
    EXPECT_EQ(bitsToByte(*statReg.Load(StatusByte::STAT2B3, false)), 0x44);
    ASSERT_TRUE(statReg.WriteDefaults());
    EXPECT_EQ(bitsToByte(*statReg.Load(StatusByte::STAT2B3, false)), 3);
    EXPECT_TRUE(settings.fieldFlag(FieldFlag::SellDate));

    // A re-read of the PLU key derives the flags again.
    store.writeInteger(QStringLiteral("PLU"), QStringLiteral("STAT2B2"), 0);
    ASSERT_TRUE(settings.ReadObjectSettings());
    EXPECT_FALSE(settings.fieldFlag(FieldFlag::IngredientsInPlu));
}

TEST_F(StatRegTest, LoadFailsWithoutThePluKeyOrWithAWrongValue) {
    // settings.load() is never called here, so the store has no PLU key yet and only the request
    // for the default succeeds.
    cStatReg statReg(settings);
    EXPECT_FALSE(statReg.Load(StatusByte::STATB1, false));
    EXPECT_TRUE(statReg.Load(StatusByte::STATB1, true));
    // A non-numeric value makes the load fail instead of falling back to the default.
    store.writeString(QStringLiteral("PLU"), QStringLiteral("STATB1"), QStringLiteral("lots"));
    EXPECT_FALSE(statReg.Load(StatusByte::STATB1, false));
    // A missing byte in an existing key loads its default.
    EXPECT_EQ(bitsToByte(*statReg.Load(StatusByte::STATB2, false)), 0);
    // The key exists only because of the STATB1 write above, so the bytes it lacks come back as
    // their defaults, 0 for STATB2 and 224 here.
    EXPECT_EQ(bitsToByte(*statReg.Load(StatusByte::STAT2B2, false)), 224);
}

} // namespace
} // namespace zendra::catalogue
