// Labeller link protocol state machine (see labeller_link_protocol.h).
#include "channels/labeller/labeller_link_protocol.h"

#include <algorithm>

namespace zendra::channels {

LabellerLinkProtocol::LabellerLinkProtocol(const std::vector<LabellerRecord>& records,
                                           LinkTimings timings)
    : records_(records), timings_(timings) {
    // Reserves room for the largest frame: STX, "aa", two digits, 250 text bytes, the end byte and
    // two CRC bytes, 258 in all.
    buffer_.reserve(labeller::kMaxRecordText + 8);
}

LabellerLinkProtocol::Step LabellerLinkProtocol::start(TimePoint now) {
    // Resets all session state, so the same object can run a new session, and starts the first
    // answer deadline from now.
    phase_ = 1;
    index_ = 0;
    sequence_ = 0;
    resetCounters();
    waiting_ = false;
    lastSent_ = false;
    ended_ = false;
    answerDeadline_ = now + timings_.answerWait;
    return sendEnquiry();
}

LabellerLinkProtocol::Step LabellerLinkProtocol::sendEnquiry() {
    buffer_ = labellerEnquiry();
    return Step{buffer_, -1, -1, false, End::None};
}

LabellerLinkProtocol::Step LabellerLinkProtocol::sendFrame(int acknowledged) {
    // The record's position decides between ETX and ETB; lastSent_ lets the next Ack close the
    // session.
    const bool last = index_ + 1 >= records_.size();
    buildLabellerFrame(buffer_, records_[index_].text, sequence_, last);
    lastSent_ = last;
    return Step{buffer_, int(index_), acknowledged, false, End::None};
}

LabellerLinkProtocol::Step LabellerLinkProtocol::fail(bool sendEot) {
    // After this, every later event returns an empty Step. An EOT is sent only after the 100th
    // refusal in the data phases or at a wait break; set-up failures and the labeller's own EOT
    // end without one.
    ended_ = true;
    waiting_ = false;
    if (!sendEot)
        return Step{{}, -1, -1, true, End::Failure};
    buffer_ = QByteArray(1, labeller::kEot);
    return Step{buffer_, -1, -1, true, End::Failure};
}

LabellerLinkProtocol::Step LabellerLinkProtocol::onEvent(LinkEvent event, TimePoint now) {
    // Once the session has ended, every event is ignored and returns an empty Step with End::None.
    if (ended_)
        return {};
    // Every event, a time-out included, restarts the answer wait.
    answerDeadline_ = now + timings_.answerWait;
    if (phase_ == 1) {
        switch (event) {
        case LinkEvent::Ack:
            resetCounters();
            index_ = 0;
            sequence_ = 0;
            phase_ = 2;
            // With no records, the link is closed at once with EOT and the session counts as a
            // success.
            if (records_.empty()) {
                ended_ = true;
                buffer_ = QByteArray(1, labeller::kEot);
                return Step{buffer_, -1, -1, false, End::Success};
            }
            return sendFrame();
        case LinkEvent::Nak:
        case LinkEvent::Eot:
            return fail(false);
        case LinkEvent::TimeOut:
            index_ = 0;
            // Each set-up time-out resends the enquiry; because the counter starts at 100, the
            // 100th time-out fails the session without EOT.
            if (--timeouts_ <= 0)
                return fail(false);
            return sendEnquiry();
        default:
            return {};
        }
    }
    // A labeller that answers anything but another WAIT is working again.
    if (phase_ == 0 && event != LinkEvent::Wait && event != LinkEvent::TimeOut)
        waiting_ = false;
    switch (event) {
    case LinkEvent::Ack: {
        // index_ still names the frame that was just accepted, so it is reported before index_
        // advances.
        const int acknowledged = int(index_);
        if (lastSent_) {
            ended_ = true;
            buffer_ = QByteArray(1, labeller::kEot);
            return Step{buffer_, -1, acknowledged, false, End::Success};
        }
        resetCounters();
        ++index_;
        sequence_ = (sequence_ + 1) % labeller::kSequenceModulo;
        return sendFrame(acknowledged);
    }
    case LinkEvent::Nak:
        // A refusal resends the same frame with the same sequence number. It also moves the
        // session from the wait phase back to data and refills the time-out counter, and the 100th
        // refusal since the last reset ends with EOT.
        phase_ = 2;
        timeouts_ = kCounterStart;
        if (--refusals_ <= 0)
            return fail(true);
        return sendFrame();
    case LinkEvent::Wait:
        resetCounters();
        phase_ = 0;
        // A Wait sends nothing. Only the first Wait of a run sets the break time, so repeated
        // Waits do not extend the wait limit.
        if (!waiting_) {
            waiting_ = true;
            waitBreakAt_ = now + timings_.waitLimit;
        }
        return {};
    case LinkEvent::Eot:
        return fail(false);
    case LinkEvent::WaitBreak:
        // WaitBreak counts only while the session is still in the wait phase.
        if (phase_ == 0)
            return fail(true);
        return {};
    case LinkEvent::TimeOut:
        // While waiting, time-outs do not use up the counter, but the current frame is still
        // resent.
        if (!waiting_ && --timeouts_ <= 0)
            return fail(false);
        return sendFrame();
    }
    return {};
}

LabellerLinkProtocol::TimePoint LabellerLinkProtocol::deadline() const {
    // While waiting, the deadline is whichever comes first: the answer time-out or the wait break.
    return waiting_ ? std::min(answerDeadline_, waitBreakAt_) : answerDeadline_;
}

LabellerLinkProtocol::Step LabellerLinkProtocol::onDeadline(TimePoint now) {
    // When both moments have passed, the wait break takes precedence over the time-out.
    if (waiting_ && now >= waitBreakAt_)
        return onEvent(LinkEvent::WaitBreak, now);
    return onEvent(LinkEvent::TimeOut, now);
}

} // namespace zendra::channels
