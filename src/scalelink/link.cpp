// Scale link exchanges (see link.h).
#include "scalelink/link.h"

#include "scalelink/link_files.h"
#include "scalelink/record_text.h"
#include "supervision/ping_process.h"

namespace zendra::scalelink {

// The packet buffer is made once on the heap and reused by every send and read; currentRecord_
// points into it.
ScaleLink::ScaleLink(platform::NotificationSink& sink, supervision::EchoTest& echo,
                     platform::TcpTimeouts timeouts)
    : sink_(sink), echo_(echo), timeouts_(timeouts), progress_(sink, 0),
      buffer_(std::make_unique<std::array<std::uint8_t, kPacketBufferSize>>()) {}

// Closes the client directly, so, unlike CloseLink, no status is posted.
ScaleLink::~ScaleLink() {
    client_.close();
}

void ScaleLink::PostStatus(std::uint16_t code) {
    // Pending progress is flushed first, so the sink receives it before the status.
    progress_.flush();
    sink_.post(
        platform::statusNotification(code, std::uint16_t(kind_), std::uint32_t(device_.number)));
}

void ScaleLink::PostSkippedUnchanged(std::uint32_t records) {
    sink_.post(platform::progressNotification(platform::kProgressSkippedUnchanged,
                                              std::uint16_t(kind_), records,
                                              std::uint32_t(device_.number)));
}

bool ScaleLink::OpenLink() {
    // Any earlier link is closed first. The echo test then runs before the TCP connect, so a
    // device that does not answer costs no connect timeout.
    CloseLink();
    if (!supervision::deviceAnswers(echo_, device_.ip, sink_)) {
        PostStatus(status::NoConnection);
        return false;
    }
    using Result = platform::TcpClient::ConnectResult;
    switch (client_.connect(device_.ip, portForDevice(device_.number), timeouts_)) {
    case Result::Connected:
        // A new link starts reading from key 0 with no previous key, so its first answer cannot be
        // taken for a repeat.
        readKey_ = 0;
        readStarted_ = false;
        return true;
    case Result::SocketError:
        PostStatus(status::SocketError);
        return false;
    case Result::ConnectError:
        PostStatus(status::ConnectionError);
        return false;
    }
    // Reached only for a value outside the three results.
    return false;
}

void ScaleLink::CloseLink() {
    if (!client_.isOpen())
        return;
    if (!client_.close())
        PostStatus(status::SocketError);
    // Cleared because the view points into the packet buffer.
    currentRecord_ = {};
}

bool ScaleLink::exchangeAcknowledged(std::size_t packetSize) {
    std::uint8_t* packet = buffer_->data();
    // The packet must already be in the buffer. A send failure or a receive error ends the
    // exchange at once. Only refusals are retried, up to kAttempts sends, and then ProtocolError
    // is posted.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!client_.sendAll(packet, packetSize)) {
            PostStatus(status::WriteError);
            return false;
        }
        std::uint8_t answer = 0;
        const std::ptrdiff_t received = client_.receiveSome(&answer, 1);
        if (received < 0) {
            PostStatus(status::ReadError);
            return false;
        }
        if (received == 1 && answer == kAccept)
            return true;
        // Any other byte, or none, is a refusal: the same packet goes again.
    }
    PostStatus(status::ProtocolError);
    return false;
}

bool ScaleLink::SendRecordList(const std::vector<QByteArray>& records,
                               const std::function<void(std::size_t)>& acknowledged) {
    progress_.setJobCode(std::uint16_t(kind_));
    // The maximum is set even for an empty list, so progress shows zero records for this kind.
    progress_.setMaximum(std::uint32_t(records.size()));
    if (records.empty())
        return true;
    const std::uint8_t file = writeFileFor(kind_, device_.type);
    const bool lengthFromDigits = kind_ == KindClock;
    std::uint32_t position = 0;
    for (const QByteArray& record : records) {
        ++position;
        // The stop flag is only polled between records, so relaxed ordering is enough; a record
        // already sent is not interrupted.
        if (stop_ && stop_->load(std::memory_order_relaxed)) {
            PostStatus(status::Interrupted);
            return false;
        }
        progress_.currentRecord(std::uint32_t(recordTextKey(record).value_or(0)));
        const auto packetSize = makeWritePacket(record, file, lengthFromDigits, *buffer_);
        if (!packetSize) {
            // One unreadable record does not hold back the rest of the list.
            PostStatus(status::InternalError);
            continue;
        }
        if (!exchangeAcknowledged(*packetSize))
            return false;
        // The callback gets the record's zero-based index in `records`. A skipped record is never
        // acknowledged, but position still advances, so later indexes stay aligned.
        if (acknowledged)
            acknowledged(position - 1);
        progress_.position(position);
    }
    progress_.flush();
    return true;
}

bool ScaleLink::ClearScaleFile(int kind) {
    (*buffer_)[0] = kCommandClear;
    (*buffer_)[1] = clearFileFor(kind, device_.type);
    // The two-byte packet overwrites the buffer, so any earlier currentRecord_ view no longer
    // holds its record.
    return exchangeAcknowledged(2);
}

ScaleLink::ReadResult ScaleLink::ReadNextRecord(int kind) {
    currentRecord_ = {};
    std::uint8_t* packet = buffer_->data();
    packet[0] = kCommandRead;
    packet[1] = readFileFor(kind);
    // The last key read goes big-endian in bytes 2..5: key 0x00012345 is sent as 00 01 23 45.
    packet[2] = std::uint8_t(readKey_ >> 24);
    packet[3] = std::uint8_t(readKey_ >> 16);
    packet[4] = std::uint8_t(readKey_ >> 8);
    packet[5] = std::uint8_t(readKey_);
    if (!client_.sendAll(packet, 6)) {
        PostStatus(status::WriteError);
        return ReadResult::Failed;
    }
    // The answer overwrites the request in the same buffer, at most kMaxReadAnswer bytes.
    const std::ptrdiff_t received = client_.receiveSome(packet, kMaxReadAnswer);
    if (received < 0) {
        PostStatus(status::ReadError);
        return ReadResult::Failed;
    }
    const ReadAnswer answer =
        readAnswer(std::span<const std::uint8_t>(packet, std::size_t(received)),
                   readStarted_ ? std::optional<std::uint32_t>(readKey_) : std::nullopt);
    switch (answer.kind) {
    case ReadAnswer::Kind::EndOfFile:
        return ReadResult::EndOfFile;
    case ReadAnswer::Kind::Empty:
    case ReadAnswer::Kind::Repeated:
        PostStatus(status::ProtocolError);
        return ReadResult::Failed;
    case ReadAnswer::Kind::Record:
        break;
    }
    // Valid only until the next send, read or close reuses the buffer.
    currentRecord_ = QByteArrayView(reinterpret_cast<const char*>(packet), received);
    // An answer without a key leaves the last key, so the next request repeats it.
    if (answer.key)
        readKey_ = *answer.key;
    readStarted_ = true;
    return ReadResult::Record;
}

} // namespace zendra::scalelink
