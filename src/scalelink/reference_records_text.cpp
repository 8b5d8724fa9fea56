// Text reference records.
#include "scalelink/reference_records_text.h"

#include "scalelink/line_list.h"
#include "scalelink/record_text.h"

namespace zendra::scalelink {
namespace {

// Width of the name field in the department and main group records; the encoded name is fitted to
// this width with space padding.
constexpr int kNameBytes = 16;
constexpr int kLineListMark = 17;
constexpr int kScrollLineMax = 254;

// Keys run from 0 to 99999999, so a negative key or one of 100000000 makes the line-list builders
// return nullopt.
bool keyFits(std::int64_t key) {
    return key >= 0 && key <= 99999999;
}

// Shared builder of the special message, ingredient and shop name records; they differ only in the
// key and in the EmptyLineRule passed on to appendLineList.
std::optional<QByteArray> lineListRecord(std::int64_t key, std::span<const QString> lines,
                                         std::span<const int> fonts, EmptyLineRule rule,
                                         const ScaleTextEncoder& encoder) {
    if (!keyFits(key))
        return std::nullopt;
    RecordText out(64);
    // The length field starts at 0 because the line bytes are unknown until appendLineList has
    // run; it is set afterwards.
    out.appendHead(key, 0).appendU16(kLineListMark);
    const std::optional<int> bytes = appendLineList(
        out, lines, fonts, rule, [&encoder](QStringView t) { return encoder.deviceText(t); });
    // A line list that appendLineList cannot build makes the whole record nullopt.
    if (!bytes)
        return std::nullopt;
    // The length is 8 plus the bytes the line list added; e.g. 40 line bytes give a length field
    // of 48.
    out.setLengthField(8 + *bytes);
    return out.take();
}

} // namespace

QByteArray departmentRecord(const QString& name, const ScaleTextEncoder& encoder) {
    RecordText out(23);
    out.appendHead(1, 23).appendTextFixed(encoder.deviceText(name), kNameBytes, ' ').appendU8(0);
    return out.take();
}

QByteArray mainGroupRecord(const QString& name, const ScaleTextEncoder& encoder) {
    RecordText out(25);
    out.appendHead(1, 25).appendBCD2(1);
    out.appendTextFixed(encoder.deviceText(name), kNameBytes, ' ').appendU8(0).appendBCD2(0);
    return out.take();
}

std::optional<QByteArray> specialMessageRecord(std::int64_t number, std::span<const QString> lines,
                                               std::span<const int> fonts,
                                               const ScaleTextEncoder& encoder) {
    return lineListRecord(number, lines, fonts, EmptyLineRule::Skipping, encoder);
}

std::optional<QByteArray> ingredientRecord(std::int64_t number, std::span<const QString> lines,
                                           std::span<const int> fonts,
                                           const ScaleTextEncoder& encoder) {
    return lineListRecord(number, lines, fonts, EmptyLineRule::GapFilling, encoder);
}

std::optional<QByteArray> shopNameRecord(std::span<const QString> lines, std::span<const int> fonts,
                                         const ScaleTextEncoder& encoder) {
    return lineListRecord(1, lines, fonts, EmptyLineRule::Compacting, encoder);
}

std::array<QByteArray, 3> scrollMessageRecords(const std::array<QString, 3>& lines,
                                               const ScaleTextEncoder& encoder) {
    std::array<QByteArray, 3> records;
    for (int i = 0; i < 3; ++i) {
        // Scroll lines are always encoded through cp866Text, whatever the device type, and cut to
        // 254 bytes so the count fits the single length byte written below.
        QByteArray text = encoder.cp866Text(lines[i]).left(kScrollLineMax);
        // An empty line goes as one space, giving n = 1 and a record length of 9.
        if (text.isEmpty())
            text = " ";
        const auto n = static_cast<int>(text.size());
        // E.g. a line encoding to 4 bytes gives length 12: the head, a count byte of 4, the text
        // and a trailing zero.
        RecordText out(n + 8);
        out.appendHead(i + 1, n + 8).appendU8(static_cast<std::uint32_t>(n));
        out.appendText(text).appendU8(0);
        records[i] = out.take();
    }
    return records;
}

QByteArray scrollSequenceRecord(const std::array<QString, 3>& lines,
                                const std::array<ScrollLineMode, 3>& modes) {
    // After the head come three groups of five two-digit BCD fields, one group per scroll line.
    RecordText out(21);
    out.appendHead(1, 21);
    for (int i = 0; i < 3; ++i) {
        int appearance = modes[i].storedType;
        int blink = 1;
        // Stored type 4 goes as appearance 1 with blink 0; types 0 to 3 keep blink 1, and any
        // other value falls back to appearance 0 with blink 1.
        if (appearance == 4) {
            appearance = 1;
            blink = 0;
        } else if (appearance < 0 || appearance > 3) {
            appearance = 0;
        }
        // A speed outside 0..2 becomes 1; e.g. storedType 4 with speed 7 emits appearance 1, blink
        // 0, speed 1.
        const int speed = modes[i].speed >= 0 && modes[i].speed <= 2 ? modes[i].speed : 1;
        out.appendBCD2(0);
        // A line that is blank after trimming gets 0 here instead of its number 1..3.
        out.appendBCD2(lines[i].trimmed().isEmpty() ? 0 : i + 1);
        out.appendBCD2(appearance).appendBCD2(blink).appendBCD2(speed);
    }
    return out.take();
}

} // namespace zendra::scalelink
