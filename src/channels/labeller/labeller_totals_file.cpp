// Labeller totals file (see labeller_totals_file.h).
#include "channels/labeller/labeller_totals_file.h"

#include "channels/totals_value.h"

#include <QList>

namespace zendra::channels {
namespace {

constexpr QByteArrayView kTotalsTag = "RBAA";
// A letter's index in this string is its slot in values[] below: B 0, C 1, D 2, E 3, I 4, J 5, K
// 6, L 7.
constexpr QByteArrayView kFieldLetters = "BCDEIJKL";

// A tab followed by anything but a field letter is not a field start and stays inside the
// preceding value. The bound check keeps a tab at the very end from reading past the body.
bool isFieldStart(QByteArrayView text, qsizetype at) {
    return text[at] == '\t' && at + 1 < text.size() && kFieldLetters.contains(text[at + 1]);
}

} // namespace

std::optional<LabellerTotalsLine> parseLabellerTotalsLine(QByteArrayView line) {
    // Strips any trailing CR and LF, so a line ending in "\r\n" reads the same as a bare one.
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    if (!line.startsWith(kTotalsTag))
        return std::nullopt;
    const QByteArrayView body = line.sliced(kTotalsTag.size());
    // Split at every tab that introduces a named field.
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < body.size(); ++i)
        if (isFieldStart(body, i))
            starts.push_back(i);
    // The PLU number is everything up to the first field tab, or the whole body when there are no
    // fields. It must fit the uint32_t of LabellerTotalsLine::plu, hence the range 0..0xFFFFFFFF.
    const auto plu = totalsValue(body.first(starts.isEmpty() ? body.size() : starts.front()));
    if (!plu || *plu < 0 || *plu > 0xFFFFFFFFLL)
        return std::nullopt;
    std::optional<std::int64_t> values[8];
    for (qsizetype k = 0; k < starts.size(); ++k) {
        // The value starts after the tab and the letter and runs to the next field start or the
        // end of the body.
        const qsizetype from = starts[k] + 2;
        const qsizetype to = k + 1 < starts.size() ? starts[k + 1] : body.size();
        const auto letter = kFieldLetters.indexOf(body[starts[k] + 1]);
        // A letter that appears twice keeps its last value; each occurrence is still checked on
        // its own below.
        values[letter] = totalsValue(body.sliced(from, to - from));
        // Only C, D, E, I, J and K (slots 1..6) must be numbers when present. B and L may hold
        // anything, since their values are never used.
        if (!values[letter] && letter >= 1 && letter <= 6)
            return std::nullopt; // a read field that is there but holds no number
    }
    // C, D and E are the totals; a line without them says nothing.
    if (!values[1] || !values[2] || !values[3])
        return std::nullopt;
    LabellerTotalsLine result;
    result.plu = std::uint32_t(*plu);
    result.count = *values[1];
    result.weight = *values[2];
    result.amount = *values[3];
    // Missing I, J and K fields count as 0.
    result.count2 = values[4].value_or(0);
    result.weight2 = values[5].value_or(0);
    result.amount2 = values[6].value_or(0);
    return result;
}

std::vector<LabellerTotalsLine> parseLabellerTotalsFile(QByteArrayView file, int* skipped) {
    std::vector<LabellerTotalsLine> lines;
    int bad = 0;
    qsizetype start = 0;
    // Splits at '\n'. A last line without a line end is still read, and a CR before the LF is
    // stripped by parseLabellerTotalsLine. Lines not starting with "RBAA" are passed over without
    // being counted. For example, "RBAA1\tC1" lacks D and E, so it adds one to bad.
    while (start < file.size()) {
        qsizetype end = file.indexOf('\n', start);
        if (end < 0)
            end = file.size();
        const QByteArrayView line = file.sliced(start, end - start);
        if (line.startsWith(kTotalsTag)) {
            if (const auto parsed = parseLabellerTotalsLine(line))
                lines.push_back(*parsed);
            else
                ++bad;
        }
        // Steps past the '\n'. After the last line end equals file.size(), so start passes the
        // size and the loop ends.
        start = end + 1;
    }
    if (skipped)
        *skipped = bad;
    return lines;
}

catalogue::SalesReportRecord labellerSalesRecord(const LabellerTotalsLine& line) {
    using platform::Fixed4;
    catalogue::SalesReportRecord record;
    record.plu = line.plu;
    record.count1 = line.count;
    // A scale of 3 turns thousandths into units: a weight of 1250 becomes 1.25.
    record.weight1 = Fixed4::fromScaled(line.weight, 3);
    record.amount1 = Fixed4::fromScaled(line.amount, 3);
    record.count2 = line.count2;
    record.weight2 = Fixed4::fromScaled(line.weight2, 3);
    record.amount2 = Fixed4::fromScaled(line.amount2, 3);
    return record;
}

QByteArray formatLabellerTotalsLine(const LabellerTotalsLine& line) {
    // B and L are always written as 0. The fields come in the order B C D E I J K L, the layout
    // parseLabellerTotalsLine reads.
    return QByteArray(kTotalsTag.data(), kTotalsTag.size()) + QByteArray::number(line.plu) +
           "\tB0\tC" + QByteArray::number(line.count) + "\tD" + QByteArray::number(line.weight) +
           "\tE" + QByteArray::number(line.amount) + "\tI" + QByteArray::number(line.count2) +
           "\tJ" + QByteArray::number(line.weight2) + "\tK" + QByteArray::number(line.amount2) +
           "\tL0";
}

QByteArray labellerTotalsCommand(int deviceNumber) {
    // rightJustified pads but never truncates: 5 gives "05", while 123 stays "123".
    return "R3 01:" + QByteArray::number(deviceNumber).rightJustified(2, '0') + " TTAL.DAT RBA";
}

std::optional<int> deviceOfTotalsCommand(QByteArrayView command) {
    // Surrounding whitespace, such as a line end, does not stop the match.
    command = command.trimmed();
    constexpr QByteArrayView head = "R3 01:";
    constexpr QByteArrayView tail = " TTAL.DAT RBA";
    if (!command.startsWith(head) || !command.endsWith(tail))
        return std::nullopt;
    const QByteArrayView digits =
        command.sliced(head.size(), command.size() - head.size() - tail.size());
    // Fewer than two digits is not a totals command, matching the padding of
    // labellerTotalsCommand: "R3 01:7 TTAL.DAT RBA" is rejected, while "R3 01:007 TTAL.DAT RBA"
    // gives 7. Too many digits make toInt fail, which gives nullopt.
    if (digits.size() < 2)
        return std::nullopt;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const int number = digits.toByteArray().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace zendra::channels
