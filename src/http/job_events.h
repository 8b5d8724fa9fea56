// Turns the engine's notifications into the events of the event stream: a job
// started ("job-start"), a device's progress ("progress": percent of the list in
// progress, records sent and skipped as unchanged so far), a device's result
// ("result": the upload log's status code and text) and the job's end
// ("job-end", with every device's result).
//
// Threads: the server's thread (notifications are handed over queued).
#pragma once

#include "catalogue/reports/upload_log_report.h"
#include "platform/notifications.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zendra::http {

struct StreamEvent {
    QByteArray name;
    QJsonObject data;
};

class JobEvents {
public:
    // jobId: the API job in progress, if any, named in job-start and job-end.
    JobEvents(catalogue::reports::UploadLogTexts texts, std::function<std::optional<int>()> jobId)
        : texts_(std::move(texts)), jobId_(std::move(jobId)) {}

    std::vector<StreamEvent> take(const platform::Notification& notification);

private:
    struct DeviceProgress {
        std::uint32_t maximum = 0;
        std::uint32_t position = 0;
        std::uint32_t sent = 0;
        std::uint32_t skipped = 0;
    };
    QJsonObject progressOf(int device, const DeviceProgress& progress) const;
    QJsonValue jobIdValue() const;

    catalogue::reports::UploadLogTexts texts_;
    std::function<std::optional<int>()> jobId_;
    QMap<int, DeviceProgress> devices_;
    QJsonArray results_;
};

} // namespace zendra::http
