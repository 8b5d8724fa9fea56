// Notifications from worker threads to a receiver on another thread: the message
// identifiers and parameter layouts of the job, import, monitor and mail reports.
// Posting never waits for the receiver.
#pragma once

#include <QString>

#include <cstdint>

namespace zendra::platform {

enum MessageId : std::uint32_t {
    UM_MAILRESULT = 0xB460,
    UM_STATUS = 0xB461,
    UM_PROGRESS = 0xB462,
    UM_MONITOR = 0xB463,
    UM_IMPORT = 0xB464,
    UM_CURRENT_RECORD = 0x061F,
};

struct Notification {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0; // first parameter
    std::uint32_t lParam = 0; // second parameter
    QString text;             // status 1001 only: the free text of the notice
    std::uint32_t device = 0; // UM_PROGRESS: the device the list goes to (0: not said)
};

// Progress sub-codes in the high half of UM_PROGRESS's first parameter.
inline constexpr std::uint16_t kProgressSetMaximum = 12;
inline constexpr std::uint16_t kProgressSetPosition = 13;
// The records of a list left out because the device already holds them.
inline constexpr std::uint16_t kProgressSkippedUnchanged = 14;

inline Notification statusNotification(std::uint16_t status, std::uint16_t jobCode,
                                       std::uint32_t device) {
    return {UM_STATUS, (std::uint32_t(status) << 16) | jobCode, device};
}
// Status 1001: a free text notice (the text takes the device number's place).
inline Notification textNotification(std::uint16_t jobCode, const QString& text) {
    return {UM_STATUS, (std::uint32_t(1001) << 16) | jobCode, 0, text};
}
inline Notification progressNotification(std::uint16_t kind, std::uint16_t jobCode,
                                         std::uint32_t value, std::uint32_t device = 0) {
    return {UM_PROGRESS, (std::uint32_t(kind) << 16) | jobCode, value, QString(), device};
}
inline Notification importNotification(std::uint16_t code) {
    return {UM_IMPORT, code, 0};
}
inline Notification monitorNotification(std::uint32_t device, std::uint32_t state) {
    return {UM_MONITOR, device, state};
}
inline Notification mailResultNotification(std::uint32_t result) {
    return {UM_MAILRESULT, result, 0};
}
inline Notification currentRecordNotification(std::uint32_t key) {
    return {UM_CURRENT_RECORD, key, 0};
}

inline std::uint16_t statusCodeOf(const Notification& n) {
    return std::uint16_t(n.wParam >> 16);
}
inline std::uint16_t jobCodeOf(const Notification& n) {
    return std::uint16_t(n.wParam & 0xFFFF);
}

// Where worker threads post. Implementations must be thread-safe and non-blocking.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    virtual void post(const Notification& notification) = 0;
};

} // namespace zendra::platform
