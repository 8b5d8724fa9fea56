// Scale link against the simulated scale: packets byte for byte, acknowledgements
// and the five-attempt rule, failures and their status codes, reads with the read
// key and end marks, the stop request. Addresses 127.0.0.11-19.
#include "scalelink/link.h"
#include "scalelink/link_files.h"
#include "scalelink/link_packet.h"

#include "devsim/scale_simulator.h"
#include "scale_test_support.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <gtest/gtest.h>

using namespace zendra;
using namespace zendra::scalelink;
using namespace std::chrono_literals;
using devsim::ScaleFaults;
using devsim::ScaleSimulator;

namespace {

// QByteArray::fromHex skips characters that are not hex digits. This lets the expected packets
// below be spaced for reading.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Time-outs shared by every link in these tests. DeviceFailuresGiveTheirStatus expects a silent
// device to fail in under 2000 ms with them.
platform::TcpTimeouts testTimeouts() {
    return {2000ms, 2000ms, 400ms};
}

// Copies only the number, address and type of the simulated scale. The other fields keep their
// defaults.
ScaleDevice deviceFor(const ScaleSimulator& scale) {
    ScaleDevice device;
    device.number = scale.number();
    device.ip = scale.ip();
    device.type = scale.type();
    return device;
}

// The echo test answers only 127.0.0.11. The link holds the sink and echo by reference, so it must
// be declared after them, because members are built in declaration order.
struct LinkFixture : ::testing::Test {
    ScaleSimulator scale{QStringLiteral("127.0.0.11"), 11};
    test::RecordingSink sink;
    test::ScriptedEchoTest echo{{QStringLiteral("127.0.0.11")}};
    ScaleLink link{sink, echo, testTimeouts()};

    // The simulator must be listening before the link is pointed at it. ASSERT stops the test if
    // the scale cannot start.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(scale.start(&error)) << error.toStdString();
        link.setDevice(deviceFor(scale));
    }
    // Keeps only write commands, in arrival order, so clear and read requests do not count as
    // records sent.
    std::vector<QByteArray> writes() const {
        std::vector<QByteArray> result;
        for (const auto& request : scale.requests())
            if (request.command == kCommandWrite)
                result.push_back(request.payload);
        return result;
    }
};

} // namespace

// makeWritePacket returns an empty optional when a text cannot become a packet. The lambda turns
// that into "none" so refusals compare like packets.
TEST(LinkPacket, MadeFromRecordTexts) {
    std::array<std::uint8_t, kPacketBufferSize> buffer{};
    auto packet = [&](const QByteArray& text, std::uint8_t file, bool fromDigits) {
        const auto size = makeWritePacket(text, file, fromDigits, buffer);
        return size ? QByteArray(reinterpret_cast<const char*>(buffer.data()), qsizetype(*size))
                    : QByteArray("none");
    };
    // Department record: key 1, length 23, 16 name bytes, 0.
    const QByteArray department = "00000001"
                                  "0017" +
                                  QByteArray("4D61696E206465706172746D656E7420") + "00";
    // Length 0x17 = 23 record bytes: 4 key + 2 length + 16 name + 1. A 2-byte head (command, file)
    // makes the 25.
    const QByteArray departmentPacket = packet(department, 0x20, false);
    EXPECT_EQ(departmentPacket.size(), 25);
    EXPECT_EQ(departmentPacket.left(8), hex("F120000000010017"));
    // A text shorter than its length field goes out padded with zero bytes; lower
    // case and stray characters are read as the link reads them.
    EXPECT_EQ(packet("000000070009ab", 0x25, false), hex("F1250000000700 09AB0000"));
    // The length is 8, the "zz" is read as a zero byte, and one zero pads the rest, giving a
    // 10-byte packet.
    EXPECT_EQ(packet("000000070008zz", 0x25, false), hex("F12500000007000800 00"));
    // The clock record has no length field: its digits count.
    EXPECT_EQ(packet("000000FF000E0005032400001407", 0x4E, true),
              hex("F14E000000FF000E0005032400001407"));
    // Texts that cannot become a packet.
    EXPECT_EQ(packet("00000001", 0x20, false), "none");     // no length field
    EXPECT_EQ(packet("00000001G017", 0x20, false), "none"); // length not hex
    // A length of 5 is less than the 6 bytes of key and length.
    EXPECT_EQ(packet("000000010005", 0x20, false), "none"); // shorter than its own head
    // 0x2800 = 10240 record bytes plus the 2-byte head do not fit in kPacketBufferSize.
    EXPECT_EQ(packet("00000001"
                     "2800",
                     0x20, false),
              "none"); // 10240 + 2 > buffer
    // 0x27FF = 10239 record bytes plus the 2-byte head give 10241, which still fits.
    EXPECT_EQ(packet("00000001"
                     "27FF",
                     0x20, false)
                  .size(),
              10241); // the largest record
}

