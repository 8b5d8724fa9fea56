// TProtocolThread: one labeller session over an open connection. It drives the
// link protocol state machine with what the socket brings: every block of bytes
// received is one event (its last byte decides), silence until the machine's
// deadline is a time-out. One thread and a receive with a time-out instead of a
// reader thread and named events. Posts progress and the current PLU; statuses go
// through the job's hook, which may hold an error back (suspension). A PLU counts
// as delivered only once the labeller has accepted its last record: a frame that
// went out may still be refused.
#pragma once

#include "channels/labeller/labeller_link_protocol.h"
#include "platform/notifications.h"
#include "platform/progress_throttle.h"
#include "platform/tcp_client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace zendra::channels {

class TProtocolThread {
public:
    using Clock = std::chrono::steady_clock;
    struct Hooks {
        std::function<void(std::uint16_t status)> postStatus; // 1, 5 and 22
        // The labeller accepted the last record that carries this PLU.
        std::function<void(std::uint32_t plu)> pluDelivered;
        // Asked before each wait for an answer; true ends the session with EOT
        // and status 22.
        std::function<bool()> stopRequested;
        std::function<Clock::time_point()> now = &Clock::now;
    };

    TProtocolThread(platform::TcpClient& client, platform::NotificationSink& sink,
                    std::uint16_t jobCode, LinkTimings timings, Hooks hooks);

    // 0 when every record was delivered and the session closed, 1 on failure
    // (its status already posted).
    int run(const std::vector<LabellerRecord>& records);
    // The device the progress posts name: the job's summary counts its records.
    void setDevice(std::uint32_t device) { progress_.setDevice(device); }

private:
    // Sends what the step asks for; false when the session ends here.
    bool deliver(const LabellerLinkProtocol::Step& step, const std::vector<LabellerRecord>& records,
                 bool& success);
    void acknowledged(const std::vector<LabellerRecord>& records, std::size_t index);
    void fail(std::uint16_t status);

    platform::TcpClient& client_;
    platform::ProgressThrottle progress_;
    LinkTimings timings_;
    Hooks hooks_;
};

} // namespace zendra::channels
