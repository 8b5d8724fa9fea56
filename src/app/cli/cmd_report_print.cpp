// zendra-cli report-print: produces any report as a PDF file (and the
// transactional report as its CSV file) without a window, with the options of
// the selection windows, so a server can make reports from cron and mail them.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"
#include "catalogue/reports/catalogue_lists.h"
#include "catalogue/reports/sales_report.h"
#include "catalogue/reports/trans_report_output.h"
#include "catalogue/reports/upload_log_report.h"
#include "platform/safe_file.h"
#include "printing/report_painter.h"
#include "printing/upload_log_texts.h"

namespace zendra::cli {
namespace {

using namespace catalogue::reports;

// Each report kind lists its own options; --csv is accepted only for trans.
const char* kUsage =
    "usage: report-print KIND [options] --pdf FILE | --csv FILE\n"
    "  plu-list --device N\n"
    "  upload-log [--date YYYY-MM-DD]\n"
    "  sales [--device N] [--period day|week|month|year] [--date YYYY-MM-DD]\n"
    "  group-list --department N | --group N [--order number|name]\n"
    "  trans [--grouping devices|operators|none] [--from DATE] [--to DATE] [--device N]\n"
    "        [--operator ID] [--di90 | --no-di90] [--shift HH:MM]   (also --csv FILE)";

// Collects options from `rest`. Each accessor removes what it consumes, so anything still in
// `rest` afterwards is unknown. `bad` and `problem` keep only the latest error, which callers
// report after all options are taken.
struct Options {
    QStringList rest;
    bool bad = false;
    QString problem;

