// The labeller link without a socket: frame bytes and CRC, the event a received
// block stands for, and the protocol state machine driven by a clock the test
// moves, so the hundred 3-second time-outs and the 20-second wait run at once.
#include "channels/labeller/labeller_frame.h"
#include "channels/labeller/labeller_link_protocol.h"

#include <gtest/gtest.h>

using namespace zendra::channels;
using namespace std::chrono_literals;
using Protocol = LabellerLinkProtocol;

namespace {

// Builds a byte array from integer values, each cut to a char, so control bytes such as 0x06 or
// 0x15 can be listed as numbers instead of escape strings.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Each record text is "WAAA", a six-digit number counting up from 100000, then "\tB1\t", so every
// frame differs. A count of 0 gives an empty list.
std::vector<LabellerRecord> recordsOf(int count) {
    std::vector<LabellerRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back({"WAAA" + QByteArray::number(100000 + i) + "\tB1\t", 0});
    return records;
}

// A protocol on a clock that only the test moves.
struct Session {
    // records is declared before protocol, so it is filled before protocol is built from it.
    explicit Session(int count) : records(recordsOf(count)), protocol(records) {}
    std::vector<LabellerRecord> records;
    Protocol protocol;
    // The clock starts at a zero-initialised TimePoint and moves only in silence().
    Protocol::TimePoint now{};

    Protocol::Step start() { return protocol.start(now); }
    Protocol::Step answer(LinkEvent event) { return protocol.onEvent(event, now); }
    // Lets the clock run to the protocol's next deadline.
    Protocol::Step silence() {
        // Jumping exactly to the deadline makes each silent step last one full time-out. A hundred
        // steps of 3000 ms therefore add up to the 300 s checked in the time-out test.
        now = protocol.deadline();
        return protocol.onDeadline(now);
    }
};

} // namespace

// 0xBB3D is the standard CRC-16/ARC check value for "123456789". Empty input leaves the initial
// value 0.
TEST(LabellerFrame, CrcIsArc) {
    EXPECT_EQ(crc16Arc("123456789"), 0xBB3D);
    EXPECT_EQ(crc16Arc(""), 0);
}

// Layout traced from the expectations: STX, "aa", a two-digit sequence number and the record. Then
// comes ETX (0x03) when the last flag is true or ETB (0x17) when it is false, and the two CRC
// bytes, low byte first.
TEST(LabellerFrame, FramesCarrySequenceEndMarkAndCrcLowByteFirst) {
    QByteArray frame;
    buildLabellerFrame(frame, "DBA0\t", 0, true);
    EXPECT_EQ(frame, QByteArray("\x02"
                                "aa00DBA0\t\x03") +
                         bytes({0xE1, 0xD7}));
    buildLabellerFrame(frame, "DAAA1\t", 7, false);
    EXPECT_EQ(frame, QByteArray("\x02"
                                "aa07DAAA1\t\x17") +
                         bytes({0x8A, 0xC2}));
}

// The size is 1 STX + 2 "aa" + 2 sequence digits + 250 record bytes + 1 end mark + 2 CRC bytes =
// 258. The 300-byte record is cut, and the end mark still sits three bytes from the end.
TEST(LabellerFrame, LongRecordsAreCutTo250Bytes) {
    QByteArray frame;
    buildLabellerFrame(frame, QByteArray(300, 'x'), 12, true);
    EXPECT_EQ(frame.size(), 1 + 2 + 2 + 250 + 1 + 2);
    EXPECT_EQ(frame[frame.size() - 3], labeller::kEtx);
}

// Only the final byte counts: 0x15 then 0x06 is an Ack, and 0x06 then 0x13 is a Wait. A final 0x00
// or plain text is not a known answer and reads as Nak.
TEST(LabellerFrame, LastByteOfABlockDecidesTheEvent) {
    const struct {
        QByteArray received;
        LinkEvent event;
    } cases[] = {
        {bytes({0x06}), LinkEvent::Ack},         {bytes({0x15}), LinkEvent::Nak},
        {bytes({0x13}), LinkEvent::Wait},        {bytes({0x04}), LinkEvent::Eot},
        {bytes({0x15, 0x06}), LinkEvent::Ack},   {bytes({0x06, 0x13}), LinkEvent::Wait},
        {QByteArray("garbage"), LinkEvent::Nak}, {bytes({0x06, 0x00}), LinkEvent::Nak},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linkEventFromBytes(c.received), c.event) << c.received.toHex().constData();
}

