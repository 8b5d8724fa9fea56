// Simulated labeller (see labeller_simulator.h).
#include "labeller_simulator.h"

#include "channels/labeller/labeller_frame.h"
#include "channels/labeller/labeller_totals_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zendra::devsim {

namespace lab = channels::labeller;

namespace {

// Loops until every byte is sent, moving past partial sends and retrying after EINTR; any other
// error returns false. MSG_NOSIGNAL makes a closed peer show up as a send error instead of raising
// SIGPIPE in the process.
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

// Sends the one-byte answers (ACK, NAK, WAIT, EOT, junk) that the handshake uses.
bool sendByte(int fd, char byte) {
    return sendBytes(fd, &byte, 1);
}

} // namespace

// What one connection has seen so far.
struct LabellerSimulator::Connection {
    // Bytes received but not yet consumed; an incomplete line or frame waits here until a later
    // recv completes it.
    QByteArray input;
    bool inSession = false;
    // The two-digit number the next new frame must carry; reset to 0 by each enquiry and advanced
    // modulo lab::kSequenceModulo after each accepted frame.
    int expectedSequence = 0;
    QByteArray lastFrame; // the last frame accepted, to recognise it when sent again
    // True when the last accepted frame ended with ETX; only then does the sender's EOT count as a
    // completed session.
    bool lastWasFinal = false;
    // Frames accepted on this connection, compared against the nakAfterFrames, eotAfterFrames and
    // dropAfterFrames thresholds.
    int accepted = 0;
};

LabellerSimulator::LabellerSimulator(QString ip, std::uint16_t port)
    : ip_(std::move(ip)), port_(port) {}

LabellerSimulator::~LabellerSimulator() {
    stop();
}

// The server thread calls serveConnectionOf for each accepted connection, one after another.
bool LabellerSimulator::start(QString* error) {
    return server_.start(
        ip_, port_, [this](int connection) { serveConnectionOf(connection); }, error);
}

void LabellerSimulator::stop() {
    server_.stop();
}

// The faults are copied under the lock once per connection, so setFaults takes effect at the next
// connection. With faultyConnections = 2, connections 1 and 2 get the faults and connection 3 gets
// default LabellerFaults; with 0, no connection gets them; with -1, every connection does.
void LabellerSimulator::serveConnectionOf(int connection) {
    LabellerFaults faults;
    {
        std::lock_guard lock(mutex_);
        ++connections_;
        faults = faults_;
        if (faults_.faultyConnections >= 0 && connections_ > faults_.faultyConnections)
            faults = LabellerFaults{};
    }
    changed_.notify_all();
    serveConnection(connection, faults);
}

// Waits on both the socket and the server's wake pipe, so stop() ends a connection that is blocked
// waiting for data. A peer close (recv 0), a receive error, or handleInput returning false ends
// the connection.
void LabellerSimulator::serveConnection(int fd, const LabellerFaults& faults) {
    Connection state;
    char chunk[16384];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {server_.wakeFd(), POLLIN, 0}};
        // The timeout of -1 means poll waits with no limit; only data, a hang-up or the wake pipe
        // ends the wait.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const ssize_t size = ::recv(fd, chunk, sizeof chunk, 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return;
        state.input.append(chunk, size);
        if (!handleInput(fd, state, faults))
            return;
    }
}

