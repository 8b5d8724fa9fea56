// TUploader: the scale job thread body. Created for one job code (object kind), it
// builds its device list for the current user and serves the devices one after
// another: busy test, records, busy mark, echo test and connection, exchange,
// status, close, and the busy mark cleared again in every case. It also runs the
// sales report, operator log and transaction downloads. Runs on the engine's job
// thread; it opens its own database connection there.
#pragma once

#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "core/job.h"
#include "platform/error_report.h"
#include "platform/tcp_client.h"
#include "scalelink/device_results.h"
#include "scalelink/record_source.h"
#include "supervision/echo_test.h"

#include <QByteArray>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::scalelink {

// The operator logs that the last operator-log job of an automatic transaction
// report read to their end, kept per device instead of stored: the transaction
// job that follows stores a device's log together with its sales, all or
// nothing, and clears the log only then. Shared by the jobs of one factory and
// by the worker threads of a job that serves several devices at once.
class DownloadMemory {
public:
    void beginOperatorLogs() {
        std::lock_guard lock(mutex_);
        operatorLogs_.clear();
    }
    void operatorLogComplete(int device, std::vector<QByteArray> records) {
        std::lock_guard lock(mutex_);
        operatorLogs_[device] = std::move(records);
    }
    // The device's complete log, handed over once; nullopt when it was not
    // read to its end.
    std::optional<std::vector<QByteArray>> takeOperatorLog(int device) {
        std::lock_guard lock(mutex_);
        const auto found = operatorLogs_.find(device);
        if (found == operatorLogs_.end())
            return std::nullopt;
        std::vector<QByteArray> records = std::move(found->second);
        operatorLogs_.erase(found);
        return records;
    }

private:
    std::mutex mutex_;
    std::map<int, std::vector<QByteArray>> operatorLogs_;
};

// What a scale job works with. References must outlive the job.
struct UploaderEnvironment {
    const catalogue::Database& database;
    catalogue::Settings settings; // as the engine loaded them for this job
    const localisation::TLanguageConvertor& language;
    platform::ErrorSink& errors;
    RecordServices* records = nullptr; // builders and parsers; null: none (status 7)
    supervision::EchoTest& echo;
    DownloadMemory* downloads = nullptr;
    int userId = 0;
    std::optional<int> selectedDevice; // job 13: the device selected in the device list
    platform::TcpTimeouts timeouts;
    DeviceResults* results = nullptr; // per-device counts of the job; null: not kept
};

class TUploader : public core::Job {
public:
    TUploader(const core::JobRequest& request, UploaderEnvironment environment,
              platform::NotificationSink& sink);

    void run() override;
    void requestStop() override { stop_ = true; }

    int jobCode() const { return request_.jobCode; }

private:
    core::JobRequest request_;
    UploaderEnvironment environment_;
    platform::NotificationSink& sink_;
    std::atomic<bool> stop_{false};
};

} // namespace zendra::scalelink
