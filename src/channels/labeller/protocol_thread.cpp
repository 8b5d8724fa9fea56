// Labeller session over a socket (see protocol_thread.h).
#include "channels/labeller/protocol_thread.h"

#include "channels/labeller/labeller_records.h"

namespace zendra::channels {
namespace {

constexpr std::uint16_t kSocketError = 1;
constexpr std::uint16_t kProtocolError = 5;
constexpr std::uint16_t kInterrupted = 22;

} // namespace

TProtocolThread::TProtocolThread(platform::TcpClient& client, platform::NotificationSink& sink,
                                 std::uint16_t jobCode, LinkTimings timings, Hooks hooks)
    : client_(client), progress_(sink, jobCode), timings_(timings), hooks_(std::move(hooks)) {
    if (!hooks_.now)
        hooks_.now = &Clock::now;
}

int TProtocolThread::run(const std::vector<LabellerRecord>& records) {
    LabellerLinkProtocol protocol(records, timings_);
    progress_.setMaximum(std::uint32_t(records.size()));
    bool success = false;
    if (!deliver(protocol.start(hooks_.now()), records, success))
        return success ? 0 : 1;
    for (;;) {
        if (hooks_.stopRequested && hooks_.stopRequested()) {
            // Tell the labeller the session is over; it keeps what it accepted.
            const char eot = labeller::kEot;
            client_.sendAll(&eot, 1);
            fail(kInterrupted);
            return 1;
        }
        const auto remaining = protocol.deadline() - hooks_.now();
        LabellerLinkProtocol::Step step;
        if (remaining <= Clock::duration::zero()) {
            step = protocol.onDeadline(hooks_.now());
        } else {
            // Whole milliseconds, rounded up so that an early wake-up is not a busy
            // loop; the usual wait right after a send stays the same value.
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(remaining);
            if (wait >= timings_.answerWait - std::chrono::milliseconds(1))
                wait = timings_.answerWait;
            char buffer[512];
            const std::ptrdiff_t received = client_.receiveWithin(buffer, sizeof buffer, wait);
            if (received == platform::TcpClient::kTimedOut)
                continue;
            if (received <= 0) {
                // A labeller that hangs up is not coming back in this session.
                fail(kSocketError);
                return 1;
            }
            // Everything that came at once is one event, decided by its last byte.
            step = protocol.onEvent(linkEventFromBytes(QByteArrayView(buffer, received)),
                                    hooks_.now());
        }
        if (!deliver(step, records, success))
            return success ? 0 : 1;
    }
}

bool TProtocolThread::deliver(const LabellerLinkProtocol::Step& step,
                              const std::vector<LabellerRecord>& records, bool& success) {
    using End = LabellerLinkProtocol::End;
    if (step.acknowledged >= 0)
        acknowledged(records, std::size_t(step.acknowledged));
    if (step.frameIndex >= 0) {
        const LabellerRecord& record = records[std::size_t(step.frameIndex)];
        const std::int64_t plu = labellerRecordPlu(record.text);
        if (plu >= 0)
            progress_.currentRecord(std::uint32_t(plu));
        // A frame goes out once the one before it was acknowledged.
        progress_.position(std::uint32_t(step.frameIndex));
    }
    const bool sent = step.send.isEmpty() || client_.sendAll(step.send.data(), step.send.size());
    // After the closing EOT: the job may hold the error back for a while.
    if (step.protocolError)
        fail(kProtocolError);
    if (step.end == End::Failure) {
        success = false;
        return false;
    }
    if (!sent) {
        fail(kSocketError);
        success = false;
        return false;
    }
    if (step.end == End::Success) {
        progress_.position(std::uint32_t(records.size()));
        progress_.flush();
        success = true;
        return false;
    }
    return true;
}

void TProtocolThread::acknowledged(const std::vector<LabellerRecord>& records, std::size_t index) {
    // A PLU's records are consecutive; the last one that carries it completes it.
    const std::uint32_t plu = records[index].markPlu;
    const bool lastOfPlu = index + 1 == records.size() || records[index + 1].markPlu != plu;
    if (plu != 0 && lastOfPlu && hooks_.pluDelivered)
        hooks_.pluDelivered(plu);
}

void TProtocolThread::fail(std::uint16_t status) {
    progress_.flush();
    if (hooks_.postStatus)
        hooks_.postStatus(status);
}

} // namespace zendra::channels
