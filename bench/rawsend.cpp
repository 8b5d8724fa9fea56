// The wire's own pace for the upload benchmark: sends prepared scale-link packets
// to one scale, waiting for the one-byte answer after each, and does nothing else.
// The packets come from a dump of a real upload (JSON lines with command, file and
// record hex), framed once by --prepare into a plain packet file so that the timed
// run only reads that file and talks to the scale.
//
//   bench_rawsend --prepare DUMP.jsonl PACKETS     frame the dump's writes and clears
//   bench_rawsend PACKETS IP PORT                  send them (IP in 127.0.0.0/8)
//
// The packet file holds each packet as a 2-byte big-endian length and its bytes.
#include "platform/unique_fd.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <vector>

namespace {

int prepare(const char* dumpPath, const char* packetPath) {
    QFile dump(QString::fromLocal8Bit(dumpPath));
    QFile out(QString::fromLocal8Bit(packetPath));
    if (!dump.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot open %s or %s\n", dumpPath, packetPath);
        return 1;
    }
    int count = 0;
    for (const QByteArray& line : dump.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString command = object.value(QStringLiteral("command")).toString();
        if (command != QLatin1String("F1") && command != QLatin1String("F2"))
            continue;
        QByteArray packet;
        packet.append(char(command.toInt(nullptr, 16)));
        packet.append(char(object.value(QStringLiteral("file")).toString().toInt(nullptr, 16)));
        packet.append(
            QByteArray::fromHex(object.value(QStringLiteral("hex")).toString().toLatin1()));
        const char head[2] = {char(packet.size() >> 8), char(packet.size() & 0xFF)};
        out.write(head, 2);
        out.write(packet);
        ++count;
    }
    std::printf("%d packets\n", count);
    return count > 0 ? 0 : 1;
}

int send(const char* packetPath, const char* ip, int port) {
    std::vector<unsigned char> bytes;
    if (FILE* file = std::fopen(packetPath, "rb")) {
        unsigned char chunk[65536];
        std::size_t size;
        while ((size = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + size);
        std::fclose(file);
    } else {
        std::fprintf(stderr, "cannot read %s\n", packetPath);
        return 1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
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
    std::size_t at = 0;
    int refused = 0;
    while (at + 2 <= bytes.size()) {
        const std::size_t size = std::size_t(bytes[at]) << 8 | bytes[at + 1];
        at += 2;
        if (::send(socket.get(), bytes.data() + at, size, MSG_NOSIGNAL) != ssize_t(size)) {
            std::perror("send");
            return 1;
        }
        at += size;
        char answer = 0;
        if (::recv(socket.get(), &answer, 1, 0) != 1) {
            std::fprintf(stderr, "no answer\n");
            return 1;
        }
        if (answer != 0x06)
            ++refused;
    }
    return refused == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--prepare") == 0)
        return prepare(argv[2], argv[3]);
    if (argc == 4)
        return send(argv[1], argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: bench_rawsend --prepare DUMP PACKETS | PACKETS IP PORT\n");
    return 2;
}
