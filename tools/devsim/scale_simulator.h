// A simulated scale of the SM family for tests and demos: it listens on its own
// loopback address at port 2000 + its number, answers write (0xF1), clear (0xF2)
// and read (0xF7) requests as a scale does, keeps every request it receives, serves
// the report, operator-log and transaction files it is given, and can inject the
// faults a real device shows. One connection at a time, served on its own thread;
// a second client that connects while one is being served is counted as an
// overlapping session. Every public member may be called from any thread.
#pragma once

#include "devsim/loopback_server.h"

#include "platform/unique_fd.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace zendra::devsim {

struct ScaleRequest {
    std::uint8_t command = 0; // 0xF1, 0xF2 or 0xF7
    std::uint8_t file = 0;
    QByteArray payload;    // write: the record bytes; read: the 4 key bytes
    bool accepted = false; // write/clear: answered 0x06
};

struct ScaleFaults {
    int refuseEachWrite = 0;    // every write record is refused this many times first
    bool refuseClears = false;  // every clear is answered 0x15
    int closeAfterRecords = -1; // close the connection after this many accepted records
    bool silent = false;        // read requests but never answer
    bool closeOnRead = false;   // close the connection instead of answering a read
};

class ScaleSimulator {
public:
    // `ip` must lie in 127.0.0.0/8.
    ScaleSimulator(QString ip, int number, int type = 0);
    ~ScaleSimulator();
    ScaleSimulator(const ScaleSimulator&) = delete;
    ScaleSimulator& operator=(const ScaleSimulator&) = delete;

    // Binds and starts serving; false (and *error) when the address cannot be used.
    bool start(QString* error = nullptr);
    void stop();

    const QString& ip() const { return ip_; }
    int number() const { return number_; }
    int type() const { return type_; }
    std::uint16_t port() const { return std::uint16_t(2000 + number_); }

    void setFaults(const ScaleFaults& faults);
    // A fixed wait before each acknowledgement of a write or clear: a shop network's
    // round trip.
    void setAckDelay(std::chrono::milliseconds delay);
    // Records answered to reads of `file` (each answer is one record, sent as is).
    void serveFile(std::uint8_t file, std::vector<QByteArray> records);
    std::vector<QByteArray> servedFile(std::uint8_t file) const;
    // Appends a JSON line per received write or clear to `path` as it arrives.
    void setDumpFile(const QString& path);
    // Loads JSON lines {"file":"26","hex":"..."} into the served files.
    bool loadFile(const QString& path, QString* error);

    std::vector<ScaleRequest> requests() const;
    // Accepted write records of one file, in arrival order.
    std::vector<QByteArray> received(std::uint8_t file) const;
    int connectionCount() const;
    // Connections that came in while another was being served: two loads at once.
    int overlappingSessions() const;
    void clearLog();
    // Waits until at least `count` requests have come in.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until at least `count` connections have been accepted: a client that
    // connects and closes at once may be gone before the simulator takes it.
    bool waitForConnections(int count, std::chrono::milliseconds timeout) const;

    // One line per request: "F1 25 <record hex>", "F2 25", "F7 26 <key hex>".
    QString hexDump() const;
    // The JSON line the dump holds for one request.
    static QByteArray jsonLine(int device, const ScaleRequest& request);

    // Length of a clock record on a device of this type.
    static int clockRecordLength(int deviceType) { return deviceType == 10 ? 14 : 12; }

private:
    // One accepted connection: counts it, then serves it.
    void serveConnectionOf(int connection);
    void serveConnection(int fd);
    // Handles the complete requests at the start of `input`; false: close the connection.
    bool handleInput(int fd, QByteArray& input, int& acceptedOnConnection);
    QByteArray readAnswer(std::uint8_t file, std::uint32_t key);
    void record(const ScaleRequest& request);

    const QString ip_;
    const int number_;
    const int type_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    ScaleFaults faults_;
    std::map<std::uint8_t, std::vector<QByteArray>> served_;
    std::vector<ScaleRequest> requests_;
    QString dumpPath_;
    int connections_ = 0;
    int overlaps_ = 0;
    int refusedSoFar_ = 0;
    std::chrono::milliseconds ackDelay_{0};

    LoopbackServer server_;
};

} // namespace zendra::devsim
