// A simulated in-line labeller for tests and demos: it listens on its own loopback
// address at port 10001 and speaks the labeller link protocol (enquiry, framed
// records whose CRC and sequence number it checks, ACK/NAK/WAIT answers, EOT). It
// keeps the records it accepted, keeps per-PLU sales totals that "DBA0" resets,
// answers a totals request line ("R3 01:NN TTAL.DAT RBA") with its totals file,
// and can inject the faults a real labeller shows. One connection at a time,
// served on its own thread; every public member may be called from any thread.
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

struct LabellerFaults {
    bool nakEveryFrame = false; // refuse every data frame
    int nakAfterFrames = -1;    // refuse every data frame after this many accepted ones
    bool waitForever = false;   // answer WAIT to every data frame
    bool ignoreEnquiry = false; // never answer the enquiry
    bool garbage = false;       // answer every data frame with a byte that means nothing
    int eotAfterFrames = -1;    // answer EOT to the frame after this many accepted ones
    int dropAfterFrames = -1;   // close the connection after this many accepted frames
    int faultyConnections = -1; // the faults hold for this many connections (-1: all)
};

// One PLU's totals as the totals file carries them (weights and amounts in
// thousandths).
struct LabellerTotals {
    std::int64_t count = 0;
    std::int64_t weight = 0;
    std::int64_t amount = 0;
    std::int64_t count2 = 0;
    std::int64_t weight2 = 0;
    std::int64_t amount2 = 0;
    bool operator==(const LabellerTotals&) const = default;
};

class LabellerSimulator {
public:
    static constexpr std::uint16_t kDefaultPort = 10001;

    // `ip` must lie in 127.0.0.0/8.
    explicit LabellerSimulator(QString ip, std::uint16_t port = kDefaultPort);
    ~LabellerSimulator();
    LabellerSimulator(const LabellerSimulator&) = delete;
    LabellerSimulator& operator=(const LabellerSimulator&) = delete;

    // Binds and starts serving; false (and *error) when the address cannot be used.
    bool start(QString* error = nullptr);
    void stop();

    const QString& ip() const { return ip_; }
    std::uint16_t port() const { return port_; }

    void setFaults(const LabellerFaults& faults);
    // Appends a JSON line per accepted record to `path` as it arrives.
    void setDumpFile(const QString& path);

    void setTotals(std::map<std::uint32_t, LabellerTotals> totals);
    std::map<std::uint32_t, LabellerTotals> totals() const;
    // Loads "RBAA" lines of a totals file into the totals.
    bool loadTotalsFile(const QString& path, QString* error);
    // The totals as the totals file holds them: one "RBAA" line per PLU.
    QByteArray totalsFile() const;

    // Record texts accepted, in order (a frame sent again after a lost answer is kept once).
    std::vector<QByteArray> records() const;
    // Every frame accepted, exactly as it came (for the bare-exchange benchmark).
    std::vector<QByteArray> frames() const;
    int connectionCount() const;
    int sessionsCompleted() const; // sessions that ended with the sender's EOT after the last frame
    int totalsResets() const;
    void clearLog();
    bool waitForRecords(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForSessions(int count, std::chrono::milliseconds timeout) const;

    // One JSON line for an accepted frame: {"seq":..,"record":"<hex>","frame":"<hex>"}.
    static QByteArray jsonLine(int sequence, const QByteArray& record, const QByteArray& frame);

private:
    struct Connection;
    // One accepted connection: counts it, then serves it.
    void serveConnectionOf(int connection);
    void serveConnection(int fd, const LabellerFaults& faults);
    // Handles what is complete at the start of the input; false: close the connection.
    bool handleInput(int fd, Connection& state, const LabellerFaults& faults);
    void accept(const QByteArray& record, const QByteArray& frame, int sequence);

    const QString ip_;
    const std::uint16_t port_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    LabellerFaults faults_;
    std::map<std::uint32_t, LabellerTotals> totals_;
    std::vector<QByteArray> records_;
    std::vector<QByteArray> frames_;
    QString dumpPath_;
    int connections_ = 0;
    int sessionsCompleted_ = 0;
    int resets_ = 0;

    LoopbackServer server_;
};

} // namespace zendra::devsim
