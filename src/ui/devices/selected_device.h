// The device selected in the device list, which the engine's clear-PLU job
// serves. Written by the device list on the GUI thread, read by the engine
// thread when the job starts.
#pragma once

#include <atomic>
#include <optional>

namespace zendra::ui {

class SelectedDevice {
public:
    void set(int number, int type) {
        type_ = type;
        number_ = number;
    }
    std::optional<int> number() const {
        const int n = number_;
        return n > 0 ? std::optional<int>(n) : std::nullopt;
    }
    std::optional<int> type() const {
        return number_ > 0 ? std::optional<int>(type_.load()) : std::nullopt;
    }

private:
    std::atomic<int> number_{0}; // device numbers start at 1
    std::atomic<int> type_{0};
};

} // namespace zendra::ui