// The write and clear files depend on kind and device type: the logotype moves from 0x36 to 0x37
// for types 5 and 6. The read file depends on kind alone. The port is 2000 plus the device number.
TEST(LinkFiles, FileNumbersByKindAndDeviceType) {
    struct Case {
        int kind, type;
        int write, clear, read;
    };
    const Case cases[] = {
        {KindPlu, 0, 0x25, 0x00, 0x00},          {KindClearPlu, 0, 0x00, 0x25, 0x00},
        {KindLogotype, 0, 0x36, 0x36, 0x00},     {KindLogotype, 5, 0x37, 0x37, 0x00},
        {KindLogotype, 6, 0x37, 0x37, 0x00},     {KindDepartment, 0, 0x20, 0x20, 0x00},
        {KindSalesReport, 0, 0x00, 0x26, 0x26},  {KindOperatorLog, 0, 0x00, 0x1C, 0x1C},
        {KindTransactions, 0, 0x00, 0x2E, 0x2E}, {KindClock, 10, 0x4E, 0x00, 0x00},
        {KindPictures, 0, 0x37, 0x00, 0x00},     {KindPictureScroll, 0, 0x15, 0x00, 0x00},
        {KindPasswords, 0, 0x4D, 0x00, 0x00},    {KindOperators, 0, 0x44, 0x44, 0x00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeFileFor(c.kind, c.type), c.write) << c.kind << "/" << c.type;
        EXPECT_EQ(clearFileFor(c.kind, c.type), c.clear) << c.kind << "/" << c.type;
        EXPECT_EQ(readFileFor(c.kind), c.read) << c.kind;
    }
    EXPECT_EQ(portForDevice(7), 2007);
    EXPECT_EQ(portForDevice(12), 2012);
}

// Each write payload is the record decoded from hex, so the key and length go out as given.
TEST_F(LinkFixture, SendsEachRecordWithOneAcknowledgement) {
    link.setObjectKind(KindDepartment);
    ASSERT_TRUE(link.OpenLink());
    const std::vector<QByteArray> records = {test::keyedRecord(1, 23), test::keyedRecord(2, 9)};
    ASSERT_TRUE(link.SendRecordList(records));
    link.CloseLink();
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[0], QByteArray::fromHex(records[0]));
    EXPECT_EQ(writes()[1], QByteArray::fromHex(records[1]));
    EXPECT_EQ(scale.requests()[0].file, 0x20);
    EXPECT_TRUE(sink.statusCodes().empty());
    // Progress is coalesced; the list still starts with its maximum and ends on
    // its last record and position.
    const std::vector<std::uint32_t> keys = sink.paramsOf(platform::UM_CURRENT_RECORD);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), 1u);
    EXPECT_EQ(keys.back(), 2u);
    std::vector<platform::Notification> progress;
    for (const platform::Notification& n : sink.all())
        if (n.message == platform::UM_PROGRESS)
            progress.push_back(n);
    ASSERT_GE(progress.size(), 2u);
    // The high 16 bits of wParam go from 12 on the first progress message to 13 on the last, with
    // the kind in the low bits. lParam carries the list size, 2.
    EXPECT_EQ(progress.front().wParam, (12u << 16) | KindDepartment);
    EXPECT_EQ(progress.front().lParam, 2u);
    EXPECT_EQ(progress.back().wParam, (13u << 16) | KindDepartment);
    EXPECT_EQ(progress.back().lParam, 2u);
    // Opening the link runs the echo check exactly once.
    EXPECT_EQ(echo.checks, 1);
}

// Status pairs are (code, device), so {5, 11} is status 5 for scale 11.
TEST_F(LinkFixture, RefusedRecordIsSentAtMostFiveTimes) {
    link.setObjectKind(KindPlu);
    const std::vector<QByteArray> records = {test::keyedRecord(5, 10), test::keyedRecord(6, 10)};
    // Four refusals, then acceptance: the list goes through.
    scale.setFaults(ScaleFaults{.refuseEachWrite = 4});
    ASSERT_TRUE(link.OpenLink());
    EXPECT_TRUE(link.SendRecordList(records));
    link.CloseLink();
    // Four refusals plus one acceptance per record, for two records: 2 × 5 = 10 writes.
    EXPECT_EQ(writes().size(), 10u);
    EXPECT_EQ(scale.received(0x25).size(), 2u);
    EXPECT_TRUE(sink.statusCodes().empty());

    // Five refusals end the list with status 5; the second record is never sent.
    scale.clearLog();
    scale.setFaults(ScaleFaults{.refuseEachWrite = 5});
    ASSERT_TRUE(link.OpenLink());
    EXPECT_FALSE(link.SendRecordList(records));
    link.CloseLink();
    EXPECT_EQ(writes().size(), 5u);
    for (const QByteArray& write : writes())
        EXPECT_EQ(write, QByteArray::fromHex(records[0]));
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{5, 11}}));
}

