// The engine's one interface to the device channels: a job thread body of one
// channel class, created for one job code. The engine runs it on its own thread,
// waits for it and destroys it; the job reports only through notifications.
#pragma once

#include "platform/notifications.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace zendra::core {

enum class JobClass {
    Uploader,       // scales (TUploader)
    FtpUploader,    // packers (TFTPUploader)
    MarkUploader,   // labellers (TMarkUploader)
    Hi700,          // HI-700 labellers (THi700)
    FiliaxUploader, // branch export (TFiliaxUploader); takes no job code
};

class Job {
public:
    virtual ~Job() = default;
    // Serves the channel's device list once and returns. Runs on a job thread.
    virtual void run() = 0;
    // Asks a running job to stop at the next record; callable from any thread.
    virtual void requestStop() {}
};

// What the engine asks of a channel: the class, the job code (object kind) and the
// engine's automatic-report flags at the moment the job is created.
struct JobRequest {
    JobClass jobClass = JobClass::Uploader;
    int jobCode = 0;
    bool autoReport = false;      // sales report started by an upload request
    bool autoTransReport = false; // transaction report started by an upload request
    // The devices the job is limited to (a job started for chosen devices); none:
    // every device of the channel's own list.
    std::optional<std::vector<int>> devices;
};

// The devices of a channel's list that a job is limited to (`chosen`; none: all),
// in list order. Filtering after the query keeps every other device's digests,
// busy mark and log rows out of the job.
template <typename Device>
std::vector<Device> onlyChosen(std::vector<Device> listed,
                               const std::optional<std::vector<int>>& chosen) {
    if (chosen)
        std::erase_if(listed, [&chosen](const Device& device) {
            return std::find(chosen->begin(), chosen->end(), device.number) == chosen->end();
        });
    return listed;
}
template <typename Device>
std::optional<std::vector<Device>> onlyChosen(std::optional<std::vector<Device>> listed,
                                              const std::optional<std::vector<int>>& chosen) {
    if (listed)
        *listed = onlyChosen(std::move(*listed), chosen);
    return listed;
}

class JobFactory {
public:
    virtual ~JobFactory() = default;
    // nullptr when this build has no such channel: the engine then skips it.
    virtual std::unique_ptr<Job> create(const JobRequest& request,
                                        platform::NotificationSink& sink) = 0;
};

} // namespace zendra::core
