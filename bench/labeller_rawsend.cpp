// The wire's own pace for the labeller upload benchmark: one labeller session
// with prepared frames and nothing else. It sends the enquiry, waits for the
// acknowledgement, sends each frame and waits for its one-byte answer, then EOT.
// The frames come from the simulated labeller's dump of a real upload, put once
// by --prepare into a plain file so that the timed run only reads that file.
//
//   bench_labeller_rawsend --prepare DUMP.jsonl FRAMES   take the dump's frames
//   bench_labeller_rawsend FRAMES IP                     send them (IP in 127.0.0.0/8)
//
// The frame file holds each frame as a 2-byte big-endian length and its bytes.
#include "platform/unique_fd.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <vector>

namespace {

int prepare(const char* dumpPath, const char* framePath) {
    QFile dump(QString::fromLocal8Bit(dumpPath));
    QFile out(QString::fromLocal8Bit(framePath));
    if (!dump.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot open %s or %s\n", dumpPath, framePath);
        return 1;
    }
    int count = 0;
    for (const QByteArray& line : dump.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QByteArray frame = QByteArray::fromHex(QJsonDocument::fromJson(line)
                                                         .object()
                                                         .value(QStringLiteral("frame"))
                                                         .toString()
                                                         .toLatin1());
        if (frame.isEmpty())
            continue;
        const char head[2] = {char(frame.size() >> 8), char(frame.size() & 0xFF)};
        out.write(head, 2);
        out.write(frame);
        ++count;
    }
    std::printf("%d frames\n", count);
    return count > 0 ? 0 : 1;
}

bool sendAll(int fd, const unsigned char* data, std::size_t size) {
    return ::send(fd, data, size, MSG_NOSIGNAL) == ssize_t(size);
}

bool acknowledged(int fd) {
    char answer = 0;
    return ::recv(fd, &answer, 1, 0) == 1 && answer == 0x06;
}

int send(const char* framePath, const char* ip) {
    std::vector<unsigned char> bytes;
    if (FILE* file = std::fopen(framePath, "rb")) {
        unsigned char chunk[65536];
        std::size_t size;
        while ((size = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + size);
        std::fclose(file);
    } else {
        std::fprintf(stderr, "cannot read %s\n", framePath);
        return 1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(10001);
    if (::inet_pton(AF_INET, ip, &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
        std::fprintf(stderr, "%s is not a loopback address\n", ip);
        return 2;
    }
    zendra::platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM, 0));
    const int on = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 1;
    }
    const unsigned char enquiry[] = {0x04, 'a', 'a', 0x05};
    if (!sendAll(socket.get(), enquiry, sizeof enquiry) || !acknowledged(socket.get())) {
        std::fprintf(stderr, "enquiry not acknowledged\n");
        return 1;
    }
    std::size_t at = 0;
    while (at + 2 <= bytes.size()) {
        const std::size_t size = std::size_t(bytes[at]) << 8 | bytes[at + 1];
        at += 2;
        if (!sendAll(socket.get(), bytes.data() + at, size) || !acknowledged(socket.get())) {
            std::fprintf(stderr, "frame at byte %zu not acknowledged\n", at);
            return 1;
        }
        at += size;
    }
    const unsigned char eot = 0x04;
    return sendAll(socket.get(), &eot, 1) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--prepare") == 0)
        return prepare(argv[2], argv[3]);
    if (argc == 3)
        return send(argv[1], argv[2]);
    std::fprintf(stderr, "usage: bench_labeller_rawsend --prepare DUMP FRAMES | FRAMES IP\n");
    return 2;
}
