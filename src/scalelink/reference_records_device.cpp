// Password, operator, keyboard and clock records.
#include "scalelink/reference_records_device.h"

#include "scalelink/plu_record.h"
#include "scalelink/record_text.h"

#include <algorithm>

namespace zendra::scalelink {
namespace {

// Device type whose clock record carries an extra fixed pair of bytes after its prefix.
constexpr int kSm100 = 10;
// On models with functions, key values above this base are function codes: the code is the value
// minus the base, so 10000075 gives 75.
constexpr int kFunctionBase = 10000000;
// Every key record ends with a label of this many bytes, zero-filled or space-filled depending on
// the device type.
constexpr int kKeyLabelBytes = 32;

// Keyboard layout of one device type; keyCount 0 means the type has no layout, and keyboardRecords
// then returns an empty list.
struct KeyModel {
    int keyCount = 0;
    bool functions = false;
    int operatorKey = 0; // key that becomes function 75 when the layout has one
};

// Types 2, 8 and 9 put the operator key on their last key; types whose functions flag is false
// never read key values as function codes.
KeyModel keyModel(int deviceType) {
    switch (deviceType) {
    case 0:
    case 6:
    case 14:
        return {56, true, 0};
    case 1:
    case 10:
    case 11:
        return {32, true, 0};
    case 13:
        return {72, true, 0};
    case 2:
        return {100, false, 100};
    case 8:
        return {120, false, 120};
    case 9:
        return {96, false, 96};
    case 5:
        return {86, false, 0};
    default:
        return {};
    }
}

// Key numbers for device type 11, indexed by k - 1; its 32 entries match that type's 32 keys, so k
// stays within the array.
constexpr std::array<int, 32> kSm100KbKeys{13, 14, 15, 16, 17, 18, 9,  10, 26, 27, 28,
                                           29, 11, 12, 19, 20, 38, 39, 21, 22, 23, 24,
                                           25, 26, 31, 32, 33, 34, 35, 36, 37, 40};

// Maps key position k to the number written in the record's key. Type 9 skips twelve numbers after
// key 48, so 49 becomes 61 and 96 becomes 108. Type 5 sends keys 37 to 61 as 51 to 75 and keys 62
// to 86 as 195 to 219.
int keyNumber(int deviceType, int k) {
    switch (deviceType) {
    case 9:
        return k > 48 ? k + 12 : k;
    case 11:
        return kSm100KbKeys[static_cast<std::size_t>(k - 1)];
    case 5:
        if (k <= 36)
            return k;
        return k <= 61 ? 51 + (k - 37) : 195 + (k - 62);
    default:
        return k;
    }
}

} // namespace

// Thirty bytes: the 6-byte head (key 1) plus eight 3-byte BCD6 passwords. One password outside
// 0..999999 rejects the whole record.
std::optional<QByteArray> passwordsRecord(const std::array<int, 8>& passwords) {
    RecordText out(30);
    out.appendHead(1, 30);
    for (int password : passwords) {
        if (password < 0 || password > 999999)
            return std::nullopt;
        out.appendBCD6(password);
    }
    return out.take();
}

std::optional<QByteArray> operatorRecord(const ScaleOperatorRow& row,
                                         const ScaleTextEncoder& encoder) {
    // The id fills four BCD digits of the key, so it must be 0..9999.
    if (row.id < 0 || row.id > 9999)
        return std::nullopt;
    // A blank password is sent as 0; otherwise it must parse as an integer that fits the BCD8
    // field.
    std::int64_t password = 0;
    if (!row.password.trimmed().isEmpty()) {
        bool ok = false;
        password = row.password.trimmed().toLongLong(&ok);
        if (!ok || password < 0 || password > 99999999)
            return std::nullopt;
    }
    // The PLU range is put in order and clamped to 1..999999, so start 500 and end 20 give 20 to
    // 500.
    const std::int64_t first = std::max<std::int64_t>(1, std::min(row.startPlu, row.endPlu));
    const std::int64_t last = std::min<std::int64_t>(999999, std::max(row.startPlu, row.endPlu));
    RecordText out(42);
    // The key digits are 0015 followed by the four-digit id; 42 bytes = 6 head + 16 name + 2 + 4 +
    // 4 + 2 + 4 + 4.
    out.appendBCD4(15).appendBCD4(row.id).appendU16(42);
    out.appendTextFixed(encoder.operatorText(row.name), 16, ' ');
    out.appendU8(0).appendU8(6).appendBCD8(0).appendBCD8(password);
    out.appendU8(0).appendU8(0).appendBCD8(first).appendBCD8(last);
    return out.take();
}

std::optional<std::vector<QByteArray>> keyboardRecords(int deviceType, const KeyboardRow& row,
                                                       bool groupToDvc,
                                                       const PluNameLookup& pluName,
                                                       const ScaleTextEncoder& encoder) {
    const KeyModel model = keyModel(deviceType);
    // Device type 5 writes its key number and PLU numbers as hexadecimal digits and labels PLU
    // keys with product names; every other type uses decimal digits and a zero-filled label.
    const bool hexDigits = deviceType == 5;
    std::vector<QByteArray> records;
    records.reserve(static_cast<std::size_t>(model.keyCount));
    for (int k = 1; k <= model.keyCount; ++k) {
        // keys is indexed from 1, so k reads Key<k> directly; no model's keyCount exceeds 120.
        const std::int64_t value = row.keys[static_cast<std::size_t>(k)];
        RecordText out(44);
        const int number = keyNumber(deviceType, k);
        if (hexDigits)
            out.appendHexNumber(static_cast<std::uint32_t>(number), 8);
        else
            out.appendBCD8(number);
        // 44 bytes: 6 head, a zero byte, 3 bytes of function or PLU, a flag byte, a zero byte and
        // the 32-byte label.
        out.appendU16(44);

        // Fixed function keys are written with the function number's own digits.
        const char* fixedFunction = nullptr;
        // The last assignment wins; type 5 has no operator key, so its fixed keys 11 and 12 never
        // clash with it.
        if (model.operatorKey == k && row.operKey)
            fixedFunction = "000075";
        if (hexDigits && k == 11)
            fixedFunction = "000015";
        if (hexDigits && k == 12)
            fixedFunction = "000016";

        bool function = fixedFunction != nullptr;
        std::int64_t plu = 0;
        if (fixedFunction) {
            out.appendU8(0).appendHex(fixedFunction);
        } else if (model.functions && value > kFunctionBase) {
            const std::int64_t code = value - kFunctionBase;
            if (code > 0xFFFFFF)
                return std::nullopt;
            function = true;
            out.appendU8(0).appendHexNumber(static_cast<std::uint32_t>(code), 6);
        } else {
            plu = value;
            // The result of scalePluNumber must fit six digits; one key that fails stops the whole
            // layout.
            const std::int64_t sent = scalePluNumber(value, groupToDvc);
            if (sent < 0 || sent > 999999)
                return std::nullopt;
            out.appendU8(0);
            if (hexDigits)
                out.appendHexNumber(static_cast<std::uint32_t>(sent), 6);
            else
                out.appendBCD6(sent);
        }
        // The flag byte is 1 for function keys, whether fixed or coded.
        out.appendU8(function ? 1 : 0).appendU8(0);

        if (!hexDigits) {
            out.appendTextFixed({}, kKeyLabelBytes, '\0');
        } else {
            std::optional<QString> name;
            // Function keys and an empty lookup leave the label all spaces; a PLU key without a
            // product also gets spaces.
            if (!function && pluName)
                name = pluName(plu);
            out.appendTextFixed(name ? encoder.cp866Text(*name) : QByteArray(), kKeyLabelBytes,
                                ' ');
        }
        records.push_back(out.take());
    }
    return records;
}

// Twelve bytes, or fourteen on kSm100. A fixed prefix is copied as given, then day, month and
// two-digit year, two zero bytes, hour and minute, each as two decimal digits. No key or length
// field is written.
QByteArray clockRecord(const QDateTime& now, int deviceType) {
    const QDate date = now.date();
    const QTime time = now.time();
    RecordText out(14);
    out.appendHex("000000FF00");
    if (deviceType == kSm100)
        out.appendHex("0E00");
    out.appendBCD2(date.day()).appendBCD2(date.month()).appendBCD2(date.year() % 100);
    out.appendHex("0000").appendBCD2(time.hour()).appendBCD2(time.minute());
    return out.take();
}

} // namespace zendra::scalelink
