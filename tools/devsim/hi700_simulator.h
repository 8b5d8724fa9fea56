// A simulated HI-700 labeller for tests and demos: it listens on its own
// loopback address at port 7700, reads each document it is sent, answers a
// well-formed one with a reply holding "Ok" in double quotes and a malformed
// one with an error reply, keeps the rows it received (PLU table, barcodes,
// totals, ingredients) and can dump them, and can inject the faults a real
// device shows. One connection at a time, served on its own thread; every
// public member may be called from any thread.
#pragma once

#include "devsim/loopback_server.h"

#include "platform/unique_fd.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zendra::devsim {

struct Hi700Faults {
    bool rejectAll = false;   // every document is answered without "Ok"
    int rejectNth = 0;        // document N (counted from 1) is answered without "Ok"
    int rejectFrom = 0;       // document N and every later one are answered without "Ok"
    bool silent = false;      // documents are read but never answered
    int closeMidDocument = 0; // the connection is dropped while document N arrives
    int replySegments = 0;    // each reply goes out in this many parts (0 or 1: whole)
    int segmentPauseMs = 50;  // the pause before each further part
    QByteArray refusal;       // the text of a refusal, instead of the usual one
};

// One document as the simulator took it in.
struct Hi700Document {
    QString root; // the root element's name ("Write", "Delete", ...)
    QMap<QString, QString> rootAttributes;
    QString table; // what its rows were: "plu", "barcodes", "totals", "ingredients"
    int rows = 0;  // ROW elements
    bool wellFormed = false;
    bool accepted = false; // answered with "Ok"
    QByteArray bytes;
};

using Hi700Row = QMap<QString, QString>;

class Hi700Simulator {
public:
    static constexpr std::uint16_t kPort = 7700;

    // `ip` must lie in 127.0.0.0/8.
    explicit Hi700Simulator(QString ip);
    ~Hi700Simulator();
    Hi700Simulator(const Hi700Simulator&) = delete;
    Hi700Simulator& operator=(const Hi700Simulator&) = delete;

    // Binds and starts serving; false (and *error) when the address cannot be used.
    bool start(QString* error = nullptr);
    void stop();
    const QString& ip() const { return ip_; }

    void setFaults(const Hi700Faults& faults);
    // Appends every accepted row to DIR/<table>.jsonl and every document to
    // DIR/documents.jsonl as they arrive.
    void setDumpDir(const QString& dir);

    std::vector<Hi700Document> documents() const;
    // Rows of accepted documents in arrival order, by table ("plu", "barcodes",
    // "totals", "ingredients", "other"); a "Delete newplu" empties "plu".
    std::vector<Hi700Row> rows(const QString& table) const;
    int connectionCount() const;
    void clearLog();
    // Waits until at least `count` documents have come in.
    bool waitForDocuments(std::size_t count, std::chrono::milliseconds timeout) const;

    // Reads a whole document: the rows it holds by table, its root and whether it
    // is well-formed (*error says why not). Incomplete input is not well-formed
    // and sets *incomplete.
    static Hi700Document parse(const QByteArray& bytes,
                               std::vector<std::pair<QString, Hi700Row>>* rows,
                               bool* incomplete = nullptr, QString* error = nullptr);

private:
    // One accepted connection: counts it, then serves it.
    void serveConnectionOf(int connection);
    void serveConnection(int fd);
    // Answers a complete document; false: close the connection.
    bool answer(int fd, Hi700Document document,
                const std::vector<std::pair<QString, Hi700Row>>& rows, const QString& error);

    const QString ip_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Hi700Faults faults_;
    std::vector<Hi700Document> documents_;
    QMap<QString, std::vector<Hi700Row>> rows_;
    QString dumpDir_;
    int connections_ = 0;
    int started_ = 0; // documents whose first bytes came in

    LoopbackServer server_;
};

} // namespace zendra::devsim
