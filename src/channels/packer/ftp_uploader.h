// TFTPUploader: the packer job thread body. Created for one job code (0 PLUs,
// 9 ingredients, 12 special messages, 8 sales report; others do nothing), it
// builds its packer list for the current user and serves the packers one after
// another: busy test, the file built in memory, busy mark, echo test, FTP
// login, transfer, and the busy mark cleared again in every case. The report
// job reads each packer's report file, stores its rows and can reset it. Runs
// on the engine's job thread; it opens its own database connection there.
#pragma once

#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "core/job.h"
#include "platform/error_report.h"
#include "supervision/echo_test.h"

#include <atomic>
#include <chrono>
#include <cstddef>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::channels {

// How often and for how long the packer job tries again to log in and to open
// a file. Tests shorten them.
struct FtpRetryTimes {
    std::chrono::milliseconds interval{5000};
    std::chrono::milliseconds limit{120000};
};

// The largest report file a packer job reads: some hundred thousand lines, far
// more than any packer holds PLUs; a larger file is refused (status 25) rather
// than read into memory.
inline constexpr std::size_t kPackerReportLimit = 64 * 1024 * 1024;

// What a packer job works with. References must outlive the job.
struct FtpUploaderEnvironment {
    const catalogue::Database& database;
    catalogue::Settings settings; // as the engine loaded them for this job
    const localisation::TLanguageConvertor& language;
    platform::ErrorSink& errors;
    supervision::EchoTest& echo;
    int userId = 0;
    FtpRetryTimes retry;
    std::chrono::milliseconds ftpTimeout{30000}; // connecting and each server reply
};

class TFTPUploader : public core::Job {
public:
    TFTPUploader(const core::JobRequest& request, FtpUploaderEnvironment environment,
                 platform::NotificationSink& sink);

    void run() override;
    void requestStop() override { stop_ = true; }

    int jobCode() const { return request_.jobCode; }

private:
    core::JobRequest request_;
    FtpUploaderEnvironment environment_;
    platform::NotificationSink& sink_;
    std::atomic<bool> stop_{false};
};

} // namespace zendra::channels