    // A missing value sets `bad` and the problem text. takeOption still decides what is returned.
    std::optional<QString> take(const char* name) {
        bool missing = false;
        auto value = takeOption(rest, QString::fromLatin1(name), &missing);
        if (missing) {
            bad = true;
            problem = QStringLiteral("option '%1' needs a value").arg(QLatin1String(name));
        }
        return value;
    }
    // Removes every copy of the flag and reports whether there was one.
    bool flag(const char* name) { return rest.removeAll(QString::fromLatin1(name)) > 0; }
    // An invalid date is still returned, inside the optional, with `bad` set. Callers must test
    // `bad` before they use the value.
    std::optional<QDate> date(const char* name) {
        const auto text = take(name);
        if (!text)
            return std::nullopt;
        const QDate value = QDate::fromString(*text, Qt::ISODate);
        if (!value.isValid()) {
            bad = true;
            problem = QStringLiteral("'%1' is not a date (YYYY-MM-DD)").arg(*text);
        }
        return value;
    }
    // Bounds are inclusive and are checked by parseNumber. Text out of range or not a number sets
    // `bad` and returns empty.
    std::optional<qint64> number(const char* name, qint64 lowest, qint64 highest) {
        const auto text = take(name);
        if (!text)
            return std::nullopt;
        const auto value = parseNumber(*text, lowest, highest);
        if (!value) {
            bad = true;
            problem =
                QStringLiteral("'%1' is not a valid value for %2").arg(*text, QLatin1String(name));
        }
        return value;
    }
    // Matches the value exactly against the keys in order and returns the first match. An unknown
    // word sets `bad`, so a misspelt choice is not silently treated as the default.
    template <typename T>
    std::optional<T> choice(const char* name,
                            std::initializer_list<std::pair<const char*, T>> map) {
        const auto text = take(name);
        if (!text)
            return std::nullopt;
        for (const auto& [key, value] : map)
            if (*text == QLatin1String(key))
                return value;
        bad = true;
        problem =
            QStringLiteral("'%1' is not a valid value for %2").arg(*text, QLatin1String(name));
        return std::nullopt;
    }
};

// Linear search over deviceList. It returns the whole entry so reports can use the device's name
// as well as its number.
std::optional<NamedNumber> findDevice(const catalogue::Connection& connection, qint64 number) {
    for (const NamedNumber& device : deviceList(connection))
        if (device.number == number)
            return device;
    return std::nullopt;
}

// Details, when present, go on their own line below the main text.
int showFailure(CatalogueCommand& command, const ReportFailure& failure) {
    QString text = failure.text;
    if (!failure.details.isEmpty())
        text += QLatin1Char('\n') + failure.details;
    return command.fail(text);
}

// A result without a document carries its failure, which is shown instead. On success it prints
// `FILE: N rows`.
int writePdf(CatalogueCommand& command, const ReportResult& result, const QString& file) {
    if (!result.document)
        return showFailure(command, result.failure);
    QString error;
    if (!printing::writeReportPdf(*result.document, file, &error))
        return command.fail(error);
    command.line(QStringLiteral("%1: %2 rows").arg(file).arg(result.document->rowCount()));
    return kExitOk;
}

} // namespace

// The report kind is the first argument. The output options are taken before the kind is examined,
// so every branch sees `rest` without them.
int runReportPrintCommand(CliContext& context, const QStringList& args) {
    if (args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    const QString kind = args.first();
    // Aggregate initialisation puts the arguments after the kind into `rest`.
    Options o{args.mid(1)};
    const auto pdf = o.take("--pdf");
    const auto csv = o.take("--csv");
    // Exactly one output is required, and CSV only for trans. For example, both options give a
    // usage error, as does `sales --csv x`. When an option lacked its value, this check is skipped
    // so the branch below reports that problem instead.
    if (!o.bad && (pdf.has_value() == csv.has_value() || (csv && kind != QLatin1String("trans"))))
        return context.usageError(QStringLiteral("give one of --pdf FILE or --csv FILE (CSV: "
                                                 "trans only)\n") +
                                  QString::fromLatin1(kUsage));

    if (kind == QLatin1String("plu-list")) {
        // Required here: an absent --device is a usage error.
        const auto device = o.number("--device", 1, 32767);
        if (o.bad || !o.rest.isEmpty() || !device)
            return context.usageError(o.bad ? o.problem : QString::fromLatin1(kUsage));
        return runWithCatalogue(context, [&](CatalogueCommand& command) {
            const auto found = findDevice(command.dm.connection(), *device);
            if (!found)
                return command.fail(QStringLiteral("there is no device %1").arg(*device));
            // `*pdf` is present because the check above allows --csv only for trans.
            return writePdf(command,
                            pluListByDevice(command.dm.connection(), command.dm.settings(),
                                            command.session.texts(), *found),
                            *pdf);
        });
    }
    if (kind == QLatin1String("upload-log")) {
        // Defaults to today.
        const QDate day = o.date("--date").value_or(QDate::currentDate());
        if (o.bad || !o.rest.isEmpty())
            return context.usageError(o.bad ? o.problem : QString::fromLatin1(kUsage));
        return runWithCatalogue(context, [&](CatalogueCommand& command) {
            const auto& texts = command.session.texts();
            return writePdf(command,
                            uploadLogReport(command.dm.connection(), texts,
                                            printing::uploadLogTexts(texts), day),
                            *pdf);
        });
    }
    if (kind == QLatin1String("sales")) {
        // Optional for sales. Without it the total over all devices is produced; the period
        // defaults to a day and the date to today.
        const auto device = o.number("--device", 1, 32767);
        const SalesPeriod period = o.choice<SalesPeriod>("--period", {{"day", SalesPeriod::Day},
                                                                      {"week", SalesPeriod::Week},
                                                                      {"month", SalesPeriod::Month},
                                                                      {"year", SalesPeriod::Year}})
                                       .value_or(SalesPeriod::Day);
        const QDate day = o.date("--date").value_or(QDate::currentDate());
        if (o.bad || !o.rest.isEmpty())
            return context.usageError(o.bad ? o.problem : QString::fromLatin1(kUsage));
        return runWithCatalogue(context, [&](CatalogueCommand& command) {
            const auto& connection = command.dm.connection();
            const auto& texts = command.session.texts();
            if (!device) {
                // As in the window: the total over all devices is not offered when
                // groups are bound to devices.
                if (command.dm.settings().Communication.GroupToDVC)
                    return command.fail(QStringLiteral(
                        "groups are bound to devices (GroupToDVC): give --device N"));
                return writePdf(command, salesReportTotal(connection, texts, period, day), *pdf);
            }
            // An unknown device number fails with its own message before any report is built.
            const auto found = findDevice(connection, *device);
            if (!found)
                return command.fail(QStringLiteral("there is no device %1").arg(*device));
            return writePdf(command, salesReportByDevice(connection, texts, *found, period, day),
                            *pdf);
        });
    }
    if (kind == QLatin1String("group-list")) {
        // Exactly one of --department and --group must be given. Both or neither is a usage error.
        const auto department = o.number("--department", 0, 2147483647);
        const auto group = o.number("--group", 0, 2147483647);
        const GroupListOrder order =
            o.choice<GroupListOrder>("--order", {{"number", GroupListOrder::ByNumber},
                                                 {"name", GroupListOrder::ByName}})
                .value_or(GroupListOrder::ByNumber);
        if (o.bad || !o.rest.isEmpty() || department.has_value() == group.has_value())
            return context.usageError(o.bad ? o.problem : QString::fromLatin1(kUsage));
        // The mode follows the option given, and the same option supplies the number passed to
        // groupListRows.
        const GroupListMode mode = group ? GroupListMode::Group : GroupListMode::Department;
        return runWithCatalogue(context, [&](CatalogueCommand& command) {
            QString error;
            const auto rows = groupListRows(command.dm.connection(), mode,
                                            group ? *group : *department, order, &error);
            // The database error is shown after the localised prefix.
            if (!rows)
                return command.fail(
                    command.session.texts().GetText(QStringLiteral("fmGRP"), 11,
                                                    QStringLiteral("Error working with database")) +
                    QStringLiteral(": ") + error);
            // This report builds its rows and document in two steps, so the result is put together
            // here for writePdf.
            ReportResult result;
            result.document = groupListDocument(command.session.texts(), mode, *rows);
            return writePdf(command, result, *pdf);
        });
    }
    if (kind == QLatin1String("trans")) {
        TransOptions options;
        options.grouping =
            o.choice<TransGrouping>("--grouping", {{"devices", TransGrouping::Devices},
                                                   {"operators", TransGrouping::Operators},
                                                   {"none", TransGrouping::None}})
                .value_or(TransGrouping::Devices);
        // By default the report runs from yesterday through today.
        options.from = o.date("--from").value_or(QDate::currentDate().addDays(-1));
        options.to = o.date("--to").value_or(QDate::currentDate());
        const auto device = o.number("--device", 1, 32767);
        const auto operatorId = o.number("--operator", 0, 2147483647);
        const bool di90 = o.flag("--di90");
        const bool noDi90 = o.flag("--no-di90");
        // The shift time is checked right away. A bad time ends the command before the remaining
        // options are checked.
        const auto shift = o.take("--shift");
        QTime shiftTime;
        if (shift) {
            shiftTime = QTime::fromString(*shift, QStringLiteral("H:mm"));
            if (!shiftTime.isValid())
                return context.usageError(
                    QStringLiteral("'%1' is not a time of day (HH:MM)").arg(*shift));
        }
        // Giving --di90 and --no-di90 together is a usage error, as is any unknown option.
        if (o.bad || !o.rest.isEmpty() || (di90 && noDi90))
            return context.usageError(o.bad ? o.problem : QString::fromLatin1(kUsage));
        // Device and operator filters are set only when given. Otherwise they stay at their
        // TransOptions defaults.
        if (device)
            options.device = int(*device);
        if (operatorId)
            options.operatorId = int(*operatorId);
        return runWithCatalogue(context, [&](CatalogueCommand& command) {
            const auto& settings = command.dm.settings().Communication;
            // --di90 turns the mode on and --no-di90 turns it off. Without either flag, the
            // DI90Report setting decides; for example, the setting true with no flag gives DI-90.
            options.di90 = di90 || (!noDi90 && settings.DI90Report);
            // The shift start comes from the settings unless --shift was given.
            options.shiftStart = shift ? shiftTime : settings.ShiftStart.time();
            if (options.di90) {
                // As in the window: no operators under DI-90.
                options.operatorId.reset();
                if (options.grouping == TransGrouping::Operators)
                    options.grouping = TransGrouping::Devices;
            }
            const auto& texts = command.session.texts();
            TransFailure failure;
            // The current time and the instance tag go to the report run. A failure comes back
            // through `failure` and is turned into localised text.
            const auto data =
                runTransReport(command.dm.connection(), options, command.dm.instanceTag(),
                               QDateTime::currentDateTime(), &failure);
            if (!data)
                return showFailure(command, transFailure(texts, options.grouping, failure));
            // PDF when --pdf was given. Otherwise --csv must be present, because exactly one of
            // the two passed the check above.
            if (pdf) {
                ReportResult result;
                result.document = transDocument(texts, *data);
                return writePdf(command, result, *pdf);
            }
            QString error;
            // The CSV is written with the system's CSV format. The row count printed is the number
            // of report lines.
            if (!platform::writeFileSafely(*csv, transCsv(texts, *data, CsvFormat::system()),
                                           &error))
                return command.fail(transSaveErrorMessage(texts, options.grouping, error).text);
            command.line(QStringLiteral("%1: %2 rows").arg(*csv).arg(data->lines.size()));
            return kExitOk;
        });
    }
    // Reached for any kind not handled above, even when an option was malformed.
    return context.usageError(QStringLiteral("unknown report '%1'\n").arg(kind) +
                              QString::fromLatin1(kUsage));
}

} // namespace zendra::cli
