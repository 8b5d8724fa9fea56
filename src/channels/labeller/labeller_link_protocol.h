// The link protocol of one labeller session as a pure state machine: events in
// (answers of the labeller, time-outs, the end of the allowed wait), bytes to send
// and the outcome out. Time is given by the caller, so the hundred 3-second
// time-outs and the 20-second wait limit can run in moments in a test.
//
// Phases: 1 link set-up (enquiry sent), 2 data, 0 the labeller asked to wait.
// Both the time-out and the refusal counter start at 100 and are reset by every
// acknowledgement. Used by one thread.
#pragma once

#include "channels/labeller/labeller_frame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <chrono>
#include <vector>

namespace zendra::channels {

struct LinkTimings {
    std::chrono::milliseconds answerWait{3000}; // silence that counts as one time-out
    std::chrono::milliseconds waitLimit{20000}; // how long the labeller may keep us waiting
};

class LabellerLinkProtocol {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr int kCounterStart = 100;

    enum class End { None, Success, Failure };
    struct Step {
        QByteArrayView send;        // bytes to send now, valid until the next call
        int frameIndex = -1;        // the record whose frame `send` carries, or -1
        int acknowledged = -1;      // the record whose frame the labeller just accepted, or -1
        bool protocolError = false; // the session failed by the protocol (status 5)
        // What the session comes to. Success holds only when `send` (the closing
        // EOT) went out; with None a failed send ends the session too.
        End end = End::None;
    };

    // `records` must outlive the protocol.
    explicit LabellerLinkProtocol(const std::vector<LabellerRecord>& records,
                                  LinkTimings timings = {});

    // Phase 1: the enquiry.
    Step start(TimePoint now);
    Step onEvent(LinkEvent event, TimePoint now);
    // When nothing arrives before this moment, call onDeadline.
    TimePoint deadline() const;
    // A time-out, or the end of the allowed wait when that came first.
    Step onDeadline(TimePoint now);

    bool ended() const { return ended_; }
    int phase() const { return phase_; }
    int sequence() const { return sequence_; }
    bool waiting() const { return waiting_; }

private:
    Step sendFrame(int acknowledged = -1);
    Step sendEnquiry();
    Step fail(bool sendEot);
    void resetCounters() { timeouts_ = refusals_ = kCounterStart; }

    const std::vector<LabellerRecord>& records_;
    LinkTimings timings_;
    QByteArray buffer_;
    int phase_ = 1;
    std::size_t index_ = 0;
    int sequence_ = 0;
    int timeouts_ = kCounterStart;
    int refusals_ = kCounterStart;
    bool waiting_ = false;
    bool lastSent_ = false;
    bool ended_ = false;
    TimePoint answerDeadline_{};
    TimePoint waitBreakAt_{};
};

} // namespace zendra::channels
