// Engine notifications as stream events; see job_events.h.
#include "http/job_events.h"

#include <QDateTime>

namespace zendra::http {
namespace {

// Statuses of device 0 that mark a job's start and end.
constexpr std::uint16_t kJobStarted = 33;
constexpr std::uint16_t kJobEnded = 11;
// Statuses that tell what is going on rather than how a device ended: the
// start of an object kind, a labeller's pause, free texts and a device's start.
constexpr std::uint16_t kNotResults[] = {14, 26, 1001, 1002};

} // namespace

// Asks the callback at event time; null when there is no callback or no API job, e.g. for a job
// the engine started on its own.
QJsonValue JobEvents::jobIdValue() const {
    const std::optional<int> id = jobId_ ? jobId_() : std::nullopt;
    return id ? QJsonValue(*id) : QJsonValue();
}

// One decimal, capped at 100: position 1 of 3 gives 33.333…, qRound(333.33) is 333, so 33.3; a
// maximum of 0 gives 0.
QJsonObject JobEvents::progressOf(int device, const DeviceProgress& progress) const {
    const double percent =
        progress.maximum == 0 ? 0.0 : 100.0 * double(progress.position) / double(progress.maximum);
    return QJsonObject{{QStringLiteral("device"), device},
                       {QStringLiteral("percent"), qRound(std::min(percent, 100.0) * 10) / 10.0},
                       {QStringLiteral("sent"), qint64(progress.sent)},
                       {QStringLiteral("skipped"), qint64(progress.skipped)}};
}

std::vector<StreamEvent> JobEvents::take(const platform::Notification& notification) {
    std::vector<StreamEvent> events;
    if (notification.message == platform::UM_PROGRESS) {
        const int device = int(notification.device);
        // Progress without a device produces no event.
        if (device == 0)
            return events;
        // The first notice for a device creates a zeroed entry.
        DeviceProgress& progress = devices_[device];
        const std::uint16_t what = platform::statusCodeOf(notification);
        const std::uint32_t value = notification.lParam;
        // A new list resets the position but keeps sent and skipped, which add up across the
        // device's lists.
        if (what == platform::kProgressSetMaximum) {
            progress.maximum = value;
            progress.position = 0;
        } else if (what == platform::kProgressSetPosition) {
            // Positions count acknowledged records and only grow within a list.
            if (value > progress.position)
                progress.sent += value - progress.position;
            progress.position = value;
        } else if (what == platform::kProgressSkippedUnchanged) {
            progress.skipped += value;
        } else {
            // Other progress codes change nothing and emit no event.
            return events;
        }
        events.push_back({"progress", progressOf(device, progress)});
        return events;
    }
    if (notification.message != platform::UM_STATUS)
        return events;
    const std::uint16_t status = platform::statusCodeOf(notification);
    for (const std::uint16_t passing : kNotResults)
        if (status == passing)
            return events;
    // For UM_STATUS the device is in lParam, not in the device field used for progress.
    const int device = int(notification.lParam);
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    // A new job clears the counters and results kept from the previous one.
    if (device == 0 && status == kJobStarted) {
        devices_.clear();
        results_ = QJsonArray();
        events.push_back({"job-start", QJsonObject{{QStringLiteral("job"), jobIdValue()},
                                                   {QStringLiteral("time"), now}}});
    } else if (device == 0 && status == kJobEnded) {
        // job-end lists every result since job-start; results_ stays until the next job-start
        // clears it.
        events.push_back({"job-end", QJsonObject{{QStringLiteral("job"), jobIdValue()},
                                                 {QStringLiteral("time"), now},
                                                 {QStringLiteral("devices"), results_}}});
    } else if (device > 0) {
        // A device that sent no progress reports zero counts.
        QJsonObject result = devices_.contains(device) ? progressOf(device, devices_.value(device))
                                                       : progressOf(device, DeviceProgress{});
        // Status 0 forces the percent to 100 whatever the counters said.
        if (status == 0)
            result.insert(QStringLiteral("percent"), 100.0);
        result.insert(QStringLiteral("status"), int(status));
        result.insert(QStringLiteral("text"), texts_.resultText(status));
        result.insert(QStringLiteral("time"), now);
        results_.append(result);
        events.push_back({"result", result});
    }
    return events;
}

} // namespace zendra::http
