// PLU record builder.
#include "scalelink/plu_record.h"

#include "scalelink/line_list.h"
#include "scalelink/plu_name_layout.h"
#include "scalelink/record_text.h"

#include <algorithm>
#include <cmath>

namespace zendra::scalelink {
namespace {

constexpr int kSm700 = 6;
constexpr int kSm100 = 10;
constexpr int kSm500Extended = 14;
// Counted into every record's length whatever the status bits say; optional fields, the extension
// and line lists add to it.
constexpr int kBaseLength = 25;
constexpr int kBarcodeDigits = 14;
constexpr int kMultiBarcodeText = 48;

bool bit(int byte, int mask) {
    return (byte & mask) != 0;
}

int withBit(int byte, int mask, bool on) {
    return on ? (byte | mask) : (byte & ~mask);
}

// Bytes the status bits announce, before any line list or extension block.
int statusLength(const PluStatusBytes& b, int deviceType) {
    // Only the three stat2B bytes are read, so the bits buildPluRecordInto changes in statB1 and
    // statB2 never alter the length. Each entry's count matches what buildPluRecordInto appends
    // for that bit, e.g. stat2B3 0x40 announces the 10 bytes of picture numbers.
    int length = kBaseLength;
    struct Announced {
        int byte;
        int mask;
        int bytes;
    };
    const Announced announced[] = {
        {b.stat2B1, 0x80, 2}, {b.stat2B1, 0x40, 2},  {b.stat2B1, 0x20, 4},  {b.stat2B1, 0x10, 2},
        {b.stat2B1, 0x02, 1}, {b.stat2B2, 0x10, 80}, {b.stat2B2, 0x04, 1},  {b.stat2B2, 0x02, 1},
        {b.stat2B2, 0x01, 1}, {b.stat2B3, 0x80, 2},  {b.stat2B3, 0x40, 10}, {b.stat2B3, 0x20, 1},
        {b.stat2B3, 0x10, 2}, {b.stat2B3, 0x08, 2},  {b.stat2B3, 0x04, 2},  {b.stat2B3, 0x02, 2},
        {b.stat2B3, 0x01, 2},
    };
    for (const Announced& a : announced)
        if (bit(a.byte, a.mask))
            length += a.bytes;
    if (deviceType == kSm700)
        length += 10;
    return length;
}

QByteArray barcodeDigits(const PluRow& row, bool longBarCode) {
    // Example: eanData "2000123", goodsType 0, short code: padded to "200012300000", then "01"
    // makes 14 digits. A 14-digit eanData loses the whole suffix to the truncation below; a
    // 13-digit one keeps the suffix's first digit.
    QByteArray digits = row.eanData.toLatin1().left(kBarcodeDigits);
    if (digits.size() < 12)
        digits.append(QByteArray(12 - digits.size(), '0'));
    const char* suffix = "";
    // Long codes use 81 or 82 for any goods type; short codes get no suffix for goods types above
    // 3, and the zero padding below fills those two digits.
    if (longBarCode)
        suffix = row.goodsType == 0 ? "81" : "82";
    else if (row.goodsType == 0)
        suffix = "01";
    else if (row.goodsType == 1)
        suffix = "02";
    else if (row.goodsType == 2 || row.goodsType == 3)
        suffix = "00";
    digits.append(suffix);
    // Always exactly seven bytes: a shorter field would shift the rest of the record.
    digits.truncate(kBarcodeDigits);
    if (digits.size() < kBarcodeDigits)
        digits.append(QByteArray(kBarcodeDigits - digits.size(), '0'));
    return digits;
}

int glazeQuantity(int glaze) {
    if (glaze == 0)
        return 1;
    // glaze / 100 is the percentage: 1500 gives 15.0 and a quantity of (100 - 15) * 100 = 8500. A
    // glaze of 0 gives 1; a negative glaze or one of 10000 or more gives 0.
    const double percent = glaze / 100.0;
    if (glaze < 0 || percent >= 100.0)
        return 0;
    return static_cast<int>(std::llround((100.0 - percent) * 100.0));
}

int quantitySymbol(const QString& text) {
    bool ok = false;
    // Surrounding blanks are ignored; anything that is not a whole number from 0 to 99, such as
    // "abc" or "150", becomes 0.
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 99 ? value : 0;
}

// Maps the stored types 2, 3 and 4 to 0, 1 and 2; any other type yields 0, the same as 2.
int multiBarcodeType(int type) {
    switch (type) {
    case 2:
        return 0;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

bool hasText(const QString& text) {
    return !text.trimmed().isEmpty();
}

// Only text that is not all blanks counts, so a barcode field of spaces does not by itself make an
// extension.
bool hasExtension(const std::optional<Plu2Row>& plu2) {
    return plu2 && (hasText(plu2->multi1Data) || hasText(plu2->multi2Data) ||
                    hasText(plu2->itogMulti1Data) || hasText(plu2->itogMulti2Data) ||
                    plu2->percentTare != 0.0);
}

// Appends the extension block and returns its size in bytes.
int appendExtension(RecordText& out, const Plu2Row& plu2, int deviceType) {
    const std::array<std::pair<const QString*, int>, 4> barcodes{{
        {&plu2.multi1Data, plu2.multi1Type},
        {&plu2.multi2Data, plu2.multi2Type},
        {&plu2.itogMulti1Data, plu2.itogMulti1Type},
        {&plu2.itogMulti2Data, plu2.itogMulti2Type},
    }};
    int flags = 0;
    // Barcode i sets bit i+1, so flags use 0x02 to 0x10 and bit 0 stays clear; the same bits
    // choose which barcodes are written below.
    for (int i = 0; i < 4; ++i)
        if (hasText(*barcodes[i].first))
            flags |= 1 << (i + 1);
    const bool percentTare = plu2.percentTare != 0.0;
    out.appendHex("0000000000");
    out.appendU8(percentTare ? 0x10 : 0x00);
    out.appendU8(static_cast<std::uint32_t>(flags));
    out.appendHex("0000000000");
    int size = 12;
    if (percentTare) {
        // Written in hundredths: a tare of 12.5 gives 1250, clamped to 0..9999.
        const auto value = std::llround(plu2.percentTare * 100.0);
        out.appendBCD4(std::clamp<std::int64_t>(value, 0, 9999));
        size += 2;
    }
    for (int i = 0; i < 4; ++i) {
        if (!(flags & (1 << (i + 1))))
            continue;
        out.appendU8(0x86);
        out.appendTextFixed(barcodes[i].first->toLatin1(), kMultiBarcodeText, '\0');
        out.appendU8(0);
        out.appendBCD2(multiBarcodeType(barcodes[i].second));
        // One marker byte, the 48-byte text field, a zero byte and the one-byte type.
        size += 51;
    }
    if (deviceType == kSm500Extended) {
        out.appendBCD2(0);
        size += 1;
    }
    return size;
}

QString fieldError(const char* field, std::int64_t value) {
    return QStringLiteral("PLU field %1 value %2 does not fit its record field")
        .arg(QLatin1String(field))
        .arg(value);
}

} // namespace

// Replaces the whole stat2B3 byte for this type, so whatever was stored in it is ignored.
PluStatusBytes deviceStatusBytes(const PluStatusBytes& stored, int deviceType) {
    PluStatusBytes bytes = stored;
    if (deviceType == kSm700)
        bytes.stat2B3 = 0x5B;
    return bytes;
}

std::int64_t scalePluNumber(std::int64_t pluNumber, bool groupToDvc) {
    // Six-digit numbers drop their leading digit: 123456 becomes 23456; all others pass unchanged.
    if (groupToDvc && pluNumber >= 100000 && pluNumber <= 999999)
        return pluNumber % 100000;
    return pluNumber;
}

bool isPluSkipped(const PluRow& row, const PluRecordSettings& settings) {
    // A number that maps to 0, such as 100000 with grouping on, is never sent.
    if (scalePluNumber(row.pluNumber, settings.groupToDvc) == 0)
        return true;
    if (row.plu2 && row.plu2->blockLoad)
        return true;
    if (row.plu2 && settings.confirmNewPlu && !row.plu2->approved)
        return true;
    // The price is compared in cents, so 0.004 counts as zero.
    return settings.dontUploadZeroPrice && std::llround(row.unitPrice * 100.0) == 0;
}

int remainingHoursAfterDays(int hours) {
    if (hours < 0)
        return 0;
    // The quotient is rounded to four decimals before flooring. Example: 50 hours give 2 days and
    // a remainder of 2; 47 hours give 1 day and 23.
    const int days = static_cast<int>(std::floor(std::round(hours / 24.0 * 10000.0) / 10000.0));
    // A day count above 65535 gives 0 instead of a remainder.
    if (days > 65535)
        return 0;
    return hours - 24 * days;
}

PluRecordResult buildPluRecord(const PluRow& row, const PluRecordSettings& settings,
                               const PluStatusBytes& deviceBytes, const ScaleTextEncoder& encoder) {
    RecordText out(256);
    QString error = buildPluRecordInto(out, row, settings, deviceBytes, encoder);
    if (!error.isEmpty())
        return {{}, std::move(error)};
    return {out.take(), {}};
}

QString buildPluRecordInto(RecordText& out, const PluRow& row, const PluRecordSettings& settings,
                           const PluStatusBytes& deviceBytes, const ScaleTextEncoder& encoder) {
    // The text is cleared first so one RecordText can serve record after record; on an error it is
    // left part-built.
    out.clear();
    const int type = encoder.deviceType();
    // The stored bytes are copied, then three bits are set or cleared from the row, overriding
    // what was stored.
    PluStatusBytes b = deviceBytes;
    b.statB1 = withBit(b.statB1, 0x01, row.goodsType == 1);
    b.statB2 = withBit(b.statB2, 0x02, row.priceBase == 1);
    b.statB1 = withBit(b.statB1, 0x20, row.sellDate == 0);
    // Reads deviceBytes, before the extension bit is set below; the extension's bytes are counted
    // from appendExtension's return instead.
    int length = statusLength(deviceBytes, type);
    const bool extension = hasExtension(row.plu2);
    if (extension)
        b.stat2B3 |= 0x80;

    auto inRange = [](std::int64_t v, std::int64_t max) { return v >= 0 && v <= max; };
    // In cents: 12.34 becomes 1234; the largest accepted price is 999999.99.
    const std::int64_t price = std::llround(row.unitPrice * 100.0);
    if (!inRange(price, 99999999))
        return fieldError("UNITPRICE", price);
    if (!inRange(row.l1Format, 255))
        return fieldError("L1Format", row.l1Format);
    if (!inRange(row.barType, 255))
        return fieldError("BAR_TYPE", row.barType);

    // Each append must follow the order the status bits announce: an extra or missing field shifts
    // every field after it, while the length still counts the announced bytes.
    out.appendBCD8(scalePluNumber(row.pluNumber, settings.groupToDvc));
    out.appendU16(0); // patched below
    out.appendU8(static_cast<std::uint32_t>(b.statB1) & 0xFF);
    out.appendU8(static_cast<std::uint32_t>(b.statB2) & 0xFF);
    out.appendU8(static_cast<std::uint32_t>(b.stat2B1) & 0xFF);
    out.appendU8(static_cast<std::uint32_t>(b.stat2B2) & 0xFF);
    out.appendU8(static_cast<std::uint32_t>(b.stat2B3) & 0xFF);
    out.appendBCD8(price);
    out.appendU8(static_cast<std::uint32_t>(row.l1Format));
    out.appendU8(static_cast<std::uint32_t>(row.barType));
    out.appendHex(barcodeDigits(row, settings.longBarCode));

    struct Optional4 {
        int byte;
        int mask;
        const char* field;
        std::int64_t value;
    };
    // The sell-by in days when sellDate is set (on kSm100 devices turned into hours: 3 days become
    // 72), otherwise sellTime.
    const std::int64_t sellBy =
        row.sellDate != 0 ? (type == kSm100 ? std::int64_t{row.sellDate} * 24 : row.sellDate)
                          : row.sellTime;
    if (bit(b.stat2B1, 0x10))
        out.appendBCD4(1); // main group code
    // Range-checked only when its bit is set, so an out-of-range sell-by with the bit clear is not
    // an error.
    if (bit(b.stat2B3, 0x01)) {
        if (!inRange(sellBy, 9999))
            return fieldError(row.sellDate != 0 ? "SELLDATE" : "SELLTIME", sellBy);
        out.appendBCD4(sellBy);
    }
    if (bit(b.stat2B3, 0x02)) {
        // The product's own remaining hours after whole days; 0 with a sell-by in days.
        out.appendBCD2(row.sellDate == 0 ? remainingHoursAfterDays(row.sellTime) : 0);
        out.appendBCD2(0);
    }
    // Only kSm100 devices carry a glaze-derived quantity; every other type sends 1.
    const std::int64_t quantity = type == kSm100 ? glazeQuantity(row.glaze) : 1;
    const Optional4 fields[] = {
        {b.stat2B3, 0x04, "USEDDATE", row.usedDate},
        {b.stat2B3, 0x08, "PACKEDDATE", row.packedDate},
        {b.stat2B3, 0x10, "PACKEDTIME", row.packedTime},
        {b.stat2B1, 0x40, "WghTare", row.tareGrams},
        {b.stat2B1, 0x80, "QUANTITY", quantity},
    };
    // Each field becomes two bytes and must lie in 0..9999; the first one out of range ends the
    // build with its field name.
    for (const Optional4& f : fields) {
        if (!bit(f.byte, f.mask))
            continue;
        if (!inRange(f.value, 9999))
            return fieldError(f.field, f.value);
        out.appendBCD4(f.value);
    }
    const Optional4 smallFields[] = {
        {b.stat2B2, 0x01, "QUANTSYM", quantitySymbol(row.quantSym)},
        {b.stat2B2, 0x02, "nSPECMESS", row.nSpecMess},
        {b.stat2B2, 0x04, "nINGRED", row.nIngred},
        {b.stat2B3, 0x20, "place", 0},
    };
    // Each field becomes one byte in 0..99; "place" is always written as 0 when its bit is set.
    for (const Optional4& f : smallFields) {
        if (!bit(f.byte, f.mask))
            continue;
        if (!inRange(f.value, 99))
            return fieldError(f.field, f.value);
        out.appendBCD2(f.value);
    }
    if (type == kSm700)
        out.appendHex("01000000000000000000");
    if (bit(b.stat2B3, 0x40)) {
        QByteArray pictures = row.plu2 ? row.plu2->pluPicts.toLatin1() : QByteArray();
        // A short picture list is padded with leading zeros: "12345" becomes fifteen zeros then
        // 12345; beyond 20 digits only the first 20 are kept.
        if (pictures.size() < 20)
            pictures.prepend(QByteArray(20 - pictures.size(), '0'));
        out.appendHex(pictures.left(20));
    }
    if (extension)
        length += appendExtension(out, *row.plu2, type);

    const TextEncoding encode = [&encoder](QStringView text) { return encoder.deviceText(text); };
    // Adds a list's byte count to length only when appendLineList succeeds; a failure ends the
    // build with one of the messages below.
    auto addLines = [&](std::span<const QString> texts, std::span<const int> fonts,
                        EmptyLineRule rule) {
        const std::optional<int> bytes = appendLineList(out, texts, fonts, rule, encode);
        if (bytes)
            length += *bytes;
        return bytes.has_value();
    };
    if (bit(b.stat2B2, 0x20)) {
        bool ok = false;
        // settings.nameAlgorithm is passed as cutLongNames, and only commodity[0] is laid out,
        // over two lines.
        if (settings.autoCommodity) {
            const NameLayout layout =
                layoutProductName(row.commodity[0], settings.labelWidth, settings.nameAlgorithm);
            const QString texts[] = {layout.line1, layout.line2};
            const int fonts[] = {layout.font1, layout.font2};
            ok = addLines(texts, fonts, EmptyLineRule::UpToFirstEmpty);
        } else {
            std::array<QString, 4> texts = row.commodity;
            for (int i = 1; i < 4; ++i)
                if (texts[i] == QLatin1String(" "))
                    texts[i].clear();
            ok = addLines(texts, settings.nameFonts, EmptyLineRule::UpToFirstEmpty);
        }
        if (!ok)
            return QStringLiteral("PLU name line is too long");
    }
    if (bit(b.stat2B2, 0x80) &&
        !addLines(row.ingredientLines, settings.ingredientFonts, EmptyLineRule::GapFilling))
        return QStringLiteral("PLU ingredient line is too long");
    if (bit(b.stat2B2, 0x40) &&
        !addLines(row.messageLines, settings.messageFonts, EmptyLineRule::Skipping))
        return QStringLiteral("PLU message line is too long");
    out.appendBCD2(0);

    // Checked only at the end, after the extension and the line lists have added their sizes.
    if (length > kMaxRecordBytes)
        return fieldError("record length", length);
    // Writes the tallied length, not the text's own size, into the two bytes reserved after the
    // PLU number.
    out.setLengthField(length);
    return {};
}

} // namespace zendra::scalelink
