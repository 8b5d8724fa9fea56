// Engine jobs started over the API: each gets an id, raises the engine's
// request and is followed until the engine's end-of-job row appears in the upload
// log; its device results are the log rows written since it started, with the
// upload log's status codes and texts. One job runs at a time (the engine's
// rule); the last 200 are kept in memory.
//
// Threads: the server's thread (its timer polls the engine and the log there).
#pragma once

#include "core/engine_requests.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <deque>
#include <optional>

namespace zendra::catalogue {
class TDM1;
}
namespace zendra::core {
class TEngine;
}

namespace zendra::http {

class ApiMetrics;

struct JobKind {
    const char* name;
    core::EngineRequest request;
    bool forgetAcknowledged; // upload-full: every record is sent again (to the job's devices)
};
// upload, upload-full, clear, sales, trans, import, passwords; null if unknown.
const JobKind* findJobKind(const QString& name);
QStringList jobKindNames();

struct ApiJob {
    int id = 0;
    QString kind;
    QString user;
    QList<int> devices; // the job is limited to; empty: every device the engine serves
    QDateTime created;
    QString state = QStringLiteral("queued"); // running, done, failed
    bool sawBusy = false;
    QDateTime idleSince;         // the engine's first idle moment after the job
    std::optional<bool> outcome; // of an import, which writes no end row
    QDateTime ended;
    QJsonArray results; // {"device", "object", "status", "text"}
};

class JobBoard final : public QObject {
    Q_OBJECT
public:
    JobBoard(core::TEngine& engine, ApiMetrics& metrics);
    // Binds the board to the data module (the connection it reads the log on).
    void attach(catalogue::TDM1& dm) { dm_ = &dm; }

    enum class StartResult { Started, Busy, Refused };
    // Starts the job for `devices` alone (empty: every device in `served`, the
    // devices the engine serves); Busy: *running is the job in progress (or empty
    // when the engine runs one of its own); Refused: *error.
    StartResult start(const JobKind& kind, const QList<int>& devices, const QList<int>& served,
                      const QString& user, int* id, std::optional<ApiJob>* running, QString* error);

    // The engine's import ended (the server's thread).
    void importEnded(bool success);

    std::optional<ApiJob> job(int id) const;
    // The id of the job queued or running, if any.
    std::optional<int> activeId() const;
    std::vector<ApiJob> jobsSince(const QDateTime& since, int afterId) const;
    QJsonObject toJson(const ApiJob& job) const;

private:
    void poll();
    ApiJob* active();

    core::TEngine& engine_;
    ApiMetrics& metrics_;
    catalogue::TDM1* dm_ = nullptr;
    std::deque<ApiJob> jobs_;
    int nextId_ = 1;
    QTimer timer_;
};

} // namespace zendra::http
