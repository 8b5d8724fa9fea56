// The transactional report: PLU sales per operator session, by device, by
// operator or not grouped, or without sessions for DI-90 scales. Every run
// stages the operator sessions of its window in the session table under this
// instance's tag, reads the sales of the window, matches each sale to the
// session of its device that contains it and began last (a sale inside two
// overlapping sessions counts once), groups the result and empties the session
// tables again, also after an error.
//
// Threads: the connection's thread.
#pragma once

#include "catalogue/database.h"
#include "platform/fixed4.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace zendra::catalogue::reports {

enum class TransGrouping { Devices, Operators, None };

struct TransOptions {
    QDate from;
    QDate to;
    QTime shiftStart;
    std::optional<int> device;     // none: all devices
    std::optional<int> operatorId; // none: all operators (ignored for DI-90)
    TransGrouping grouping = TransGrouping::Devices;
    bool di90 = false;
};

// Sales are taken from `start` to `end`; sessions whose end lies from
// `sessionsFrom` (three days before the start) on.
struct TransWindow {
    QDateTime start;
    QDateTime end;
    QDateTime sessionsFrom;
};
TransWindow transWindow(const TransOptions& options);

// One line of the report: a group of sales, or one sale when not grouped.
struct TransLine {
    int scale = 0;
    QString scaleName;
    int clerk = 0;
    QString operatorName;
    qint64 plu = 0;
    QString pluName;
    qint64 quantity = 0;
    platform::Fixed4 weight;
    platform::Fixed4 price;
    qint64 timeMs = 0; // the sale's time (not grouped), ms since 1970 as wall time
};

struct TransData {
    TransOptions options;
    TransWindow window;
    std::vector<TransLine> lines; // in report order
};

struct TransFailure {
    bool staging = false; // the session tables could not be emptied or filled
    QString message;
};

// Runs the report. `sessionId` tags the staged rows, `now` is their staging time.
std::optional<TransData> runTransReport(const Connection& connection, const TransOptions& options,
                                        const QString& sessionId, const QDateTime& now,
                                        TransFailure* failure);

QString transSaleTime(qint64 timeMs);

} // namespace zendra::catalogue::reports
