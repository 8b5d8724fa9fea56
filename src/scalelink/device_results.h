// What a scale job did for each device and object kind: the records the device
// acknowledged and the PLU records left out because the device already holds them
// as they are. Filled by the job thread, read by whoever made the job (progress
// summaries, tests); every member may be called from any thread.
#pragma once

#include <mutex>
#include <vector>

namespace zendra::scalelink {

struct DeviceResult {
    int device = 0;
    int kind = 0;
    int recordsSent = 0;             // acknowledged by the device
    int recordsSkippedUnchanged = 0; // not sent: acknowledged before with the same bytes
};

class DeviceResults {
public:
    // Adds the counts to the row of the same device and kind (a new row if none).
    void add(const DeviceResult& result) {
        std::lock_guard lock(mutex_);
        for (DeviceResult& row : rows_) {
            if (row.device == result.device && row.kind == result.kind) {
                row.recordsSent += result.recordsSent;
                row.recordsSkippedUnchanged += result.recordsSkippedUnchanged;
                return;
            }
        }
        rows_.push_back(result);
    }
    // In the order the devices were first reported.
    std::vector<DeviceResult> all() const {
        std::lock_guard lock(mutex_);
        return rows_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        rows_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<DeviceResult> rows_;
};

} // namespace zendra::scalelink
