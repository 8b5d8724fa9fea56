// Preview documents, CSV and messages of the transactional report; see
// trans_report_output.h.
#include "catalogue/reports/trans_report_output.h"

#include <QLocale>

namespace zendra::catalogue::reports {
namespace {

using platform::Fixed4;

// Both ends of the report title use this format: two-digit day and two-digit month, then a
// four-digit year, separated by dots.
constexpr const char* kDateFormat = "dd.MM.yyyy";

// Running totals of quantity, weight and price. Each group keeps its own instance for its footer,
// and one more instance collects the whole report for the summary line.
struct Sums {
    qint64 quantity = 0;
    Fixed4 weight;
    Fixed4 price;
    void add(const TransLine& line) {
        quantity += line.quantity;
        weight = weight + line.weight;
        price = price + line.price;
    }
};

// A clerk of 0 is shown as "-" in the preview. The CSV writes the clerk with number(), so the same
// sale appears there as 0.
QString operatorNumber(int clerk) {
    return clerk == 0 ? QStringLiteral("-") : QString::number(clerk);
}

// text-numbers transTitle: report3 24 "Transactional report from "
// text-numbers transTitle2: report4 report5 26 "Transactional report from "
// text-numbers transTitleTo: report3 25 " to "
// text-numbers transTitleTo2: report4 report5 27 " to "
QString title(const SectionTexts& texts, int from, int to, const TransData& data) {
    // The caller passes `from` and `to` as the text numbers of the two title pieces. The device
    // layout uses 24 and 25, and the other layouts use 26 and 27, because each section numbers its
    // texts differently.
    return texts(from, "Transactional report from ") +
           data.options.from.toString(QLatin1String(kDateFormat)) + texts(to, " to ") +
           data.options.to.toString(QLatin1String(kDateFormat));
}

// Consecutive lines with the same key form one group.
template <typename Key, typename Visit>
void forEachGroup(const std::vector<TransLine>& lines, Key&& key, Visit&& visit) {
    // Groups are runs of adjacent lines, so the lines must already be ordered by the key. For keys
    // 1,1,2,1 the visits are [0,2), [2,3) and [3,4), and key 1 gets two groups. An empty vector
    // makes no visit, and every visited range has at least one line, so visit can read
    // lines[begin].
    std::size_t begin = 0;
    while (begin < lines.size()) {
        std::size_t end = begin + 1;
        while (end < lines.size() && key(lines[end]) == key(lines[begin]))
            ++end;
        visit(begin, end);
        begin = end;
    }
}

// Produces leading + 3 cells: empty cells, then quantity, weight and price. Each caller overwrites
// cell 0 with a label, so leading must be at least 1. With leading 4 the result has 7 cells, one
// per column of the two grouped layouts.
QStringList sumCells(int leading, const Sums& sums) {
    QStringList cells;
    for (int i = 0; i < leading; ++i)
        cells << QString();
    cells << QString::number(sums.quantity) << formatAmount(sums.weight.toDouble())
          << formatAmount(sums.price.toDouble());
    return cells;
}

// Every text cell is quoted, so a separator inside a title or a name stays in its
// cell; numbers stay bare so that spreadsheets take them as numbers.
class CsvWriter {
public:
    // Builds the CSV text line by line. Cells collect in fields_ until endLine() joins them with
    // the separator and appends the result to out_.
    explicit CsvWriter(const CsvFormat& format) : format_(format) {}
    CsvWriter& text(const QString& value) {
        fields_ << csvTextCell(value);
        return *this;
    }
    CsvWriter& number(qint64 value) { return plain(QString::number(value)); }
    // Fixed4::toString() writes a dot. The dot is swapped for the format's decimal point so that
    // the separator chosen by CsvFormat::system() cannot split the number.
    CsvWriter& decimal(Fixed4 value) {
        QString shortest = value.toString();
        shortest.replace(QLatin1Char('.'), format_.decimalPoint);
        return plain(shortest);
    }
    // Pads a line with blank fields so that the sums of a total line fall under the quantity,
    // weight and price columns.
    CsvWriter& empty(int count) {
        for (int i = 0; i < count; ++i)
            fields_ << QString();
        return *this;
    }
    // Only the grand-total lines pass true. The extra separator gives those lines one more empty
    // field than the header row.
    void endLine(bool trailingSeparator = false) {
        out_ += fields_.join(format_.separator);
        if (trailingSeparator)
            out_ += format_.separator;
        out_ += QLatin1Char('\n');
        fields_.clear();
    }
    // The UTF-8 byte order mark goes first so that spreadsheet programs read the file as UTF-8 and
    // non-Latin names and labels display correctly.
    QByteArray bytes() const { return QByteArrayLiteral("\xEF\xBB\xBF") + out_.toUtf8(); }

private:
    CsvWriter& plain(const QString& value) {
        fields_ << value;
        return *this;
    }

