// The scale link of one job thread: one TCP conversation with one scale at a time
// (write records, clear files, read records), with the echo test before connecting,
// acknowledgements and retries, and status and progress notifications. Used only
// on the job thread that owns it.
#pragma once

#include "platform/notifications.h"
#include "platform/progress_throttle.h"
#include "platform/tcp_client.h"
#include "scalelink/link_packet.h"
#include "scalelink/scale_device.h"
#include "supervision/echo_test.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zendra::scalelink {

// Status codes the scale link and the upload job post (high half of UM_STATUS).
namespace status {
inline constexpr std::uint16_t Completed = 0;
inline constexpr std::uint16_t SocketError = 1;
inline constexpr std::uint16_t ConnectionError = 2;
inline constexpr std::uint16_t WriteError = 3;
inline constexpr std::uint16_t ReadError = 4;
inline constexpr std::uint16_t ProtocolError = 5;
inline constexpr std::uint16_t InternalError = 7;
inline constexpr std::uint16_t NoConnection = 9;
inline constexpr std::uint16_t Loading = 14;
inline constexpr std::uint16_t Interrupted = 22;
inline constexpr std::uint16_t NothingToLoad = 23;
inline constexpr std::uint16_t Busy = 24;
} // namespace status

// A refused record or clear is sent this many times in all.
inline constexpr int kAttempts = 5;
inline std::uint16_t portForDevice(int deviceNumber) {
    return std::uint16_t(2000 + deviceNumber);
}

class ScaleLink {
public:
    enum class ReadResult { Record, EndOfFile, Failed };

    ScaleLink(platform::NotificationSink& sink, supervision::EchoTest& echo,
              platform::TcpTimeouts timeouts = {});
    ~ScaleLink();
    ScaleLink(const ScaleLink&) = delete;
    ScaleLink& operator=(const ScaleLink&) = delete;

    // The device being served; status posts carry its number from now on.
    void setDevice(const ScaleDevice& device) {
        device_ = device;
        progress_.setDevice(std::uint32_t(device.number));
    }
    const ScaleDevice& device() const { return device_; }
    // The object kind reported in status posts and used for write files.
    void setObjectKind(int kind) { kind_ = kind; }
    int objectKind() const { return kind_; }
    // A stop request is looked at between the records of a list.
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

    bool OpenLink();
    void CloseLink();
    bool isConnected() const { return client_.isOpen(); }

    // Writes every record of the list (record texts), each waiting for its
    // acknowledgement; false after a posted failure or a stop request.
    // `acknowledged` is told the list position of every record the device accepted.
    bool SendRecordList(const std::vector<QByteArray>& records,
                        const std::function<void(std::size_t)>& acknowledged = {});
    bool ClearScaleFile(int kind);
    // Reads the record after the read key from the kind's file.
    ReadResult ReadNextRecord(int kind);
    void resetReadKey() {
        readKey_ = 0;
        readStarted_ = false;
    }
    std::uint32_t readKey() const { return readKey_; }
    // The bytes of the last record read; valid until the next exchange.
    QByteArrayView currentRecord() const { return currentRecord_; }

    // A status post first delivers the held-back progress, so a failure is
    // shown against the record it happened on.
    void PostStatus(std::uint16_t code);
    // Tells the receiver how many records of the list go unsent as unchanged.
    void PostSkippedUnchanged(std::uint32_t records);

private:
    // Sends the packet in the buffer until it is accepted, at most kAttempts times.
    bool exchangeAcknowledged(std::size_t packetSize);

    platform::NotificationSink& sink_;
    supervision::EchoTest& echo_;
    platform::TcpTimeouts timeouts_;
    platform::ProgressThrottle progress_;
    const std::atomic<bool>* stop_ = nullptr;
    ScaleDevice device_;
    int kind_ = 0;
    std::uint32_t readKey_ = 0;
    bool readStarted_ = false;
    platform::TcpClient client_;
    std::unique_ptr<std::array<std::uint8_t, kPacketBufferSize>> buffer_;
    QByteArrayView currentRecord_;
};

} // namespace zendra::scalelink
