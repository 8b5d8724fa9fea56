// PLU status bytes: bit/text conversions, the field flags and cStatReg.
#include "catalogue/stat_reg.h"

#include "catalogue/settings.h"

namespace zendra::catalogue {
namespace {

// Tests one bit by shifting it down to position 0 and masking, so number 0 is the lowest bit; for
// byte 5 (binary 101), bit(5, 2) is true and bit(5, 1) is false.
bool bit(int byte, int number) {
    return ((byte >> number) & 1) != 0;
}

// Returns a reference into settings.PLU so that Write can update the in-memory copy of the byte it
// has just stored; STAT2B3 and any value outside the enum fall through to STAT2B3.
int& memberOf(Settings& settings, StatusByte which) {
    switch (which) {
    case StatusByte::STATB1:
        return settings.PLU.STATB1;
    case StatusByte::STATB2:
        return settings.PLU.STATB2;
    case StatusByte::STAT2B1:
        return settings.PLU.STAT2B1;
    case StatusByte::STAT2B2:
        return settings.PLU.STAT2B2;
    case StatusByte::STAT2B3:
        break;
    }
    return settings.PLU.STAT2B3;
}

// The order in which WriteDefaults writes the five bytes.
constexpr StatusByte kAllBytes[] = {StatusByte::STATB1, StatusByte::STATB2, StatusByte::STAT2B1,
                                    StatusByte::STAT2B2, StatusByte::STAT2B3};

// The one settings key under which Load and Write read and write all five bytes, each as a value
// named by statusByteName.
const QString kPluKey = QStringLiteral("PLU");

} // namespace

// Each flag is one bit of one of the three bytes: STAT2B1 bits 0 to 3 and 5, STAT2B2 bits 3 and 4,
// and STAT2B3 bit 7 are never consulted, so changing them leaves every flag as it was.
FieldFlags deriveFieldFlags(int stat2b1, int stat2b2, int stat2b3) {
    FieldFlags flags{};
    const auto set = [&flags](FieldFlag flag, bool value) {
        flags[static_cast<std::size_t>(flag)] = value;
    };
    set(FieldFlag::MainGroupCode, bit(stat2b1, 4));
    set(FieldFlag::SellDate, bit(stat2b3, 0));
    set(FieldFlag::SellTime, bit(stat2b3, 1));
    set(FieldFlag::UsedDate, bit(stat2b3, 2));
    set(FieldFlag::PackedDate, bit(stat2b3, 3));
    set(FieldFlag::PackedTime, bit(stat2b3, 4));
    set(FieldFlag::PluTare, bit(stat2b1, 6));
    set(FieldFlag::Quantity, bit(stat2b1, 7));
    set(FieldFlag::QuantitySymbol, bit(stat2b2, 0));
    set(FieldFlag::SpecMessByRef, bit(stat2b2, 1));
    set(FieldFlag::IngredientsByRef, bit(stat2b2, 2));
    set(FieldFlag::PlaceNumber, bit(stat2b3, 5));
    set(FieldFlag::CommodityName, bit(stat2b2, 5));
    set(FieldFlag::IngredientsInPlu, bit(stat2b2, 7));
    set(FieldFlag::MessagesInPlu, bit(stat2b2, 6));
    set(FieldFlag::PictureNumbers, bit(stat2b3, 6));
    return flags;
}

// Only bits 0 to 7 are taken and higher bits of the int are dropped, so 0x1FF gives eight true
// entries, and bitsToByte turns those back into 255.
StatusBits byteToBits(int byte) {
    StatusBits bits{};
    for (int i = 0; i < 8; ++i)
        bits[static_cast<std::size_t>(i)] = bit(byte, i);
    return bits;
}

// The result is always in 0..255, whatever the input bits are.
int bitsToByte(const StatusBits& bits) {
    int byte = 0;
    for (int i = 0; i < 8; ++i) {
        if (bits[static_cast<std::size_t>(i)])
            byte |= 1 << i;
    }
    return byte;
}

// Writes the most significant bit first, so 6 becomes "00000110", the form that textToByte reads
// back.
QString byteToText(int byte) {
    QString text;
    for (int i = 7; i >= 0; --i)
        text.append(bit(byte, i) ? QLatin1Char('1') : QLatin1Char('0'));
    return text;
}

// Position i (counted from 1) sets bit 8 - i. Text shorter than eight leaves the low bits zero
// ("11" gives 192), characters past the eighth are ignored, and any character other than '1'
// counts as 0, so empty text gives 0.
int textToByte(const QString& text) {
    int byte = 0;
    for (int i = 1; i <= 8 && i <= text.size(); ++i) {
        if (text.at(i - 1) == QLatin1Char('1'))
            byte |= 1 << (8 - i);
    }
    return byte;
}

// The value names under key PLU; STAT2B3 and any value outside the enum fall through to "STAT2B3".
QString statusByteName(StatusByte which) {
    switch (which) {
    case StatusByte::STATB1:
        return QStringLiteral("STATB1");
    case StatusByte::STATB2:
        return QStringLiteral("STATB2");
    case StatusByte::STAT2B1:
        return QStringLiteral("STAT2B1");
    case StatusByte::STAT2B2:
        return QStringLiteral("STAT2B2");
    case StatusByte::STAT2B3:
        break;
    }
    return QStringLiteral("STAT2B3");
}

// Each default is spelt in the same text form the dialog shows and is converted by textToByte;
// STAT2B3 and any value outside the enum fall through to the last default.
int statusByteDefault(StatusByte which) {
    switch (which) {
    case StatusByte::STATB1:
        return textToByte(QStringLiteral("01110100"));
    case StatusByte::STATB2:
        return textToByte(QStringLiteral("00000000"));
    case StatusByte::STAT2B1:
        return textToByte(QStringLiteral("10011101"));
    case StatusByte::STAT2B2:
        return textToByte(QStringLiteral("11100000"));
    case StatusByte::STAT2B3:
        break;
    }
    return textToByte(QStringLiteral("00000011"));
}

// Keeps only a reference, so the Settings object must outlive this cStatReg.
cStatReg::cStatReg(Settings& settings) : settings_(settings) {}

// With defaults set, the store is not touched at all. A missing PLU key or a value of the wrong
// type gives nullopt. Any other failed read, such as a missing value name, falls back to the
// default for that byte instead of failing.
std::optional<StatusBits> cStatReg::Load(StatusByte which, bool defaults) const {
    if (defaults)
        return byteToBits(statusByteDefault(which));
    const platform::SettingsStore& store = settings_.store();
    if (!store.keyExists(kPluKey))
        return std::nullopt;
    const platform::SettingRead<int> read = store.readInteger(kPluKey, statusByteName(which));
    if (read.status == platform::ReadStatus::WrongType)
        return std::nullopt;
    return byteToBits(read.ok() ? read.value : statusByteDefault(which));
}

bool cStatReg::Write(StatusByte which, const StatusBits& bits) {
    platform::SettingsStore store = settings_.store();
    const int byte = bitsToByte(bits);
    // The store is written first: when it refuses, the in-memory byte and the field flags keep
    // their old values, so the settings object never runs ahead of the file.
    if (!store.writeInteger(kPluKey, statusByteName(which), byte))
        return false;
    // The member is set before updateFieldFlags runs, so the flags are derived from the new byte.
    memberOf(settings_, which) = byte;
    settings_.updateFieldFlags();
    return true;
}

bool cStatReg::WriteDefaults() {
    bool ok = true;
    for (StatusByte which : kAllBytes)
        ok = Write(which, byteToBits(statusByteDefault(which))) && ok;
    return ok;
}

} // namespace zendra::catalogue