// Consumes complete units from the front of the input in a fixed order of cases: a totals request
// line (only out of session), EOT out of session (an enquiry), EOT in session, a stray byte, then
// an STX frame. Returns true when more bytes are needed and false to close the connection.
bool LabellerSimulator::handleInput(int fd, Connection& state, const LabellerFaults& faults) {
    QByteArray& input = state.input;
    while (!input.isEmpty()) {
        const char first = input[0];
        if (!state.inSession && first == 'R') {
            // A totals request line: answer the totals file and hang up.
            const qsizetype end = input.indexOf('\n');
            // The line is not complete yet, so the function waits for more input.
            if (end < 0)
                return true;
            // A line that is not a totals command closes the connection without any answer.
            if (!channels::deviceOfTotalsCommand(input.first(end)))
                return false;
            const QByteArray file = totalsFile();
            // The result is ignored because the connection closes in either case.
            sendBytes(fd, file.constData(), std::size_t(file.size()));
            return false;
        }
        // The full enquiry is EOT 'a' 'a' ENQ. Anything else drops only the EOT byte, so the bytes
        // after it are examined again. With ignoreEnquiry the enquiry is consumed but gets no
        // answer and starts no session.
        if (first == lab::kEot && !state.inSession) {
            // Out of a session EOT starts an enquiry.
            if (input.size() < 4)
                return true;
            const bool enquiry = input[1] == 'a' && input[2] == 'a' && input[3] == lab::kEnq;
            input.remove(0, enquiry ? 4 : 1);
            if (!enquiry || faults.ignoreEnquiry)
                continue;
            state.inSession = true;
            state.expectedSequence = 0;
            // The last frame is forgotten so a frame from the previous session cannot be taken for
            // a repeat in this one.
            state.lastFrame.clear();
            state.lastWasFinal = false;
            if (!sendByte(fd, lab::kAck))
                return false;
            continue;
        }
        // The EOT stays in the input. On the next pass inSession is false, so the same byte is
        // tried as the start of an enquiry.
        if (first == lab::kEot) {
            // The sender ends the session; the EOT may also begin its next enquiry
            // (one sent again before our answer came), which is handled out of session.
            if (state.lastWasFinal) {
                // The lock covers only the counter; waiters are notified after it is released.
                std::lock_guard lock(mutex_);
                ++sessionsCompleted_;
            }
            state.inSession = false;
            changed_.notify_all();
            continue;
        }
        if (first != lab::kStx) {
            // Not the start of anything: drop the byte.
            input.remove(0, 1);
            continue;
        }
        // STX "aa" NN text ETB/ETX CRC CRC
        qsizetype end = -1;
        // The search starts at index 5, past STX, 'a', 'a' and the two digits, so a terminator
        // byte in the header is not taken as the end. An empty text gives end = 5.
        for (qsizetype i = 5; i < input.size(); ++i)
            if (input[i] == lab::kEtx || input[i] == lab::kEtb) {
                end = i;
                break;
            }
        // The frame needs its terminator plus two CRC bytes. For example, end = 10 gives a 13-byte
        // frame.
        if (end < 0 || input.size() < end + 3)
            return true;
        // The frame leaves the input before any answer is chosen, so frames that are discarded or
        // refused do not stall later input.
        const QByteArray frame = input.first(end + 3);
        input.remove(0, end + 3);
        if (!state.inSession)
            continue;
        // The fault checks here and below run before the CRC check, so they also apply to corrupt
        // frames.
        if (faults.ignoreEnquiry)
            continue;
        if (faults.waitForever) {
            if (!sendByte(fd, lab::kWait))
                return false;
            continue;
        }
        if (faults.garbage) {
            if (!sendByte(fd, 'X'))
                return false;
            continue;
        }
        // With nakAfterFrames = 3, frames are accepted while accepted is 0, 1 and 2. Every later
        // frame is refused, because accepted no longer grows.
        if (faults.nakEveryFrame ||
            (faults.nakAfterFrames >= 0 && state.accepted >= faults.nakAfterFrames)) {
            if (!sendByte(fd, lab::kNak))
                return false;
            continue;
        }
        // The CRC is little-endian, low byte first. For example, bytes 0x34 then 0x12 give 0x1234.
        const std::uint16_t crc = std::uint16_t(std::uint8_t(frame[end + 1])) |
                                  std::uint16_t(std::uint8_t(frame[end + 2])) << 8;
        // The CRC covers indices 1 through end: the header after STX, the text and the terminator.
        const bool crcOk = channels::crc16Arc(QByteArrayView(frame).sliced(1, end)) == crc;
        const bool digits = frame[3] >= '0' && frame[3] <= '9' && frame[4] >= '0' &&
                            frame[4] <= '9' && frame[1] == 'a' && frame[2] == 'a';
        // A malformed header gives -1, which never equals expectedSequence, so the frame is
        // refused with NAK.
        const int sequence = digits ? (frame[3] - '0') * 10 + (frame[4] - '0') : -1;
        // This check comes before the sequence check because a resent frame carries the previous
        // number. It is acknowledged again but not recorded or counted.
        if (crcOk && frame == state.lastFrame) {
            // Our acknowledgement was lost: the same frame again.
            if (!sendByte(fd, lab::kAck))
                return false;
            continue;
        }
        if (!crcOk || sequence != state.expectedSequence) {
            if (!sendByte(fd, lab::kNak))
                return false;
            continue;
        }
        // The valid frame that comes after eotAfterFrames accepted ones is not recorded. It is
        // answered with EOT and the session ends.
        if (faults.eotAfterFrames >= 0 && state.accepted >= faults.eotAfterFrames) {
            sendByte(fd, lab::kEot);
            state.inSession = false;
            continue;
        }
        // The record text is indices 5 to end-1. For example, end = 10 gives the five bytes at
        // 5..9.
        accept(frame.sliced(5, end - 5), frame, sequence);
        state.lastFrame = frame;
        state.lastWasFinal = frame[end] == lab::kEtx;
        state.expectedSequence = (state.expectedSequence + 1) % lab::kSequenceModulo;
        ++state.accepted;
        // With dropAfterFrames = 2, the second frame is recorded and then the connection closes
        // before its ACK, so the sender never hears the answer.
        if (faults.dropAfterFrames >= 0 && state.accepted >= faults.dropAfterFrames)
            return false;
        if (!sendByte(fd, lab::kAck))
            return false;
    }
    return true;
}

