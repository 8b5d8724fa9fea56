// Simulated HI-700 labeller (see hi700_simulator.h).
#include "hi700_simulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zendra::devsim {
namespace {

// A malformed document is answered once its sender has gone quiet, so that the
// rest of it is not taken for the next document.
constexpr int kQuietMs = 100;

// Loops because send may write fewer bytes than asked. EINTR retries; any other failure returns
// false. MSG_NOSIGNAL makes a peer that has closed show up as a failed send rather than a SIGPIPE.
bool sendBytes(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    std::size_t size = std::size_t(bytes.size());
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

// Sends the reply in `segments` parts with a pause before each further part, as a
// device whose answer spans several TCP segments.
bool sendReply(int fd, const QByteArray& bytes, int segments, std::chrono::milliseconds pause) {
    // The segment count is clamped to 1..size so every part holds at least one byte; 0 segments
    // means the whole reply at once. For example, 10 bytes in 3 segments gives part = (10+2)/3 =
    // 4, sent as 4, 4 and 2 bytes, with a pause before the second and the third part.
    segments = std::clamp(segments, 1, int(std::max<qsizetype>(bytes.size(), 1)));
    const qsizetype part = (bytes.size() + segments - 1) / segments;
    for (qsizetype at = 0; at < bytes.size(); at += part) {
        if (at > 0)
            std::this_thread::sleep_for(pause);
        if (!sendBytes(fd, bytes.mid(at, part)))
            return false;
    }
    return true;
}

// Picks a table from the attribute names a row carries, checked in this order. Names compare
// case-sensitively, so "PLUnumber" means the PLU table, while "PLUNumber" together with "PLU"
// means totals. Anything unmatched goes to "other".
QString tableOf(const Hi700Row& row) {
    if (row.contains(QStringLiteral("PLUnumber")))
        return QStringLiteral("plu");
    if (row.contains(QStringLiteral("BarcodeRecordNumber")))
        return QStringLiteral("barcodes");
    if (row.contains(QStringLiteral("PLUNumber")) && row.contains(QStringLiteral("PLU")))
        return QStringLiteral("totals");
    if (row.contains(QStringLiteral("Number")) && row.contains(QStringLiteral("Name1")))
        return QStringLiteral("ingredients");
    return QStringLiteral("other");
}

QJsonObject jsonOf(const Hi700Row& row) {
    QJsonObject object;
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Appends one compact JSON line; if the file cannot be opened, the line is dropped without any
// report.
void appendLine(const QString& path, const QJsonObject& object) {
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

// A refusal's reason is cut to 200 characters and has &, < and " escaped, so it stays a valid
// attribute value inside the double quotes.
QByteArray reply(bool accepted, const QString& reason) {
    if (accepted)
        return QByteArrayLiteral("<?xml version=\"1.0\"?><Reply Result=\"Ok\"/>");
    QString text = reason.left(200);
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return QByteArrayLiteral("<?xml version=\"1.0\"?><Reply Result=\"Error\" Reason=\"") +
           text.toUtf8() + QByteArrayLiteral("\"/>");
}

} // namespace

Hi700Simulator::Hi700Simulator(QString ip) : ip_(std::move(ip)) {}

Hi700Simulator::~Hi700Simulator() {
    stop();
}

bool Hi700Simulator::start(QString* error) {
    return server_.start(
        ip_, kPort, [this](int connection) { serveConnectionOf(connection); }, error);
}

void Hi700Simulator::stop() {
    server_.stop();
}

// The count is raised under the mutex and waiters are woken before serving begins, so
// connectionCount() already reflects a connection while it is being served.
void Hi700Simulator::serveConnectionOf(int connection) {
    {
        std::lock_guard lock(mutex_);
        ++connections_;
    }
    changed_.notify_all();
    serveConnection(connection);
}

// Reads documents one after another from the connection. Bytes accumulate in `input` until they
// parse as a complete document, which is then answered and cleared. Malformed input is not
// answered at once: the poll timeout switches from infinite to kQuietMs. Only when no byte has
// arrived for that long is the whole accumulation answered as one bad document. The second poll
// entry is the server's wake descriptor, and any event on it ends serving.
void Hi700Simulator::serveConnection(int fd) {
    QByteArray input;
    bool malformed = false; // waiting for the sender to go quiet
    QString parseError;
    std::vector<std::pair<QString, Hi700Row>> rows;
    std::vector<char> chunk(65536);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {server_.wakeFd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, malformed ? kQuietMs : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        // A timeout occurs only while malformed, so the sender has gone quiet. The accumulated
        // bytes are answered with the saved parse error; wellFormed stays false, so the reply is a
        // refusal.
        if (ready == 0) {
            Hi700Document document;
            document.bytes = input;
            if (!answer(fd, document, {}, parseError))
                return;
            input.clear();
            malformed = false;
            continue;
        }
        const ssize_t size = ::recv(fd, chunk.data(), chunk.size(), 0);
        if (size < 0 && errno == EINTR)
            continue;
        if (size <= 0)
            return;
        // Empty input means this chunk starts a new document, so started_ numbers it. If it is the
        // document that closeMidDocument names, only this first chunk is logged and the connection
        // is dropped without a reply.
        if (input.isEmpty()) {
            // The first bytes of a document.
            std::unique_lock lock(mutex_);
            const int number = ++started_;
            if (faults_.closeMidDocument == number) {
                documents_.push_back({});
                documents_.back().bytes = QByteArray(chunk.data(), size);
                lock.unlock();
                changed_.notify_all();
                return;
            }
        }
        input.append(chunk.data(), size);
        // Once the input is malformed, further bytes are only collected for the answer given after
        // the quiet period.
        if (malformed)
            continue;
        bool incomplete = false;
        // The whole buffer is reparsed after each chunk, so the rows are cleared first to keep an
        // earlier partial parse from being counted twice.
        rows.clear();
        Hi700Document document = parse(input, &rows, &incomplete, &parseError);
        // Checked before wellFormed, because truncated input is also reported as not well-formed
        // and must wait for more bytes rather than be refused.
        if (incomplete)
            continue;
        if (!document.wellFormed) {
            malformed = true;
            continue;
        }
        if (!answer(fd, std::move(document), rows, parseError))
            return;
        input.clear();
    }
}

// Logs the document, decides whether it is accepted, stores its rows, writes the dumps, then
// replies. Refusal faults are compared with started_, the number of the document being answered.
// For example, rejectNth = 2 refuses only the second document, and rejectFrom = 3 refuses the
// third and every later one. A silent fault leaves the document unaccepted and sends nothing, but
// keeps the connection open.
bool Hi700Simulator::answer(int fd, Hi700Document document,
                            const std::vector<std::pair<QString, Hi700Row>>& rows,
                            const QString& error) {
    Hi700Faults faults;
    QString dumpDir;
    {
        std::lock_guard lock(mutex_);
        faults = faults_;
        dumpDir = dumpDir_;
        const bool refused = faults.rejectAll || faults.rejectNth == started_ ||
                             (faults.rejectFrom > 0 && started_ >= faults.rejectFrom);
        document.accepted = document.wellFormed && !refused && !faults.silent;
        documents_.push_back(document);
        if (document.accepted) {
            // A "Delete" whose set attribute is "newplu" empties the plu table before this
            // document's own rows are added, so rows sent with it are kept.
            if (document.root == QLatin1String("Delete") &&
                document.rootAttributes.value(QStringLiteral("set")) == QLatin1String("newplu"))
                rows_[QStringLiteral("plu")].clear();
            for (const auto& [table, row] : rows)
                rows_[table].push_back(row);
        }
    }
    changed_.notify_all();
    if (!dumpDir.isEmpty()) {
        // `n` is read through documents(), which locks the mutex again; that is possible only
        // because the lock above has already been released.
        QJsonObject line{{"n", int(documents().size())},      {"root", document.root},
                         {"table", document.table},           {"rows", document.rows},
                         {"wellFormed", document.wellFormed}, {"accepted", document.accepted}};
        appendLine(dumpDir + QStringLiteral("/documents.jsonl"), line);
        if (document.accepted)
            for (const auto& [table, row] : rows)
                appendLine(dumpDir + QLatin1Char('/') + table + QStringLiteral(".jsonl"),
                           jsonOf(row));
    }
    if (faults.silent)
        return true;
    // A well-formed but refused document gets a fixed reason, while a malformed one gets the
    // parser's message. Whenever a document is not accepted and the refusal fault is set, its
    // bytes replace the generated reply.
    const QString reason = document.wellFormed ? QStringLiteral("document refused") : error;
    const QByteArray bytes = !document.accepted && !faults.refusal.isEmpty()
                                 ? faults.refusal
                                 : reply(document.accepted, reason);
    return sendReply(fd, bytes, faults.replySegments,
                     std::chrono::milliseconds(faults.segmentPauseMs));
}

// Tracks element depth with QXmlStreamReader. The start element at depth 0 is the root, along with
// its attributes. Every ROW element at any depth counts as a row, its table chosen from its
// attributes, and the document's table is the first row's table. The reader sees only the bytes
// given, so an unfinished document ends in PrematureEndOfDocumentError. The rows, incomplete and
// error arguments may each be null.
Hi700Document Hi700Simulator::parse(const QByteArray& bytes,
                                    std::vector<std::pair<QString, Hi700Row>>* rows,
                                    bool* incomplete, QString* error) {
    Hi700Document document;
    document.bytes = bytes;
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        Hi700Row attributes;
        for (const QXmlStreamAttribute& a : reader.attributes())
            attributes.insert(a.name().toString(), a.value().toString());
        if (depth == 0) {
            document.root = reader.name().toString();
            document.rootAttributes = attributes;
        }
        ++depth;
        if (reader.name() == QLatin1String("ROW")) {
            const QString table = tableOf(attributes);
            if (document.table.isEmpty())
                document.table = table;
            ++document.rows;
            if (rows)
                rows->emplace_back(table, std::move(attributes));
        }
    }
    const bool premature = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
    if (incomplete)
        *incomplete = premature;
    document.wellFormed = !reader.hasError();
    if (error)
        *error = reader.hasError() ? reader.errorString() : QString();
    return document;
}

void Hi700Simulator::setFaults(const Hi700Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

void Hi700Simulator::setDumpDir(const QString& dir) {
    std::lock_guard lock(mutex_);
    dumpDir_ = dir;
}

std::vector<Hi700Document> Hi700Simulator::documents() const {
    std::lock_guard lock(mutex_);
    return documents_;
}

std::vector<Hi700Row> Hi700Simulator::rows(const QString& table) const {
    std::lock_guard lock(mutex_);
    return rows_.value(table);
}

int Hi700Simulator::connectionCount() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

// Also restarts document numbering, so fault numbers count from the next document that arrives;
// the faults, the dump directory and the connection count are kept.
void Hi700Simulator::clearLog() {
    std::lock_guard lock(mutex_);
    documents_.clear();
    rows_.clear();
    started_ = 0;
}

// Rechecks the log size on each notification and returns false on timeout. Malformed, unanswered
// and dropped documents all count toward `count`.
bool Hi700Simulator::waitForDocuments(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return documents_.size() >= count; });
}

} // namespace zendra::devsim
