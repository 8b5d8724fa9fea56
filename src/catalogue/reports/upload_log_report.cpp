// The upload log report; see upload_log_report.h.
#include "catalogue/reports/upload_log_report.h"

#include <QHash>
#include <QTime>

namespace zendra::catalogue::reports {

// Builds the report in two reads: the SETUP devices go into a map first, then the day's Log rows
// are turned into lines of a single group. A DatabaseError thrown by either read or by a row sets
// result.failure from the logrpt texts, and result.document is then never assigned.
ReportResult uploadLogReport(const Connection& connection,
                             const localisation::TLanguageConvertor& language,
                             const UploadLogTexts& names, const QDate& day) {
    const SectionTexts texts(language, QStringLiteral("logrpt"));
    ReportResult result;
    try {
        // Keyed by SETUP.NUM and holding the IP and the name, so that each log row finds its
        // device by number without a join.
        QHash<int, std::pair<QString, QString>> devices;
        QSqlQuery setup =
            runSql(connection.db(), QStringLiteral("select NUM, IP, Name from SETUP"));
        while (setup.next())
            devices.insert(setup.value(0).toInt(),
                           {setup.value(1).toString(), setup.value(2).toString()});
        QSqlQuery query = runSql(connection.db(),
                                 QStringLiteral("select UPLDDate, UPLDTime, Scale, UPLDObject, "
                                                "HResult from Log where UPLDDate = ? "
                                                "order by UPLDTime desc"),
                                 {day});
        ReportDocument doc;
        doc.date = QDate::currentDate();
        doc.landscape = true;
        doc.windowTitle = texts(3, "Scale upload log");
        doc.title = texts(4, "Scale upload log");
        doc.pageText = texts(12, "Page");
        doc.columns = {{texts(5, "Date"), 2},
                       {texts(6, "Time"), 2},
                       {texts(7, "Scale"), 1, Align::Right},
                       {texts(8, "IP-Address"), 3},
                       {texts(9, "Scale name"), 4},
                       {texts(10, "Object name"), 4},
                       {texts(11, "Results"), 5}};
        ReportGroup group;
        while (query.next()) {
            const int scale = query.value(2).toInt();
            const int object = query.value(3).toInt();
            const int status = query.value(4).toInt();
            // A scale number that has no SETUP row yields a default pair, so its address and name
            // cells are empty and the row is still shown.
            const auto device = devices.value(scale);
            ReportLine line;
            // The cells follow the column order set above. When a callback in names is empty, the
            // raw number is shown instead, e.g. object 7 shows as "7".
            line.cells = {query.value(0).toDate().toString(QStringLiteral("dd.MM.yyyy")),
                          query.value(1).toTime().toString(QStringLiteral("hh:mm:ss")),
                          QString::number(scale),
                          device.first,
                          device.second,
                          names.objectName ? names.objectName(object) : QString::number(object),
                          names.resultText ? names.resultText(status) : QString::number(status)};
            // Only rows whose status equals kJobEndStatus are shaded. For example, status 11 with
            // object 15 gives Green, and status 11 with object 3 gives Red; every other status
            // stays unshaded.
            if (status == kJobEndStatus)
                line.shade = object == kSuccessfulUploadKind ? RowShade::Green : RowShade::Red;
            group.rows.push_back(std::move(line));
        }
        // One group is always pushed, so a day without log rows gives a document with a single
        // empty group.
        doc.groups.push_back(std::move(group));
        result.document = std::move(doc);
    } catch (const DatabaseError& e) {
        // text-table uploadLogFailure: logrpt
        // text-numbers uploadLogFailureError: logrpt 15 "Error "
        // text-numbers uploadLogFailureWith: logrpt 16 " with message "
        // text-numbers uploadLogFailureAdvice: logrpt 17 "Call the administrator"
        result.failure =
            failureMessage(texts, {14, "Scale upload report generation", 15, 16, 17, 18, "Error"},
                           DatabaseError::className(), e.message());
    }
    return result;
}

} // namespace zendra::catalogue::reports