// The log is appended under the lock, and a record starting with "DBA0" clears the totals and
// counts a reset. The dump path is copied under the lock, but the file is written after the lock
// is released. The file is opened in append mode on every call, and if it cannot be opened the
// line is skipped.
void LabellerSimulator::accept(const QByteArray& record, const QByteArray& frame, int sequence) {
    QString dumpPath;
    {
        std::lock_guard lock(mutex_);
        records_.push_back(record);
        frames_.push_back(frame);
        dumpPath = dumpPath_;
        if (record.startsWith("DBA0")) {
            totals_.clear();
            ++resets_;
        }
    }
    changed_.notify_all();
    if (!dumpPath.isEmpty()) {
        QFile dump(dumpPath);
        if (dump.open(QIODevice::Append))
            dump.write(jsonLine(sequence, record, frame) + '\n');
    }
}

// The new faults apply from the next connection on, because each connection works from its own
// copy.
void LabellerSimulator::setFaults(const LabellerFaults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

// The path is read again on every accepted frame, so a change applies to the next record. An empty
// path turns dumping off.
void LabellerSimulator::setDumpFile(const QString& path) {
    std::lock_guard lock(mutex_);
    dumpPath_ = path;
}

void LabellerSimulator::setTotals(std::map<std::uint32_t, LabellerTotals> totals) {
    std::lock_guard lock(mutex_);
    totals_ = std::move(totals);
}

std::map<std::uint32_t, LabellerTotals> LabellerSimulator::totals() const {
    std::lock_guard lock(mutex_);
    return totals_;
}

// Any line that cannot be parsed rejects the whole file and leaves the totals unchanged. If a PLU
// appears more than once, its last line wins.
bool LabellerSimulator::loadTotalsFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    int skipped = 0;
    const auto lines = channels::parseLabellerTotalsFile(file.readAll(), &skipped);
    if (skipped > 0) {
        if (error)
            *error = QStringLiteral("%1: %2 totals lines cannot be read").arg(path).arg(skipped);
        return false;
    }
    std::map<std::uint32_t, LabellerTotals> totals;
    for (const auto& line : lines)
        totals[line.plu] = {line.count,  line.weight,  line.amount,
                            line.count2, line.weight2, line.amount2};
    setTotals(std::move(totals));
    return true;
}

// totals() takes a copy under the lock, and the lines are formatted from that copy. Lines come in
// ascending PLU order, each ending in CRLF; with no totals the file is empty.
QByteArray LabellerSimulator::totalsFile() const {
    QByteArray file;
    for (const auto& [plu, t] : totals()) {
        const channels::LabellerTotalsLine line{plu,      t.count,   t.weight, t.amount,
                                                t.count2, t.weight2, t.amount2};
        file += channels::formatLabellerTotalsLine(line) + "\r\n";
    }
    return file;
}

std::vector<QByteArray> LabellerSimulator::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<QByteArray> LabellerSimulator::frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

int LabellerSimulator::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

int LabellerSimulator::sessionsCompleted() const {
    std::lock_guard lock(mutex_);
    return sessionsCompleted_;
}

int LabellerSimulator::totalsResets() const {
    std::lock_guard lock(mutex_);
    return resets_;
}

// The totals and the reset count are kept.
void LabellerSimulator::clearLog() {
    std::lock_guard lock(mutex_);
    records_.clear();
    frames_.clear();
    connections_ = 0;
    sessionsCompleted_ = 0;
}

// wait_for with a predicate returns at once when the condition already holds. Otherwise it returns
// the predicate's value when the timeout expires.
bool LabellerSimulator::waitForRecords(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return records_.size() >= count; });
}

bool LabellerSimulator::waitForSessions(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return sessionsCompleted_ >= count; });
}

// The hex is upper case. For example, the record "AB" is written as "4142".
QByteArray LabellerSimulator::jsonLine(int sequence, const QByteArray& record,
                                       const QByteArray& frame) {
    QJsonObject object;
    object.insert(QStringLiteral("seq"), sequence);
    object.insert(QStringLiteral("record"), QString::fromLatin1(record.toHex().toUpper()));
    object.insert(QStringLiteral("frame"), QString::fromLatin1(frame.toHex().toUpper()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace zendra::devsim
