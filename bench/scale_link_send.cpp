// Round trips of the scale link over loopback: how long one record takes from its
// record text to its acknowledgement when the device answers at once. A small
// acknowledging peer on 127.0.0.71:2071 stands in for the scale.
//   bench_scale_link_send [RECORDS]
#include "platform/unique_fd.h"
#include "scalelink/link.h"
#include "scalelink/link_files.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>

using namespace zendra;

namespace {

// Reports every address as answering.
class AlwaysAnswers : public supervision::EchoTest {
public:
    bool answers(const QString&) override { return true; }
};

// Discards every notification the link posts.
class NullSink : public platform::NotificationSink {
public:
    void post(const platform::Notification&) override {}
};

// Acknowledges every 54-byte PLU packet (2 + 52) until the client closes.
void acknowledge(int listener) {
    // Accepts a single connection and serves only that one.
    platform::UniqueFd connection(::accept(listener, nullptr, nullptr));
    const int on = 1;
    ::setsockopt(connection.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char packet[56];
    for (;;) {
        // MSG_WAITALL waits for a full packet. A short read, from a close or an error, ends the
        // peer.
        if (::recv(connection.get(), packet, sizeof packet, MSG_WAITALL) != sizeof packet)
            return;
        // Sends one 0x06 byte per packet. MSG_NOSIGNAL makes a closed client an error return
        // instead of SIGPIPE.
        if (::send(connection.get(), "\x06", 1, MSG_NOSIGNAL) != 1)
            return;
    }
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    platform::UniqueFd listener(::socket(AF_INET, SOCK_STREAM, 0));
    const int on = 1;
    ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(2071);
    ::inet_pton(AF_INET, "127.0.0.71", &address.sin_addr);
    if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 1) != 0) {
        std::perror("bench_scale_link_send: 127.0.0.71:2071");
        return 1;
    }
    // The listener is already listening, so the link's connect completes when this thread accepts.
    // The thread is joined before the listener's UniqueFd closes.
    std::thread peer(acknowledge, listener.get());

    // 54-byte PLU records: key, length 0x36, then the body.
    std::vector<QByteArray> records;
    records.reserve(std::size_t(count));
    // Each record is an 8-digit zero-padded key, "0036", then 84 '5' characters.
    for (int i = 1; i <= count; ++i)
        records.push_back(QByteArray::number(i).rightJustified(8, '0') + "0036" +
                          QByteArray(84, '5'));

    NullSink sink;
    AlwaysAnswers echo;
    scalelink::ScaleLink link(sink, echo);
    scalelink::ScaleDevice device;
    device.number = 71;
    device.ip = QStringLiteral("127.0.0.71");
    link.setDevice(device);
    link.setObjectKind(scalelink::KindPlu);
    if (!link.OpenLink()) {
        std::fprintf(stderr, "bench_scale_link_send: cannot connect\n");
        return 1;
    }
    // Only SendRecordList is timed; opening and closing the link are not.
    const auto start = std::chrono::steady_clock::now();
    const bool sent = link.SendRecordList(records);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The link is closed before the join because the peer returns only once its read falls short
    // after the client closes. Joining first would wait forever.
    link.CloseLink();
    peer.join();
    const double seconds = std::chrono::duration<double>(elapsed).count();
    std::printf("%d records %s in %.3f s: %.1f us per record, %.0f records/s\n", count,
                sent ? "acknowledged" : "NOT all acknowledged", seconds, seconds * 1e6 / count,
                count / seconds);
    // Exits with 1 unless every record was acknowledged.
    return sent ? 0 : 1;
}
