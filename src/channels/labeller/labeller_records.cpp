// Labeller command records (see labeller_records.h).
#include "channels/labeller/labeller_records.h"

#include "platform/codepages.h"

#include <cstdlib>

namespace zendra::channels {
namespace {

// One record being written: fields are appended with their closing tab.
class RecordWriter {
public:
    // Starts the record with its command letters; every field method adds its letters, its value
    // and a closing tab, so each record ends with a tab.
    explicit RecordWriter(const char* command) { bytes_.append(command); }

    // The PLU number (six digits) and its tab.
    void key(std::int64_t number, int width) {
        // The key has no letters before it, so it follows the command directly: key 123 at width 6
        // after WAAA gives "WAAA000123" and a tab.
        appendNumber(number, width);
        bytes_.append('\t');
    }
    void number(const char* letters, std::int64_t value, int width) {
        bytes_.append(letters);
        appendNumber(value, width);
        bytes_.append('\t');
    }
    void text(const char* letters, const QString& value) {
        bytes_.append(letters);
        bytes_.append(deviceText(value));
        bytes_.append('\t');
    }
    void raw(const char* letters, const QByteArray& value) {
        bytes_.append(letters);
        bytes_.append(value);
        bytes_.append('\t');
    }
    void constant(const char* field) {
        bytes_.append(field);
        bytes_.append('\t');
    }
    QByteArray take() { return std::move(bytes_); }

    // Code page 866; tabs and line breaks would end a field early, so they become
    // spaces, and an empty text is one space.
    static QByteArray deviceText(const QString& value) {
        if (value.isEmpty())
            return QByteArrayLiteral(" ");
        QString clean = value;
        for (QChar& c : clean)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                c = QLatin1Char(' ');
        return platform::toCp866(clean);
    }

private:
    // Zero is written as a single "0" whatever the width. A negative value gets "-" before its
    // zero-padded magnitude, so -5 at width 4 is "-0005". Longer numbers are not cut: 12345 at
    // width 4 stays "12345".
    void appendNumber(std::int64_t value, int width) {
        if (value == 0) {
            bytes_.append('0');
            return;
        }
        if (value < 0)
            bytes_.append('-');
        const QByteArray digits = QByteArray::number(qAbs(value));
        bytes_.append(digits.rightJustified(width, '0'));
    }