// The link cannot turn "0000" into a packet, since it has no length field. It reports status 7 and
// goes on, and the list still counts as sent.
TEST_F(LinkFixture, UnreadableRecordIsSkippedWithStatus7) {
    link.setObjectKind(KindPlu);
    ASSERT_TRUE(link.OpenLink());
    // Only the records the scale took are reported as acknowledged, by list position.
    std::vector<std::size_t> acknowledged;
    EXPECT_TRUE(link.SendRecordList({test::keyedRecord(1, 8), "0000", test::keyedRecord(3, 8)},
                                    [&acknowledged](std::size_t i) { acknowledged.push_back(i); }));
    link.CloseLink();
    EXPECT_EQ(scale.received(0x25).size(), 2u);
    EXPECT_EQ(sink.statusCodes(), std::vector<int>{7});
    EXPECT_EQ(acknowledged, (std::vector<std::size_t>{0, 2}));
}

// After the drop, exactly one status is reported. Which of 3, 4 or 5 it is depends on where the
// link notices the loss.
TEST_F(LinkFixture, DeviceFailuresGiveTheirStatus) {
    link.setObjectKind(KindPlu);
    const std::vector<QByteArray> records = {test::keyedRecord(1, 8), test::keyedRecord(2, 8),
                                             test::keyedRecord(3, 8), test::keyedRecord(4, 8)};

    // The connection drops after two records: a write, read or protocol error.
    scale.setFaults(ScaleFaults{.closeAfterRecords = 2});
    ASSERT_TRUE(link.OpenLink());
    int acknowledged = 0;
    EXPECT_FALSE(link.SendRecordList(records, [&acknowledged](std::size_t) { ++acknowledged; }));
    link.CloseLink();
    EXPECT_EQ(scale.received(0x25).size(), 2u);
    EXPECT_EQ(acknowledged, 2);
    ASSERT_EQ(sink.statusCodes().size(), 1u);
    EXPECT_TRUE(sink.statusCodes()[0] >= 3 && sink.statusCodes()[0] <= 5) << sink.statusCodes()[0];
    // The record that failed is shown before the failure, however fast the list ran.
    const std::vector<platform::Notification> posted = sink.all();
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted.back().message, platform::UM_STATUS);
    const auto lastRecord = std::find_if(posted.rbegin(), posted.rend(), [](const auto& n) {
        return n.message == platform::UM_CURRENT_RECORD;
    });
    ASSERT_NE(lastRecord, posted.rend());
    // Key 3 belongs to the third record, the first one not acknowledged. It must be posted before
    // the final UM_STATUS.
    EXPECT_EQ(lastRecord->wParam, 3u);

    // A device that never answers: the receive time-out gives status 4.
    sink.clear();
    scale.setFaults(ScaleFaults{.silent = true});
    ASSERT_TRUE(link.OpenLink());
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(link.SendRecordList(records));
    EXPECT_LT(timer.elapsed(), 2000);
    link.CloseLink();
    EXPECT_EQ(sink.statusCodes(), std::vector<int>{4});
}

// The link checks echo before connecting, so an unanswered echo reports status 9 and the scale
// sees zero connections.
TEST_F(LinkFixture, OpenLinkFailures) {
    // No echo answer: status 9 and no connection attempt at all.
    test::ScriptedEchoTest silentEcho;
    ScaleLink unreachable(sink, silentEcho, testTimeouts());
    unreachable.setDevice(deviceFor(scale));
    unreachable.setObjectKind(KindPlu);
    EXPECT_FALSE(unreachable.OpenLink());
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{9, 11}}));
    EXPECT_EQ(scale.connectionCount(), 0);

    // Echo answers but nobody listens: connection error 2.
    sink.clear();
    // With the simulator stopped, the echo still answers but the connect fails.
    scale.stop();
    EXPECT_FALSE(link.OpenLink());
    EXPECT_EQ(sink.statusCodes(), std::vector<int>{2});

    // An address that is not dotted IPv4: socket error 1.
    sink.clear();
    ScaleDevice bad = deviceFor(scale);
    bad.ip = QStringLiteral("scale-11");
    test::ScriptedEchoTest echoAll;
    echoAll.answerAll = true;
    ScaleLink badLink(sink, echoAll, testTimeouts());
    badLink.setDevice(bad);
    EXPECT_FALSE(badLink.OpenLink());
    EXPECT_EQ(sink.statusCodes(), std::vector<int>{1});
}

