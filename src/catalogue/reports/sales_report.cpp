// The sales reports by device and in total; see sales_report.h.
#include "catalogue/reports/sales_report.h"

#include "platform/fixed4.h"

namespace zendra::catalogue::reports {
namespace {

// Day, month and four-digit year separated by dots, used in the period headings.
constexpr const char* kDateFormat = "dd.MM.yyyy";

// The four name lines joined with no separator. This becomes the fifth selected column (index 4)
// of both sales queries.
QString pluNameExpression(const Dialect& dialect) {
    return dialect.concat({QStringLiteral("P.COMMODITY1"), QStringLiteral("P.COMMODITY2"),
                           QStringLiteral("P.COMMODITY3"), QStringLiteral("P.COMMODITY4")});
}

// Running totals for the footer and summary bands. Each weight and price is converted to
// platform::Fixed4 as it is added, and turned back to double only for display.
struct Sums {
    qint64 quantity = 0;
    platform::Fixed4 weight;
    platform::Fixed4 price;
    void add(qint64 q, double w, double p) {
        quantity += q;
        weight = weight + platform::Fixed4::fromDouble(w);
        price = price + platform::Fixed4::fromDouble(p);
    }
    // Five cells under the five report columns: the label sits under the PLU number and the name
    // column is left blank.
    QStringList cells(const QString& label) const {
        return {label, QString(), QString::number(quantity), formatAmount(weight.toDouble()),
                formatAmount(price.toDouble())};
    }
};

// The query yields PLU, quantity, weight, price, name. The cells are reordered to PLU, name,
// quantity, weight, price to match the columns. Weight and price are rounded to three decimals by
// formatAmount.
QStringList detailCells(const QSqlQuery& query) {
    return {query.value(0).toString(), query.value(4).toString(), query.value(1).toString(),
            formatAmount(query.value(2).toDouble()), formatAmount(query.value(3).toDouble())};
}

// For the error window, the message-box text repeats the caption. The details show DatabaseError's
// class name, then the message on the next line.
ReportFailure errorWindowFailure(const QString& caption, const QString& message) {
    ReportFailure failure;
    failure.errorWindow = true;
    failure.caption = caption;
    failure.text = failure.caption;
    failure.details = DatabaseError::className() + QLatin1Char('\n') + message;
    return failure;
}

} // namespace

// Returns an RDate condition whose params follow the order of its placeholders, plus a heading
// appended to the report title.
PeriodFilter salesPeriodFilter(const Dialect& dialect,
                               const localisation::TLanguageConvertor& language, SalesPeriod period,
                               const QDate& date) {
    const SectionTexts texts(language, QStringLiteral("repcfg"));
    const QString year = dialect.datePart(DatePart::Year, QStringLiteral("RDate"));
    switch (period) {
    case SalesPeriod::Day:
        // Day: only rows whose RDate equals the date.
        return {QStringLiteral("(RDate = ?)"),
                {date},
                texts(16, " for ") + date.toString(QLatin1String(kDateFormat))};
    case SalesPeriod::Week:
        // Week: the seven days ending at the date, inclusive. For a date on the 10th, days 4 to 10
        // match; the 3rd fails "RDate > ?".
        return {QStringLiteral("(RDate <= ?) and (RDate > ?)"),
                {date, date.addDays(-7)},
                texts(20, " last week from ") + date.toString(QLatin1String(kDateFormat))};
    case SalesPeriod::Month:
        // Month: compares the extracted month and year parts, bound in the same order as %1 and
        // %2. The heading has an unpadded month, so month 3 shows as "3." followed by the year.
        return {QStringLiteral("(%1 = ?) and (%2 = ?)")
                    .arg(dialect.datePart(DatePart::Month, QStringLiteral("RDate")), year),
                {date.month(), date.year()},
                texts(16, " for ") + QString::number(date.month()) + QLatin1Char('.') +
                    QString::number(date.year())};
    case SalesPeriod::Year:
        return {QStringLiteral("(%1 = ?)").arg(year),
                {date.year()},
                texts(16, " for ") + QString::number(date.year()) + texts(19, " year")};
    }
    return {};
}

ReportResult salesReportByDevice(const Connection& connection,
                                 const localisation::TLanguageConvertor& language,
                                 const NamedNumber& device, SalesPeriod period, const QDate& date) {
    const SectionTexts texts(language, QStringLiteral("screport"));
    ReportResult result;
    try {
        const PeriodFilter filter = salesPeriodFilter(connection.dialect(), language, period, date);
        // The device number comes first because "R.Scale = ?" precedes the period condition in the
        // SQL.
        QVariantList params{device.number};
        params += filter.params;
        QSqlQuery query = runSql(
            connection.db(),
            QStringLiteral("select R.PLU, R.Quantity, R.Weight, R.Price, %1 from Report R "
                           "left join TPLU P on P.PLUNUMBER = R.PLU where (R.Scale = ?) and %2 "
                           "order by R.PLU")
                .arg(pluNameExpression(connection.dialect()), filter.condition),
            params);
        ReportDocument doc;
        doc.date = QDate::currentDate();
        doc.windowTitle = texts(3, "PLU list");
        doc.header = texts(4, "Scale PLU report");
        doc.pageText = texts(5, "Page");
        doc.title = texts(15, "Commodity report for scales") + QString::number(device.number) +
                    filter.heading;
        // A single group for the one device, with its header and footer bands. The column titles
        // repeat under the header.
        doc.columnTitlesPerGroup = true;
        doc.columns = {{texts(7, "PLU number"), 2, Align::Right},
                       {texts(8, "PLU name"), 7},
                       {texts(9, "Weighings"), 2, Align::Right},
                       {texts(10, "Total weight, kg"), 3, Align::Right},
                       {texts(11, "Total price"), 3, Align::Right}};
        ReportGroup group;
        group.header = texts(6, "Scale") + QLatin1Char(' ') + QString::number(device.number) +
                       QLatin1Char(' ') + device.name;
        Sums sums;
        while (query.next()) {
            group.rows.push_back({detailCells(query)});
            sums.add(query.value(1).toLongLong(), query.value(2).toDouble(),
                     query.value(3).toDouble());
        }
        // The footer and the summary are built from the same sums, because only one device is
        // reported.
        group.footer = sums.cells(texts(12, "Total for scale N:") + QLatin1Char(' ') +
                                  QString::number(device.number));
        doc.groups.push_back(std::move(group));
        doc.summary = sums.cells(texts(13, "Total for all scales:"));
        result.document = std::move(doc);
    } catch (const DatabaseError& e) {
        result.failure =
            errorWindowFailure(texts(16, "Error in report generation process"), e.message());
    }
    return result;
}

ReportResult salesReportTotal(const Connection& connection,
                              const localisation::TLanguageConvertor& language, SalesPeriod period,
                              const QDate& date) {
    const SectionTexts texts(language, QStringLiteral("screport2"));
    ReportResult result;
    try {
        const PeriodFilter filter = salesPeriodFilter(connection.dialect(), language, period, date);
        // The inner query sums each PLU over all devices before the join, so every PLU gives one
        // row. Only the filter's params are bound.
        QSqlQuery query =
            runSql(connection.db(),
                   QStringLiteral("select T.PLU, T.Quantity, T.Weight, T.Price, %1 from "
                                  "(select PLU, sum(Quantity) as Quantity, sum(Weight) as Weight, "
                                  "sum(Price) as Price from Report where %2 group by PLU) T "
                                  "left join TPLU P on P.PLUNUMBER = T.PLU order by T.PLU")
                       .arg(pluNameExpression(connection.dialect()), filter.condition),
                   filter.params);
        ReportDocument doc;
        doc.date = QDate::currentDate();
        doc.windowTitle = texts(3, "PLU list");
        doc.header = texts(4, "Total PLU report");
        doc.pageText = texts(5, "Page");
        doc.title = texts(13, "PLU total report ") + filter.heading;
        doc.columns = {{texts(6, "PLU number"), 2, Align::Right},
                       {texts(7, "PLU name"), 7},
                       {texts(8, "Weighings"), 2, Align::Right},
                       {texts(9, "Total weight, kg"), 3, Align::Right},
                       {texts(10, "Total price"), 3, Align::Right}};
        ReportGroup group;
        Sums sums;
        while (query.next()) {
            group.rows.push_back({detailCells(query)});
            sums.add(query.value(1).toLongLong(), query.value(2).toDouble(),
                     query.value(3).toDouble());
        }
        doc.groups.push_back(std::move(group));
        // No group header or footer here; the totals appear only in the summary band.
        doc.summary = sums.cells(texts(11, "TOTAL :"));
        result.document = std::move(doc);
    } catch (const DatabaseError& e) {
        result.failure =
            errorWindowFailure(texts(14, "Error in report generation process"), e.message());
    }
    return result;
}

} // namespace zendra::catalogue::reports
