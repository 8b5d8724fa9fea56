// The engine's job factory for every device channel: makes the job body of the
// channel class asked for. Channels not built yet give nullptr (the engine then
// skips them). Created and called on the engine thread.
#pragma once

#include "catalogue/database.h"
#include "catalogue/settings.h"
#include "catalogue/tdm1.h"
#include "channels/packer/ftp_uploader.h"
#include "core/job.h"
#include "platform/error_report.h"
#include "platform/tcp_client.h"
#include "scalelink/record_source.h"
#include "scalelink/uploader.h"
#include "supervision/echo_test.h"

#include <functional>
#include <optional>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::channels {

// What the channels work with. References must outlive the factory.
struct ChannelEnvironment {
    const catalogue::Database& database;
    // The settings as the engine loaded them; read once per job.
    std::function<catalogue::Settings()> settings;
    const localisation::TLanguageConvertor& language;
    platform::ErrorSink& errors;
    scalelink::RecordServices* records = nullptr; // scale record builders and parsers
    supervision::EchoTest& echo;
    std::function<int()> currentUserId;
    // The device selected in the device list (clear PLU); none when there is none.
    std::function<std::optional<int>()> selectedDevice;
    platform::TcpTimeouts scaleTimeouts;
    FtpRetryTimes packerRetry;
};

// The environment of a data module that is connected and logged in: its database,
// settings, texts, error sink and current user. The data module and `echo` must
// outlive the factory.
ChannelEnvironment dataModuleEnvironment(catalogue::TDM1& dm, scalelink::RecordServices* records,
                                         supervision::EchoTest& echo,
                                         std::function<std::optional<int>()> selectedDevice = {});

class ChannelJobFactory : public core::JobFactory {
public:
    explicit ChannelJobFactory(ChannelEnvironment environment);

    std::unique_ptr<core::Job> create(const core::JobRequest& request,
                                      platform::NotificationSink& sink) override;

    // Per device and kind, what the scale jobs sent and skipped as unchanged,
    // added up over every scale job made here until cleared (e.g. per engine job).
    scalelink::DeviceResults& scaleResults() { return scaleResults_; }

private:
    ChannelEnvironment environment_;
    scalelink::DownloadMemory downloads_;
    scalelink::DeviceResults scaleResults_;
};

} // namespace zendra::channels