// The flag is checked before each record. The second list sends nothing, returns false and reports
// status 22.
TEST_F(LinkFixture, StopRequestEndsTheListBeforeTheNextRecord) {
    std::atomic<bool> stop{false};
    link.setStopFlag(&stop);
    link.setObjectKind(KindPlu);
    ASSERT_TRUE(link.OpenLink());
    EXPECT_TRUE(link.SendRecordList({test::keyedRecord(1, 8)}));
    stop = true;
    EXPECT_FALSE(link.SendRecordList({test::keyedRecord(2, 8), test::keyedRecord(3, 8)}));
    link.CloseLink();
    EXPECT_EQ(scale.received(0x25).size(), 1u);
    EXPECT_EQ(sink.statusCodes(), std::vector<int>{22});
}

// Clearing PLUs uses file 0x25 and the type-0 logotype uses 0x36, as in the file table.
TEST_F(LinkFixture, ClearScaleFile) {
    link.setObjectKind(KindClearFiles);
    ASSERT_TRUE(link.OpenLink());
    EXPECT_TRUE(link.ClearScaleFile(KindClearPlu));
    scale.setFaults(ScaleFaults{.refuseClears = true});
    EXPECT_FALSE(link.ClearScaleFile(KindLogotype));
    link.CloseLink();
    const auto requests = scale.requests();
    // One request for the accepted clear plus five for the refused one: the five-attempt rule
    // applies to clears too.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].file, 0x25);
    EXPECT_EQ(requests[1].file, 0x36);
    EXPECT_EQ(sink.statuses(), (std::vector<std::pair<int, int>>{{5, 11}}));
    // The status carries the link's object kind, KindClearFiles, not the kind being cleared.
    EXPECT_EQ(platform::jobCodeOf(sink.all().back()), KindClearFiles);
}

// Each read request carries the key of the last record read, starting from 00000000. After key 9,
// the scale answers with its end mark, giving three requests in all.
TEST_F(LinkFixture, ReadsRecordsUntilTheEndMark) {
    const QByteArray first = hex("00000007AABBCC");
    const QByteArray second = hex("00000009DDEE");
    scale.serveFile(0x26, {first, second});
    link.setObjectKind(KindSalesReport);
    ASSERT_TRUE(link.OpenLink());
    ASSERT_EQ(link.ReadNextRecord(KindSalesReport), ScaleLink::ReadResult::Record);
    EXPECT_EQ(link.currentRecord(), first);
    EXPECT_EQ(link.readKey(), 7u);
    ASSERT_EQ(link.ReadNextRecord(KindSalesReport), ScaleLink::ReadResult::Record);
    EXPECT_EQ(link.currentRecord(), second);
    EXPECT_EQ(link.ReadNextRecord(KindSalesReport), ScaleLink::ReadResult::EndOfFile);
    link.CloseLink();
    const auto requests = scale.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].payload, hex("00000000"));
    EXPECT_EQ(requests[1].payload, hex("00000007"));
    EXPECT_EQ(requests[2].payload, hex("00000009"));
    EXPECT_TRUE(sink.statusCodes().empty());
}

// The three cases distinguish an answer that ends early (status 5), no answer (status 4) and an
// answer that repeats the last key (status 5).
TEST_F(LinkFixture, ReadFailures) {
    link.setObjectKind(KindTransactions);
    // An empty answer (the device closes instead of answering): protocol error.
    scale.serveFile(0x2E, {hex("00000001FF")});
    scale.setFaults(ScaleFaults{.closeOnRead = true});
    ASSERT_TRUE(link.OpenLink());
    EXPECT_EQ(link.ReadNextRecord(KindTransactions), ScaleLink::ReadResult::Failed);
    link.CloseLink();
    EXPECT_EQ(sink.statusCodes(), std::vector<int>{5});

    // No answer at all: read error.
    sink.clear();
    scale.setFaults(ScaleFaults{.silent = true});
    ASSERT_TRUE(link.OpenLink());
    EXPECT_EQ(link.ReadNextRecord(KindTransactions), ScaleLink::ReadResult::Failed);
    link.CloseLink();
    EXPECT_EQ(sink.statusCodes(), std::vector<int>{4});

    // A device that answers the same record again would be read for ever.
    sink.clear();
    scale.setFaults({});
    // Both served records have key 00000001. A link that only followed the key would keep asking
    // for the same record, so the repeat fails the read.
    scale.serveFile(0x2E, {hex("00000001FF"), hex("00000001EE")});
    ASSERT_TRUE(link.OpenLink());
    EXPECT_EQ(link.ReadNextRecord(KindTransactions), ScaleLink::ReadResult::Record);
    EXPECT_EQ(link.ReadNextRecord(KindTransactions), ScaleLink::ReadResult::Failed);
    link.CloseLink();
    EXPECT_EQ(sink.statusCodes(), std::vector<int>{5});
}