// Trace: start sends the enquiry, and the Ack to it brings frame 0 ending in ETB. Two more Acks
// bring frames 1 and 2, the last ending in ETX. The Ack to the last frame sends EOT and ends in
// Success.
TEST(LabellerLinkProtocol, DeliversEveryRecordAndClosesWithEot) {
    Session s(3);
    EXPECT_EQ(s.start().send, labellerEnquiry());
    auto step = s.answer(LinkEvent::Ack);
    EXPECT_EQ(step.frameIndex, 0);
    EXPECT_EQ(step.send.first(5), QByteArrayView("\x02"
                                                 "aa00"));
    EXPECT_EQ(step.send[step.send.size() - 3], labeller::kEtb);
    s.answer(LinkEvent::Ack);
    step = s.answer(LinkEvent::Ack);
    EXPECT_EQ(step.frameIndex, 2);
    EXPECT_EQ(step.send[step.send.size() - 3], labeller::kEtx);
    step = s.answer(LinkEvent::Ack);
    EXPECT_EQ(step.send, QByteArrayView("\x04"));
    EXPECT_EQ(step.end, Protocol::End::Success);
    EXPECT_FALSE(step.protocolError);
    EXPECT_TRUE(s.protocol.ended());
}

// With no records, the Ack to the enquiry goes straight to EOT.
TEST(LabellerLinkProtocol, EmptyListClosesAfterTheEnquiry) {
    Session s(0);
    s.start();
    const auto step = s.answer(LinkEvent::Ack);
    EXPECT_EQ(step.send, QByteArrayView("\x04"));
    EXPECT_EQ(step.end, Protocol::End::Success);
}

// sliced(3, 2) takes the sequence digits after STX and "aa". Of 102 frames, indices 0 to 99 carry
// "00" to "99", index 100 carries "00" again and index 101 carries "01".
TEST(LabellerLinkProtocol, SequenceWrapsToZeroAfter99) {
    Session s(102);
    s.start();
    std::vector<QByteArray> numbers;
    for (int i = 0; i < 102; ++i)
        numbers.push_back(s.answer(LinkEvent::Ack).send.sliced(3, 2).toByteArray());
    EXPECT_EQ(numbers[0], "00");
    EXPECT_EQ(numbers[99], "99");
    EXPECT_EQ(numbers[100], "00");
    EXPECT_EQ(numbers[101], "01");
}

// The first send plus 99 resends after refusals makes 100 sends of the same frame. The hundredth
// Nak sends EOT and ends in Failure with protocolError set.
TEST(LabellerLinkProtocol, RefusedFrameGoesAgainUntilTheHundredthRefusal) {
    Session s(2);
    s.start();
    const QByteArray first = s.answer(LinkEvent::Ack).send.toByteArray();
    for (int i = 1; i < 100; ++i) {
        const auto step = s.answer(LinkEvent::Nak);
        ASSERT_EQ(step.send, first) << "refusal " << i;
        ASSERT_EQ(step.end, Protocol::End::None);
    }
    const auto last = s.answer(LinkEvent::Nak);
    EXPECT_TRUE(last.protocolError);
    EXPECT_EQ(last.send, QByteArrayView("\x04"));
    EXPECT_EQ(last.end, Protocol::End::Failure);
}

// The same frame survives 99 refusals followed by 99 silent deadlines. This shows that refusals
// and time-outs are counted apart, each allowing 99.
TEST(LabellerLinkProtocol, AnAcknowledgementRestoresBothCounters) {
    Session s(3);
    s.start();
    s.answer(LinkEvent::Ack);
    for (int i = 0; i < 99; ++i)
        s.answer(LinkEvent::Nak);
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(s.silence().end, Protocol::End::None);
    s.answer(LinkEvent::Ack); // second frame: counters back at 100
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(s.answer(LinkEvent::Nak).end, Protocol::End::None);
    EXPECT_FALSE(s.protocol.ended());
}

// Both the enquiry and a frame are resent after each of the first 99 silent deadlines. The
// hundredth ends in Failure with nothing sent.
TEST(LabellerLinkProtocol, SilentLabellerFailsAfterAHundredTimeOuts) {
    const struct {
        const char* name;
        bool answerEnquiry;
    } cases[] = {{"enquiry never answered", false}, {"frames never answered", true}};
    for (const auto& c : cases) {
        Session s(2);
        const auto began = s.now;
        s.start();
        if (c.answerEnquiry)
            s.answer(LinkEvent::Ack);
        Protocol::Step step;
        int sends = 0;
        for (int i = 0; i < 100; ++i) {
            step = s.silence();
            if (!step.send.isEmpty())
                ++sends;
        }
        EXPECT_TRUE(step.protocolError) << c.name;
        EXPECT_EQ(step.end, Protocol::End::Failure) << c.name;
        EXPECT_TRUE(step.send.isEmpty()) << c.name << ": no EOT after time-outs";
        EXPECT_EQ(sends, 99) << c.name << ": the enquiry or frame goes again after each";
        EXPECT_EQ(s.now - began, 100 * 3000ms) << c.name;
    }
}