    QByteArray bytes_;
};

// Characters `from` to `to` (counting from 1) of the barcode data, as far as it goes.
QByteArray barcodeDigits(const QByteArray& data, int from, int to) {
    // Counts from 1 and stops where the data ends: from "21123456", characters 3 to 7 are "12345"
    // and characters 9 to 12 are empty.
    if (data.size() < from)
        return {};
    return data.mid(from - 1, to - from + 1);
}

} // namespace

int labellerBarcodeFormat(int markBarType, int goodsType) {
    // For mark types 1 to 10, goods types 1 and 3 get the mark type minus 1 and other goods types
    // get it plus 15, so mark type 4 gives 3 or 19. Outside that range, the goods type alone
    // chooses the format.
    if (markBarType >= 1 && markBarType <= 10)
        return goodsType == 1 || goodsType == 3 ? markBarType - 1 : markBarType + 15;
    switch (goodsType) {
    case 1:
        return 4;
    case 2:
    case 3:
        return 1;
    default:
        return 22;
    }
}

LabellerBarcodeFields labellerBarcodeFields(int markBarType, int goodsType,
                                            const QString& barcodeData) {
    const QByteArray data = barcodeData.toLatin1();
    const QByteArray middle = barcodeDigits(data, 3, 7);
    LabellerBarcodeFields fields;
    // Without a mark type in 1 to 10, the goods type alone sets the fields. Type 1 gives the
    // middle digits with a trailing zero, F "1" and J "2"; type 3 gives a leading zero, F "0" and
    // J "2"; any other type gives a leading zero, F "0" and J "1".
    if (markBarType < 1 || markBarType > 10) {
        if (goodsType == 1) {
            fields = {middle + '0', "1", "2"};
        } else if (goodsType == 3) {
            fields = {'0' + middle, "0", "2"};
        } else {
            fields = {'0' + middle, "0", "1"};
        }
        return fields;
    }
    const int format = labellerBarcodeFormat(markBarType, goodsType);
    // Formats above 10 (mark type plus 15) give J "1" and the others give "2". F is "1" only for
    // formats 4, 8, 20 and 23, unless the override below applies.
    fields.j = format > 10 ? "1" : "2";
    fields.f = (format == 4 || format == 8 || format == 20 || format == 23) ? "1" : "0";
    const bool trailingZero = format == 3 || format == 4 || format == 19 || format == 20;
    fields.e = trailingZero ? middle + '0' : '0' + middle;
    // Formats 4 and 20 take characters 3 to 8 for E and characters 9 to 12 for F, or "0" when the
    // data is too short: "2112345678901" gives E "123456" and F "7890".
    if (format == 4 || format == 20) {
        fields.e = barcodeDigits(data, 3, 8);
        const QByteArray tail = barcodeDigits(data, 9, 12);
        fields.f = tail.isEmpty() ? QByteArray("0") : tail;
    }
    return fields;
}

// Appends six records for each PLU, plus a WAYA record when any of the four code texts is set. All
// of them are keyed by the six-digit PLU number, and only WAXA and WAYA carry markPlu.
void appendLabellerPluRecords(std::vector<LabellerRecord>& out, const LabellerPluValues& plu,
                              const LabellerRecordSettings& settings) {
    const std::int64_t key = plu.plu;
    {
        RecordWriter r("WAAA");
        r.key(key, 6);
        r.number("B", plu.group, 4);
        // C is the first two characters of the barcode data, in Latin-1.
        r.raw("C", plu.barcodeData.left(2).toLatin1());
        r.constant("D1");
        const LabellerBarcodeFields barcode =
            labellerBarcodeFields(plu.markBarType, plu.goodsType, plu.barcodeData);
        r.raw("E", barcode.e);
        r.raw("F", barcode.f);
        r.raw("J", barcode.j);
        r.number("G", labellerBarcodeFormat(plu.markBarType, plu.goodsType), 2);
        r.constant("H1");
        r.constant("I1");
        r.constant("L0");
        r.raw("K", plu.priceText);
        // The tare fields appear only when tare upload is on and the tare is not zero.
        if (settings.uploadTare && plu.tareGrams != 0) {
            r.constant("O1");
            r.number("P", plu.tareGrams, 4);
        }
        r.constant("U1");
        r.number("V", plu.sellByDays, 2);
        r.constant("W0");
        out.push_back({r.take(), 0});
    }
    {
        RecordWriter r("WAGA");
        r.key(key, 6);
        r.constant("B1");
        r.number("C", plu.ingredientReference, 6);
        // Each weight limit, with its enabling field, is written only when it is positive.
        if (plu.minWeightGrams > 0) {
            r.constant("L1");
            r.number("M", plu.minWeightGrams, 6);
        }
        if (plu.maxWeightGrams > 0) {
            r.constant("N1");
            r.number("O", plu.maxWeightGrams, 6);
        }
        r.number("P", settings.labelFormat, 2);
        out.push_back({r.take(), 0});
    }
    {
        RecordWriter r("WAWA");
        r.key(key, 6);
        r.constant("B1");
        r.number("C", plu.usedByDays, 4);
        // O1 is written for a negative distance and O0 otherwise; P then carries the distance
        // itself, including any minus sign.
        r.constant(settings.distance < 0 ? "O1" : "O0");
        r.constant("D01");
        r.number("P", settings.distance, 4);
        r.number("Q", settings.convSpeed, 1);
        out.push_back({r.take(), 0});
    }
    {
        RecordWriter r("WADA");
        r.key(key, 6);
        r.constant("B0");
        // With no name lines, a default-constructed line is used, and its empty text is sent as
        // one space.
        const LabellerNameLine first =
            plu.nameLines.empty() ? LabellerNameLine{} : plu.nameLines[0];
        r.number("C", first.font, 2);
        r.text("D", first.text);
        // Empty extra lines are skipped, and each nonempty one adds another E and F pair.
        for (std::size_t i = 1; i < plu.nameLines.size(); ++i) {
            if (plu.nameLines[i].text.isEmpty())
                continue;
            r.number("E", plu.nameLines[i].font, 2);
            r.text("F", plu.nameLines[i].text);
        }
        out.push_back({r.take(), 0});
    }
    {
        RecordWriter r("WAZA");
        r.key(key, 6);
        r.constant("H1");
        r.number("I", plu.sellByHours, 2);
        out.push_back({r.take(), 0});
    }
    {
        RecordWriter r("WAXA");
        r.key(key, 6);
        r.number("D", settings.axSpeed, 4);
        r.number("E", settings.restart, 2);
        r.number("F", settings.restartDelay, 4);
        // WAXA is the last of the six fixed records and carries the PLU's mark; WAYA, when it is
        // written, carries the mark too.
        out.push_back({r.take(), plu.plu});
    }
    if (!plu.multi1Data.isEmpty() || !plu.multi2Data.isEmpty() || !plu.itogMulti1Data.isEmpty() ||
        !plu.itogMulti2Data.isEmpty()) {
        RecordWriter r("WAYA");
        r.key(key, 6);
        // The entries hold references to the PLU's texts and live only inside this block. For each
        // code, the type is written as one digit, the length in characters as two digits, and then
        // the text.
        const struct {
            const char* type;
            const char* length;
            const char* data;
            int typeValue;
            const QString& text;
        } codes[] = {{"B", "C", "D", plu.multi1Type, plu.multi1Data},
                     {"E", "F", "G", plu.multi2Type, plu.multi2Data},
                     {"H", "I", "J", plu.itogMulti1Type, plu.itogMulti1Data},
                     {"K", "L", "M", plu.itogMulti2Type, plu.itogMulti2Data}};
        for (const auto& code : codes) {
            r.number(code.type, code.typeValue, 1);
            r.number(code.length, code.text.size(), 2);
            r.text(code.data, code.text);
        }
        out.push_back({r.take(), plu.plu});
    }
}

void appendLabellerIngredientRecords(std::vector<LabellerRecord>& out, std::int64_t number,
                                     const std::array<QString, 15>& lines,
                                     const LabellerIngredientSettings& settings) {
    // When the text is not centred, nonempty lines are padded with spaces toward stringLength,
    // adding at most 60. Lines after the last nonempty one are dropped, while empty lines before
    // it are kept and sent as one space.
    constexpr int kMaxPadding = 60;
    std::array<QString, 15> padded;
    int lastFilled = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        padded[i] = lines[i];
        if (padded[i].isEmpty())
            continue;
        lastFilled = int(i);
        if (!settings.textCentered && padded[i].size() < settings.stringLength) {
            const qsizetype spaces =
                std::min<qsizetype>(settings.stringLength - padded[i].size(), kMaxPadding);
            padded[i] += QString(spaces, QLatin1Char(' '));
        }
    }
    // When every line is empty, nothing is appended.
    if (lastFilled < 0)
        return;
    static const char* const kLetters[3][2] = {{"E", "F"}, {"G", "H"}, {"I", "J"}};
    bool leftOut = false;
    for (int first = 0, part = 0; first <= lastFilled; first += 3, ++part) {
        const int count = std::min(3, lastFilled - first + 1);
        RecordWriter r("WARA");
        // The ingredient key is written four digits wide.
        r.key(number, 4);
        r.number("B", part, 1);
        for (int k = 0; k < count; ++k) {
            const int line = first + k;
            r.number(kLetters[k][0], settings.fonts[std::size_t(line)], 2);
            r.text(kLetters[k][1], padded[std::size_t(line)]);
        }
        QByteArray text = r.take();
        // A record longer than the frame text limit is left out whole, so the frame never has to
        // cut it.
        if (text.size() > labeller::kMaxRecordText) {
            leftOut = true;
            continue;
        }
        // Once a record has been left out, a final record with fewer than three lines is left out
        // as well.
        if (count < 3 && leftOut)
            continue;
        out.push_back({std::move(text), 0});
    }
}

LabellerRecord labellerTotalsResetRecord() {
    return {QByteArrayLiteral("DBA0\t"), 0};
}

std::vector<LabellerRecord> labellerClearRecords() {
    std::vector<LabellerRecord> records;
    // One clear command for each record kind, each a fixed text with no mark.
    for (const char* command : {"DAAA1\t", "DARA1\t", "DAWA1\t", "DAGA1\t", "DADA1\t"})
        records.push_back({QByteArray(command), 0});
    return records;
}

// Reads the six digits after the four-letter command, where key() writes them at width 6, so
// "WAAA000123" followed by a tab gives 123. Returns -1 for text shorter than 10 bytes or when any
// of those six characters is not a digit.
std::int64_t labellerRecordPlu(const QByteArray& text) {
    if (text.size() < 10)
        return -1;
    std::int64_t value = 0;
    for (int i = 4; i < 10; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace zendra::channels