    CsvFormat format_;
    QStringList fields_;
    QString out_;
};

} // namespace

// For example, =A1 becomes "'=A1", and say "hi" becomes "say ""hi""". An empty text becomes "" and
// gets no apostrophe.
QString csvTextCell(const QString& text) {
    QString inner = text;
    // A spreadsheet takes a cell that begins with one of these as a formula; the
    // apostrophe makes it plain text there.
    if (!inner.isEmpty() && QStringView(u"=+-@\t\r").contains(inner.front()))
        inner.prepend(QLatin1Char('\''));
    // Quotes are doubled after the apostrophe is added, which leaves the whole cell inside one
    // pair of quotes that CSV readers unescape.
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Maps each grouping to the translation section whose numbered texts its layouts and messages use.
// The empty string after the switch is reached only for a value outside the three enumerators.
QString transSection(TransGrouping grouping) {
    switch (grouping) {
    case TransGrouping::Devices:
        return QStringLiteral("report3");
    case TransGrouping::Operators:
        return QStringLiteral("report4");
    case TransGrouping::None:
        return QStringLiteral("report5");
    }
    return QString();
}

// Takes the first character of the system locale's decimal point and falls back to '.' when it is
// empty. With a decimal comma the separator becomes ';', so that a value such as 1,5 stays one
// field.
CsvFormat CsvFormat::system() {
    const QLocale locale = QLocale::system();
    CsvFormat format;
    format.decimalPoint =
        locale.decimalPoint().isEmpty() ? QLatin1Char('.') : locale.decimalPoint().at(0);
    format.separator =
        format.decimalPoint == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    return format;
}

ReportDocument transDocument(const localisation::TLanguageConvertor& language,
                             const TransData& data) {
    // Operators are ignored for DI-90, so a DI-90 report asked for by operator is laid out by
    // device instead, using the report3 texts.
    const TransGrouping grouping =
        data.options.di90 && data.options.grouping == TransGrouping::Operators
            ? TransGrouping::Devices
            : data.options.grouping;
    // text-section: report3 report4 report5
    const SectionTexts texts(language, transSection(grouping));
    ReportDocument doc;
    // The printed date is the date the document is built, not either end of the reporting period.
    doc.date = QDate::currentDate();
    doc.landscape = true;
    Sums total;
    if (grouping == TransGrouping::Devices) {
        // text-section texts: report3
        doc.windowTitle = texts(3, "Transactional report");
        doc.pageText = texts(4, "Page");
        doc.title = title(texts, 24, 25, data);
        // The column titles repeat above each scale's group rather than appearing once at the top.
        doc.columnTitlesPerGroup = true;
        doc.columns = {{texts(6, "Operator"), 2, Align::Right},
                       {texts(7, "Name"), 4},
                       {texts(8, "PLU number"), 2, Align::Right},
                       {texts(9, "PLU name"), 6},
                       {texts(10, "Weighings"), 2, Align::Right},
                       {texts(11, "Total weight"), 3, Align::Right},
                       {texts(12, "Total price"), 3, Align::Right}};
        // Scale numbers group the lines, so all lines of a scale must be adjacent in data.lines
        // for that scale to show as one group.
        forEachGroup(
            data.lines, [](const TransLine& l) { return l.scale; },
            [&](std::size_t begin, std::size_t end) {
                ReportGroup group;
                const TransLine& head = data.lines[begin];
                // The header joins the translated label, the scale number and the scale name of
                // the group's first line. Every line in the group has the same scale number, but
                // only the first line's name is shown.
                group.header = texts(5, "Scale num") + QLatin1Char(' ') +
                               QString::number(head.scale) + QLatin1Char(' ') + head.scaleName;
                Sums sums;
                for (std::size_t i = begin; i < end; ++i) {
                    const TransLine& l = data.lines[i];
                    group.rows.push_back(
                        {{operatorNumber(l.clerk), l.operatorName, QString::number(l.plu),
                          l.pluName, QString::number(l.quantity), formatAmount(l.weight.toDouble()),
                          formatAmount(l.price.toDouble())}});
                    sums.add(l);
                    // Each line counts twice: once in the group's sums and once in the report
                    // total, which the lambda captures by reference across all groups.
                    total.add(l);
                }
                // The footer's first cell is blank from sumCells and is then replaced by the label
                // with the scale number, so the label sits in the operator column.
                group.footer = sumCells(4, sums);
                group.footer[0] = texts(13, "Total for scale ") + QString::number(head.scale);
                doc.groups.push_back(std::move(group));
            });
        // Runs after every group has been visited, so total already holds every line. With no
        // lines the summary shows zeros.
        doc.summary = sumCells(4, total);
        doc.summary[0] = texts(14, "Total for all scales ");
    } else if (grouping == TransGrouping::Operators) {
        // text-section texts: report4
        doc.windowTitle = texts(44, "Transactional report");
        doc.pageText = texts(3, "Page");
        doc.title = title(texts, 26, 27, data);
        doc.columnTitlesPerGroup = true;
        doc.columns = {{texts(5, "Scale N"), 2, Align::Right},
                       {texts(6, "Scale name"), 4},
                       {texts(7, "PLU number"), 2, Align::Right},
                       {texts(8, "PLU name"), 6},
                       {texts(9, "Weighings"), 2, Align::Right},
                       {texts(10, "Total weight"), 3, Align::Right},
                       {texts(11, "Total price"), 3, Align::Right}};
        // Same scheme as the device layout, keyed by clerk. A clerk that appears in two separate
        // runs of lines produces two groups.
        forEachGroup(
            data.lines, [](const TransLine& l) { return l.clerk; },
            [&](std::size_t begin, std::size_t end) {
                ReportGroup group;
                const TransLine& head = data.lines[begin];
                group.header = texts(4, "Oper. number") + QLatin1Char(' ') +
                               operatorNumber(head.clerk) + QLatin1Char(' ') + head.operatorName;
                Sums sums;
                for (std::size_t i = begin; i < end; ++i) {
                    const TransLine& l = data.lines[i];
                    group.rows.push_back(
                        {{QString::number(l.scale), l.scaleName, QString::number(l.plu), l.pluName,
                          QString::number(l.quantity), formatAmount(l.weight.toDouble()),
                          formatAmount(l.price.toDouble())}});
                    sums.add(l);
                    total.add(l);
                }
                group.footer = sumCells(4, sums);
                // This layout's footer label carries no operator number; the group header already
                // names the operator.
                group.footer[0] = texts(13, "TOTAL:");
                doc.groups.push_back(std::move(group));
            });
        doc.summary = sumCells(4, total);
        doc.summary[0] = texts(14, "TOTAL for all operators:");
    } else {
        // text-section texts: report5
        doc.windowTitle = texts(3, "Transactional report");
        doc.pageText = texts(4, "Page");
        doc.title = title(texts, 26, 27, data);
        // The ungrouped layout has 9 columns: time, operator number and name, scale number and
        // name, PLU number and name, weight and price. Quantity has no column here.
        doc.columns = {{texts(5, "Time"), 4},
                       {texts(6, "Operator"), 2, Align::Right},
                       {texts(7, "N/Name"), 3},
                       {texts(8, "Scale num"), 2, Align::Right},
                       {texts(9, "Scale Name"), 3},
                       {texts(10, "PLU number"), 2, Align::Right},
                       {texts(11, "PLU name"), 5},
                       {texts(12, "Total weight (kg)"), 3, Align::Right},
                       {texts(13, "Total price"), 3, Align::Right}};
        // Every sale goes into one group with no header or footer, in the order of data.lines.
        ReportGroup group;
        for (const TransLine& l : data.lines) {
            group.rows.push_back(
                {{transSaleTime(l.timeMs), operatorNumber(l.clerk), l.operatorName,
                  QString::number(l.scale), l.scaleName, QString::number(l.plu), l.pluName,
                  formatAmount(l.weight.toDouble()), formatAmount(l.price.toDouble())}});
            total.add(l);
        }
        doc.groups.push_back(std::move(group));
        // sumCells(6, …) gives 9 cells to match the 9 columns. Its three sums (quantity, weight,
        // price) fill the last three cells.
        doc.summary = sumCells(6, total);
        doc.summary[0] = texts(14, "TOTAL :");
    }
    return doc;
}

QByteArray transCsv(const localisation::TLanguageConvertor& language, const TransData& data,
                    const CsvFormat& format) {
    const TransGrouping grouping =
        data.options.di90 && data.options.grouping == TransGrouping::Operators
            ? TransGrouping::Devices
            : data.options.grouping;
    // text-section: report3 report4 report5
    const SectionTexts texts(language, transSection(grouping));
    CsvWriter csv(format);
    Sums total;
    // The CSV repeats the preview's branching with its own text numbers. A group is written as a
    // heading line, a column-title line, its data lines and a footer line.
    if (grouping == TransGrouping::Devices) {
        // text-section texts: report3
        csv.text(title(texts, 24, 25, data)).endLine();
        forEachGroup(
            data.lines, [](const TransLine& l) { return l.scale; },
            [&](std::size_t begin, std::size_t end) {
                const int scale = data.lines[begin].scale;
                // The scale number is written as a bare number after the quoted label, in a second
                // field.
                csv.text(texts(26, "Scale num")).number(scale).endLine();
                csv.text(texts(27, "Operator"))
                    .text(texts(28, "Operator name"))
                    .text(texts(29, "PLU num"))
                    .text(texts(30, "PLU name"))
                    .text(texts(31, "Weighings"))
                    .text(texts(32, "Total weight, kg"))
                    .text(texts(33, "Total price"))
                    .endLine();
                Sums sums;
                for (std::size_t i = begin; i < end; ++i) {
                    const TransLine& l = data.lines[i];
                    // The clerk is written as a bare number, so clerk 0 appears as 0 here rather
                    // than the preview's "-".
                    csv.number(l.clerk)
                        .text(l.operatorName)
                        .number(l.plu)
                        .text(l.pluName)
                        .number(l.quantity)
                        .decimal(l.weight)
                        .decimal(l.price)
                        .endLine();
                    sums.add(l);
                    total.add(l);
                }
                // Label, scale number and two blanks put quantity, weight and price in fields 5 to
                // 7, under their titles.
                csv.text(texts(34, "Total on the scale "))
                    .number(scale)
                    .empty(2)
                    .number(sums.quantity)
                    .decimal(sums.weight)
                    .decimal(sums.price)
                    .endLine();
            });
        // Label plus three blanks also places the sums in fields 5 to 7; the trailing separator
        // then adds an eighth, empty field.
        csv.text(texts(36, "Toltal on all scales "))
            .empty(3)
            .number(total.quantity)
            .decimal(total.weight)
            .decimal(total.price)
            .endLine(true);
    } else if (grouping == TransGrouping::Operators) {
        // text-section texts: report4
        csv.text(title(texts, 26, 27, data)).endLine();
        forEachGroup(
            data.lines, [](const TransLine& l) { return l.clerk; },
            [&](std::size_t begin, std::size_t end) {
                // The operator heading holds only the clerk number; the operator name is written
                // on each data line.
                csv.text(texts(28, "Operator")).number(data.lines[begin].clerk).endLine();
                csv.text(texts(29, "Scale num"))
                    .text(texts(30, "Scale name"))
                    .text(texts(31, "PLU number"))
                    .text(texts(32, "PLU name"))
                    .text(texts(33, "Weighings"))
                    .text(texts(34, "Total weight (kg)"))
                    .text(texts(35, "Total price"))
                    .endLine();
                Sums sums;
                for (std::size_t i = begin; i < end; ++i) {
                    const TransLine& l = data.lines[i];
                    csv.number(l.scale)
                        .text(l.scaleName)
                        .number(l.plu)
                        .text(l.pluName)
                        .number(l.quantity)
                        .decimal(l.weight)
                        .decimal(l.price)
                        .endLine();
                    sums.add(l);
                    total.add(l);
                }
                // Here the label stands alone, so three blanks are needed to reach the quantity
                // field, one more than in the per-scale footer.
                csv.text(texts(36, "TOTAL"))
                    .empty(3)
                    .number(sums.quantity)
                    .decimal(sums.weight)
                    .decimal(sums.price)
                    .endLine();
            });
        csv.text(texts(38, "TOTAL for all operators"))
            .empty(3)
            .number(total.quantity)
            .decimal(total.weight)
            .decimal(total.price)
            .endLine(true);
    } else {
        // text-section texts: report5
        csv.text(title(texts, 26, 27, data)).endLine();
        // Title row of the ungrouped CSV. It has 9 fields and, like the preview, no quantity
        // column.
        csv.text(texts(28, "Time"))
            .text(texts(29, "Operator"))
            .text(texts(30, "Name"))
            .text(texts(31, "Scale num"))
            .text(texts(32, "Scale name"))
            .text(texts(33, "PLU number"))
            .text(texts(34, "PLU name"))
            .text(texts(35, "Total weight, kg"))
            .text(texts(36, "Total price"))
            .endLine();
        // Every line also goes into total. The closing line then holds its label, five blanks and
        // quantity, weight and price in fields 7 to 9, plus a trailing separator.
        for (const TransLine& l : data.lines) {
            csv.text(transSaleTime(l.timeMs))
                .number(l.clerk)
                .text(l.operatorName)
                .number(l.scale)
                .text(l.scaleName)
                .number(l.plu)
                .text(l.pluName)
                .decimal(l.weight)
                .decimal(l.price)
                .endLine();
            total.add(l);
        }
        // Shown as written whatever the language.
        csv.text(QStringLiteral("ИТОГО:"))
            .empty(5)
            .number(total.quantity)
            .decimal(total.weight)
            .decimal(total.price)
            .endLine(true);
    }
    // Returns the BOM followed by the UTF-8 encoding of every finished line. Fields not closed by
    // endLine() are left out.
    return csv.bytes();
}

// Picks the texts by the grouping it is given. The caller supplies that grouping; the DI-90
// substitution used by the document and CSV builders is not applied here.
ReportFailure transFailure(const localisation::TLanguageConvertor& language, TransGrouping grouping,
                           const TransFailure& failure) {
    // text-section: report3 report4 report5
    const SectionTexts texts(language, transSection(grouping));
    // When the session tables could not be emptied or filled, a fixed text and caption are shown
    // without the database message. The number pairs differ between sections.
    if (failure.staging) {
        ReportFailure result;
        switch (grouping) {
        case TransGrouping::Devices:
            // text-section texts: report3
            result.text = texts(21, "Error generating report");
            result.caption = texts(22, "Error");
            break;
        case TransGrouping::Operators:
            // text-section texts: report4
            result.text = texts(23, "Error generating report");
            result.caption = texts(24, "Error");
            break;
        case TransGrouping::None:
            // text-section texts: report5
            result.text = texts(23, "Error while creating report");
            result.caption = texts(24, "Error");
            break;
        }
        return result;
    }
    // text-table transFailure: report3
    // text-numbers transFailureError: report3 17 "Error "
    // text-numbers transFailureWith: report3 18 " with message "
    // text-numbers transFailureAdvice: report3 19 "Call the administrator"
    const FailureTexts byDevices{41, "Generation of report", 17, 18, 19, 20, "Error"};
    // text-table transFailure2: report4 report5
    // text-numbers transFailureError2: report4 report5 19 "Error "
    // text-numbers transFailureWith2: report4 report5 20 " with message "
    // text-numbers transFailureAdvice2: report4 report5 21 "Call the administrator"
    const FailureTexts otherwise{18, "Generation of report", 19, 20, 21, 22, "Error"};
    const FailureTexts& numbers = grouping == TransGrouping::Devices ? byDevices : otherwise;
    // Other failures pass the DatabaseError class name and the failure's message to
    // failureMessage, together with the chosen text numbers.
    return failureMessage(texts, numbers, DatabaseError::className(), failure.message);
}

// Returns the heading text ("Information") first and the message second. None leaves the switch
// and uses the report5 numbers below it.
TransMessage transSavedMessage(const localisation::TLanguageConvertor& language,
                               TransGrouping grouping) {
    // text-section: report3 report4 report5
    const SectionTexts texts(language, transSection(grouping));
    switch (grouping) {
    case TransGrouping::Devices:
        // text-section texts: report3
        return {texts(38, "Information"), texts(37, "Report creation completed")};
    case TransGrouping::Operators:
        // text-section texts: report4
        return {texts(40, "Information"), texts(39, "Report creation completed")};
    case TransGrouping::None:
        break;
    }
    // text-section texts: report5
    return {texts(38, "Information"), texts(37, "Report created succesfully")};
}

// The error is appended to the translated prefix without further formatting. None leaves the
// switch and uses the report5 numbers below it.
TransMessage transSaveErrorMessage(const localisation::TLanguageConvertor& language,
                                   TransGrouping grouping, const QString& error) {
    // text-section: report3 report4 report5
    const SectionTexts texts(language, transSection(grouping));
    switch (grouping) {
    case TransGrouping::Devices:
        // text-section texts: report3
        return {texts(40, "Error"), texts(39, "Error saving report: ") + error};
    case TransGrouping::Operators:
        // text-section texts: report4
        return {texts(42, "Error"), texts(41, "Error saving report: ") + error};
    case TransGrouping::None:
        break;
    }
    // text-section texts: report5
    return {texts(40, "Error"), texts(39, "Error generating report: ") + error};
}

} // namespace zendra::catalogue::reports