// A Nak to the enquiry, or an Eot at any stage, ends in Failure with protocolError set and without
// sending EOT.
TEST(LabellerLinkProtocol, RefusedEnquiryOrEotEndsTheSessionWithoutEot) {
    const struct {
        const char* name;
        bool inData;
        LinkEvent event;
    } cases[] = {{"enquiry refused", false, LinkEvent::Nak},
                 {"EOT to the enquiry", false, LinkEvent::Eot},
                 {"EOT mid-session", true, LinkEvent::Eot}};
    for (const auto& c : cases) {
        Session s(3);
        s.start();
        if (c.inData)
            s.answer(LinkEvent::Ack);
        const auto step = s.answer(c.event);
        EXPECT_TRUE(step.protocolError) << c.name;
        EXPECT_EQ(step.end, Protocol::End::Failure) << c.name;
        EXPECT_TRUE(step.send.isEmpty()) << c.name;
    }
}

// After Wait, each 3 s deadline resends the frame, and the test answers Wait again each time.
// Resends come at 3, 6, 9, 12, 15 and 18 s. The next deadline falls at 20 s, not 21 s, because the
// wait limit counts from the first Wait; there the session breaks with EOT.
TEST(LabellerLinkProtocol, EndlessWaitSendsTheFrameEveryThreeSecondsThenBreaksAfterTwenty) {
    Session s(2);
    s.start();
    const QByteArray frame = s.answer(LinkEvent::Ack).send.toByteArray();
    const auto waitBegan = s.now;
    s.answer(LinkEvent::Wait);
    EXPECT_EQ(s.protocol.phase(), 0);
    int resends = 0;
    Protocol::Step step;
    for (;;) {
        step = s.silence();
        if (step.end != Protocol::End::None)
            break;
        EXPECT_EQ(step.send, frame);
        ++resends;
        s.answer(LinkEvent::Wait);
        // Guards the endless loop if the wait limit never fires.
        ASSERT_LT(resends, 100);
    }
    EXPECT_EQ(resends, 6); // at 3, 6, ... 18 s
    EXPECT_EQ(s.now - waitBegan, 20000ms);
    EXPECT_TRUE(step.protocolError);
    EXPECT_EQ(step.send, QByteArrayView("\x04"));
}

// Five silent deadlines (15 s) during the wait stay under the 20 s limit and, as the closing loop
// shows, are not counted as time-outs. The Ack ends the wait and brings frame 1.
TEST(LabellerLinkProtocol, WaitingDoesNotCountTimeOutsAndEndsWithTheNextAnswer) {
    Session s(3);
    s.start();
    s.answer(LinkEvent::Ack);
    s.answer(LinkEvent::Wait);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.silence().end, Protocol::End::None);
    EXPECT_TRUE(s.protocol.waiting());
    const auto step = s.answer(LinkEvent::Ack);
    EXPECT_FALSE(s.protocol.waiting());
    EXPECT_EQ(step.frameIndex, 1);
    // No wait limit any more: 99 silent deadlines are plain time-outs.
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(s.silence().end, Protocol::End::None);
    // The hundredth silent deadline after the wait fails, so none of the five deadlines inside the
    // wait were counted.
    EXPECT_EQ(s.silence().end, Protocol::End::Failure);
}

// A Wait to the enquiry sends nothing and leaves the phase unchanged. The Ack that follows still
// brings frame 0, and a WaitBreak during data transfer does not end the session.
TEST(LabellerLinkProtocol, AnswersThatDoNotBelongToThePhaseAreIgnored) {
    Session s(2);
    s.start();
    EXPECT_TRUE(s.answer(LinkEvent::Wait).send.isEmpty());
    EXPECT_EQ(s.protocol.phase(), 1);
    EXPECT_EQ(s.answer(LinkEvent::Ack).frameIndex, 0);
    EXPECT_EQ(s.answer(LinkEvent::WaitBreak).end, Protocol::End::None);
}
