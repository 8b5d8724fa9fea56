// Simulated scale (see scale_simulator.h).
#include "scale_simulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zendra::devsim {
namespace {

// Serves one simulated scale over TCP. `start` hands `LoopbackServer` a callback that runs
// `serveConnectionOf` for an accepted connection, which counts it and runs `serveConnection`. That
// loop polls the client, the server's wake descriptor and the listening socket, and appends
// received bytes to a buffer. `handleInput` cuts complete write, clear and read requests off the
// front of that buffer, logs each through `record`, and answers with the accept or refuse byte or
// a served record. Faults, served files, the request log, counters and the dump path are shared
// with test code behind `mutex_`, and `changed_` wakes the wait methods when a request or
// connection is logged.
constexpr std::uint8_t kAccept = 0x06;
constexpr std::uint8_t kRefuse = 0x15;
constexpr std::uint8_t kEndMark = 0xE2;
constexpr std::uint8_t kClockFile = 0x4E;

// Reads the first four bytes big-endian: 00 00 01 2A gives 298. Fewer than four bytes give 0,
// which `readAnswer` takes as "start at the first record".
std::uint32_t keyOf(const QByteArray& bytes) {
    if (bytes.size() < 4)
        return 0;
    return std::uint32_t(std::uint8_t(bytes[0])) << 24 |
           std::uint32_t(std::uint8_t(bytes[1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[2])) << 8 | std::uint32_t(std::uint8_t(bytes[3]));
}

// Loops because `send` may take only part of the data. `MSG_NOSIGNAL` turns a closed peer into an
// error return instead of SIGPIPE. EINTR is retried, and any other error returns false.
bool sendBytes(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool sendByte(int fd, std::uint8_t byte) {
    return sendBytes(fd, reinterpret_cast<const char*>(&byte), 1);
}

QString hexText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Pads to two uppercase hex digits: 5 gives "05", 0xF1 gives "F1".
QString byteText(std::uint8_t byte) {
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

ScaleSimulator::ScaleSimulator(QString ip, int number, int type)
    : ip_(std::move(ip)), number_(number), type_(type) {}

ScaleSimulator::~ScaleSimulator() {
    stop();
}

bool ScaleSimulator::start(QString* error) {
    return server_.start(
        ip_, std::uint16_t(port()), [this](int connection) { serveConnectionOf(connection); },
        error);
}

void ScaleSimulator::stop() {
    server_.stop();
}

// Resetting `refusedSoFar_` restarts the refuse-each-write count on every connection. The notify
// wakes `waitForConnections`.
void ScaleSimulator::serveConnectionOf(int connection) {
    {
        std::lock_guard lock(mutex_);
        ++connections_;
        refusedSoFar_ = 0;
    }
    changed_.notify_all();
    serveConnection(connection);
}

void ScaleSimulator::serveConnection(int fd) {
    QByteArray input;
    int acceptedOnConnection = 0;
    char chunk[16384];
    bool overlapSeen = false;
    for (;;) {
        // The listener is watched too: a client waiting there while this one is
        // still open is a second load of the same device.
        pollfd fds[3] = {
            {fd, POLLIN, 0}, {server_.wakeFd(), POLLIN, 0}, {server_.listenFd(), POLLIN, 0}};
        // After one overlap is counted, the listener is left out of the poll (2 descriptors). A
        // client still waiting there would otherwise make `poll` return at once in a busy loop,
        // and each connection counts at most one overlap.
        if (::poll(fds, overlapSeen ? 2 : 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake descriptor ends serving, whatever the client is doing.
        if (fds[1].revents)
            return;
        if (!overlapSeen && (fds[2].revents & POLLIN)) {
            // A client that has closed has its end mark waiting: that is one after
            // the other, not at the same time.
            char peek = 0;
            // The peek returns 0 only when this client has closed with nothing left to read.
            // Pending data or an empty open socket (-1, would block) means the new client really
            // overlaps.
            if (::recv(fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) != 0) {
                overlapSeen = true;
                std::lock_guard lock(mutex_);
                ++overlaps_;
            }
        }
        // POLLHUP and POLLERR are let through, so the `recv` below sees 0 or an error and ends the
        // connection.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t size = ::recv(fd, chunk, sizeof chunk, 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return;
        input.append(chunk, size);
        if (!handleInput(fd, input, acceptedOnConnection))
            return;
    }
}

bool ScaleSimulator::handleInput(int fd, QByteArray& input, int& acceptedOnConnection) {
    // Faults and delay are copied once per received chunk, so a `setFaults` call takes effect from
    // the next chunk on.
    ScaleFaults faults;
    std::chrono::milliseconds ackDelay{0};
    {
        std::lock_guard lock(mutex_);
        faults = faults_;
        ackDelay = ackDelay_;
    }
    // Only write and clear acknowledgements wait; read answers go out through `sendBytes` without
    // delay.
    const auto acknowledge = [fd, ackDelay](std::uint8_t answer) {
        if (ackDelay.count() > 0)
            std::this_thread::sleep_for(ackDelay);
        return sendByte(fd, answer);
    };
    while (!input.isEmpty()) {
        const auto command = std::uint8_t(input[0]);
        ScaleRequest request;
        request.command = command;
        // File stays 0 until its byte has arrived.
        request.file = input.size() > 1 ? std::uint8_t(input[1]) : 0;
        qsizetype size = 0;
        // A write is command, file, then the record. A clock record has a fixed length by device
        // type, so the request is 16 bytes on type 10 and 14 otherwise. Any other record carries
        // its length in bytes 6–7: 00 20 gives a 34-byte request.
        if (command == 0xF1) {
            if (input.size() < 2)
                return true;
            if (request.file == kClockFile) {
                size = 2 + clockRecordLength(type_);
            } else {
                if (input.size() < 8)
                    return true;
                const int length = std::uint8_t(input[6]) << 8 | std::uint8_t(input[7]);
                // The length field sits at record offsets 4–5, so a length below 6 cannot cover
                // the record's own header.
                if (length < 6) {
                    // Not a record: refuse it and forget what came with it.
                    input.clear();
                    request.payload = QByteArray();
                    record(request);
                    return faults.silent || sendByte(fd, kRefuse);
                }
                size = 2 + length;
            }
        } else if (command == 0xF2) {
            // A clear is just command and file; a read adds four key bytes.
            size = 2;
        } else if (command == 0xF7) {
            size = 6;
        } else {
            // An unknown command makes the rest of the buffer unparseable, so all of it is
            // dropped, logged with an empty payload and refused.
            input.clear();
            record(request);
            return faults.silent || sendByte(fd, kRefuse);
        }
        // An incomplete request stays in `input` until more bytes arrive.
        if (input.size() < size)
            return true;
        request.payload = input.mid(2, size - 2);
        input.remove(0, size);

        // In silent mode a request is logged with `accepted` left false and never answered.
        if (faults.silent) {
            record(request);
            continue;
        }
        if (command == 0xF1) {
            bool accept = true;
            {
                std::lock_guard lock(mutex_);
                // With `refuseEachWrite` 2, a record is refused twice and accepted on the third
                // try. The counter then returns to 0, so the next record is refused twice as well.
                if (refusedSoFar_ < faults.refuseEachWrite) {
                    ++refusedSoFar_;
                    accept = false;
                } else {
                    refusedSoFar_ = 0;
                }
            }
            request.accepted = accept;
            record(request);
            if (!acknowledge(accept ? kAccept : kRefuse))
                return false;
            // -1 never matches, because the count starts at 1. With 3, the connection closes right
            // after the third accepted record has been acknowledged.
            if (accept && ++acceptedOnConnection == faults.closeAfterRecords)
                return false;
        } else if (command == 0xF2) {
            request.accepted = !faults.refuseClears;
            if (request.accepted) {
                std::lock_guard lock(mutex_);
                // An accepted clear forgets the served records, so later reads of that file get
                // only the end mark.
                served_.erase(request.file);
            }
            record(request);
            if (!acknowledge(request.accepted ? kAccept : kRefuse))
                return false;
        } else {
            record(request);
            // The read is logged before the connection closes, so tests still see it.
            if (faults.closeOnRead)
                return false;
            const QByteArray answer = readAnswer(request.file, keyOf(request.payload));
            if (!sendBytes(fd, answer.constData(), std::size_t(answer.size())))
                return false;
        }
    }
    return true;
}

// Key 0 answers the first record; otherwise the record after the one whose key matches is sent.
// With records keyed 1, 2, 3: key 2 answers the third record, and key 3 or an unknown key 9
// answers the end mark.
QByteArray ScaleSimulator::readAnswer(std::uint8_t file, std::uint32_t key) {
    std::lock_guard lock(mutex_);
    const auto found = served_.find(file);
    if (found == served_.end() || found->second.empty())
        return QByteArray(1, char(kEndMark));
    const std::vector<QByteArray>& records = found->second;
    std::size_t next = 0;
    if (key != 0) {
        next = records.size();
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (keyOf(records[i]) == key) {
                next = i + 1;
                break;
            }
        }
    }
    if (next >= records.size())
        return QByteArray(1, char(kEndMark));
    return records[next];
}

void ScaleSimulator::record(const ScaleRequest& request) {
    QString dumpPath;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        dumpPath = dumpPath_;
    }
    changed_.notify_all();
    // Reads are not dumped. The file is opened per request and outside the lock, so a slow disk
    // does not hold up other threads.
    if (!dumpPath.isEmpty() && request.command != 0xF7) {
        QFile dump(dumpPath);
        if (dump.open(QIODevice::Append))
            dump.write(jsonLine(number_, request) + '\n');
    }
}

// Resetting the counter makes new refusal settings start counting from zero.
void ScaleSimulator::setFaults(const ScaleFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
    refusedSoFar_ = 0;
}

void ScaleSimulator::setAckDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    ackDelay_ = delay;
}

void ScaleSimulator::serveFile(std::uint8_t file, std::vector<QByteArray> records) {
    std::lock_guard lock(mutex_);
    served_[file] = std::move(records);
}

std::vector<QByteArray> ScaleSimulator::servedFile(std::uint8_t file) const {
    std::lock_guard lock(mutex_);
    const auto found = served_.find(file);
    return found == served_.end() ? std::vector<QByteArray>{} : found->second;
}

void ScaleSimulator::setDumpFile(const QString& path) {
    std::lock_guard lock(mutex_);
    dumpPath_ = path;
}

// The load is all or nothing: one bad line returns false before `served_` is touched. Files named
// in the input replace their whole record list, and other files are kept.
bool ScaleSimulator::loadFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    std::map<std::uint8_t, std::vector<QByteArray>> loaded;
    int lineNumber = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Blank lines are skipped but still counted, so the error message names the line as it
        // stands in the file.
        ++lineNumber;
        if (line.isEmpty())
            continue;
        // Text that is not a JSON object gives an empty object, and the file check below then
        // fails.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        bool fileOk = false;
        // "file" is hex text: "26" gives file 0x26; values above FF are refused.
        const uint fileNumber = object.value(QStringLiteral("file")).toString().toUInt(&fileOk, 16);
        const QByteArray hex = object.value(QStringLiteral("hex")).toString().toLatin1();
        const bool hexOk = !hex.isEmpty() && hex.size() % 2 == 0 &&
                           std::all_of(hex.begin(), hex.end(), [](char c) {
                               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                           });
        const QByteArray bytes = QByteArray::fromHex(hex);
        if (!fileOk || fileNumber > 0xFF || !hexOk) {
            if (error)
                *error = QStringLiteral("%1:%2: expected {\"file\":\"26\",\"hex\":\"...\"}")
                             .arg(path)
                             .arg(lineNumber);
            return false;
        }
        loaded[std::uint8_t(fileNumber)].push_back(bytes);
    }
    std::lock_guard lock(mutex_);
    for (auto& [number, records] : loaded)
        served_[number] = std::move(records);
    return true;
}

std::vector<ScaleRequest> ScaleSimulator::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<QByteArray> ScaleSimulator::received(std::uint8_t file) const {
    std::lock_guard lock(mutex_);
    std::vector<QByteArray> records;
    for (const ScaleRequest& request : requests_)
        if (request.command == 0xF1 && request.file == file && request.accepted)
            records.push_back(request.payload);
    return records;
}

int ScaleSimulator::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

int ScaleSimulator::overlappingSessions() const {
    std::lock_guard lock(mutex_);
    return overlaps_;
}

// Served files, faults and the refusal counter are kept.
void ScaleSimulator::clearLog() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    connections_ = 0;
    overlaps_ = 0;
}

bool ScaleSimulator::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock before the first wait; false means the timeout ran
    // out first.
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

bool ScaleSimulator::waitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return connections_ >= count; });
}

QString ScaleSimulator::hexDump() const {
    QString text;
    // `requests()` copies the log first, so the lock is not held while the text is built.
    for (const ScaleRequest& request : requests()) {
        text += byteText(request.command) + QLatin1Char(' ') + byteText(request.file);
        if (!request.payload.isEmpty())
            text += QLatin1Char(' ') + hexText(request.payload);
        text += QLatin1Char('\n');
    }
    return text;
}

// Compact JSON keeps each request on one line of the dump. "hex" is left out when there is no
// payload, and command and file are two hex digits, e.g. "F2".
QByteArray ScaleSimulator::jsonLine(int device, const ScaleRequest& request) {
    QJsonObject object;
    object.insert(QStringLiteral("device"), device);
    object.insert(QStringLiteral("command"), byteText(request.command));
    object.insert(QStringLiteral("file"), byteText(request.file));
    if (!request.payload.isEmpty())
        object.insert(QStringLiteral("hex"), hexText(request.payload));
    object.insert(QStringLiteral("accepted"), request.accepted);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace zendra::devsim
