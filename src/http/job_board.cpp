// Engine jobs started over the API; see job_board.h.
#include "http/job_board.h"

#include "catalogue/operations/record_digests.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/tdm1.h"
#include "core/engine.h"
#include "http/metrics.h"
#include "printing/upload_log_texts.h"

#include <QJsonArray>
#include <QSqlQuery>

namespace zendra::http {
namespace {

// The job timer checks the engine and the log ten times a second.
constexpr int kPollMs = 100;
// Older jobs fall off the front once this many are held; job() and jobsSince() then no longer find
// them.
constexpr std::size_t kKeptJobs = 200;
// The end row is a log row of device 0 with status kEndRowStatus; its object equal to
// kEndRowObjectSuccess means success, any other object means failure.
constexpr int kEndRowObjectSuccess = 15;
constexpr int kEndRowStatus = 11;
// A request the engine has not taken by then was lost (the engine stopped).
constexpr qint64 kUntakenMs = 30000;
// How long the log may lag behind the engine's end of a job.
constexpr qint64 kIdleEndMs = 3000;

// Searched by name; upload and upload-full raise the same engine request and differ only in
// forgetAcknowledged.
constexpr JobKind kKinds[] = {
    {"upload", core::EngineRequest::StartUpload, false},
    {"upload-full", core::EngineRequest::StartUpload, true},
    {"clear", core::EngineRequest::ClearPLU, false},
    {"sales", core::EngineRequest::DownLoadReport, false},
    {"trans", core::EngineRequest::DownLoadTransReport, false},
    {"import", core::EngineRequest::StartImport, false},
    {"passwords", core::EngineRequest::UploadPSWD, false},
};

} // namespace

// Exact, case-sensitive comparison with the table names; anything else gives null.
const JobKind* findJobKind(const QString& name) {
    for (const JobKind& kind : kKinds)
        if (name == QLatin1String(kind.name))
            return &kind;
    return nullptr;
}

// In table order; postJob quotes this list in its 400 answer for a bad kind.
QStringList jobKindNames() {
    QStringList names;
    for (const JobKind& kind : kKinds)
        names << QString::fromLatin1(kind.name);
    return names;
}

// Only connected here: start starts the timer and poll stops it when nothing is left to follow.
JobBoard::JobBoard(core::TEngine& engine, ApiMetrics& metrics)
    : engine_(engine), metrics_(metrics) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &JobBoard::poll);
}

// The oldest job still queued or running; start refuses a new job while one exists, so normally
// there is at most one.
ApiJob* JobBoard::active() {
    for (ApiJob& job : jobs_)
        if (job.state == QLatin1String("queued") || job.state == QLatin1String("running"))
            return &job;
    return nullptr;
}

JobBoard::StartResult JobBoard::start(const JobKind& kind, const QList<int>& devices,
                                      const QList<int>& served, const QString& user, int* id,
                                      std::optional<ApiJob>* running, QString* error) {
    // *running receives a copy of the API job in progress, for the 409 body.
    if (ApiJob* current = active()) {
        *running = *current;
        return StartResult::Busy;
    }
    // The engine is busy with work not started over the API: Busy with *running empty.
    if (engine_.busy()) {
        running->reset();
        return StartResult::Busy;
    }
    if (kind.forgetAcknowledged) {
        try {
            // Only the job's devices get everything again; the others (of this
            // engine or another) keep sending the changes only.
            const catalogue::DeviceRecordDigests digests(dm_->connection().db());
            // With no device chosen every served device loses its digests; e.g. devices empty and
            // served {3, 7} drops the digests of 3 and 7.
            for (const int device : devices.isEmpty() ? served : devices)
                digests.dropDevice(device);
        } catch (const catalogue::DatabaseError& failure) {
            *error = failure.message();
            return StartResult::Refused;
        }
    }
    ApiJob job;
    // nextId_ is advanced only after raise succeeds, so a start that is turned away uses up no id.
    job.id = nextId_;
    job.kind = QString::fromLatin1(kind.name);
    job.user = user;
    job.devices = devices;
    // The log keeps milliseconds; rows of this job come after this moment.
    job.created = QDateTime::currentDateTime();
    // nullopt asks the engine to serve all its devices; a list limits the request to those
    // devices.
    std::optional<std::vector<int>> chosen;
    if (!devices.isEmpty())
        chosen = std::vector<int>(devices.cbegin(), devices.cend());
    // The engine refusing the request is reported as Busy, with no running job.
    if (!engine_.raise(kind.request, std::move(chosen))) {
        running->reset();
        return StartResult::Busy;
    }
    ++nextId_;
    jobs_.push_back(job);
    // The 201st job pushes out the oldest.
    while (jobs_.size() > kKeptJobs)
        jobs_.pop_front();
    *id = job.id;
    timer_.start();
    return StartResult::Started;
}

// Each tick notes whether the engine is busy, rereads the log rows written since the job was
// created, rebuilds the results and decides whether the job has ended.
void JobBoard::poll() {
    ApiJob* job = active();
    // Nothing to follow, or attach was never called: the timer stops until the next start.
    if (!job || !dm_) {
        timer_.stop();
        return;
    }
    const bool busy = engine_.busy();
    // The first busy tick turns queued into running; any busy tick clears idleSince, so only idle
    // time after the last busy tick counts.
    if (busy) {
        job->sawBusy = true;
        job->state = QStringLiteral("running");
        job->idleSince = QDateTime();
    } else if (job->sawBusy && !job->idleSince.isValid()) {
        job->idleSince = QDateTime::currentDateTime();
    }
    const catalogue::reports::UploadLogTexts texts = printing::uploadLogTexts(dm_->texts());
    try {
        // The date is filtered in SQL and the time in the loop, since they are separate columns;
        // the ordering puts each device row before the end row that follows it.
        QSqlQuery query = catalogue::runSql(
            dm_->connection().db(),
            QStringLiteral("select UPLDDate, UPLDTime, Scale, UPLDObject, HResult from Log "
                           "where UPLDDate >= ? order by UPLDDate, UPLDTime"),
            {job->created.date()});
        QJsonArray results;
        std::optional<bool> ended;
        while (query.next()) {
            const QDateTime when(query.value(0).toDate(), query.value(1).toTime());
            // Earlier rows of the same day are skipped; e.g. created 10:15:00.250, a row at
            // 10:14:59 is not this job's.
            if (when < job->created)
                continue;
            const int device = query.value(2).toInt();
            const int object = query.value(3).toInt();
            const int status = query.value(4).toInt();
            // The end row stops the scan; rows after it belong to a later job.
            if (device == 0 && status == kEndRowStatus) {
                ended = object == kEndRowObjectSuccess;
                break;
            }
            // Other device-0 rows, and rows of devices outside the job's list, are not device
            // results.
            if (device == 0 || (!job->devices.isEmpty() && !job->devices.contains(device)))
                continue;
            results.append(QJsonObject{{QStringLiteral("device"), device},
                                       {QStringLiteral("object"), object},
                                       {QStringLiteral("object_name"), texts.objectName(object)},
                                       {QStringLiteral("status"), status},
                                       {QStringLiteral("text"), texts.resultText(status)}});
        }
        // The results are rebuilt from scratch on each tick, not appended.
        job->results = results;
        // Jobs without an end row (the import) end with their own outcome, or
        // when the engine has been idle a while after them.
        if (!ended && job->outcome)
            ended = job->outcome;
        // E.g. idleSince 12:00:00.000 and now 12:00:03.100 is 3100 ms > kIdleEndMs, so the job
        // ends as done.
        if (!ended && job->idleSince.isValid() &&
            job->idleSince.msecsTo(QDateTime::currentDateTime()) > kIdleEndMs)
            ended = true;
        if (ended) {
            job->state = *ended ? QStringLiteral("done") : QStringLiteral("failed");
            job->ended = QDateTime::currentDateTime();
            // Seconds from creation to end, e.g. 2500 ms gives 2.5; a job failed as untaken below
            // is not passed to metrics.
            metrics_.observeJob(job->kind, *ended,
                                double(job->created.msecsTo(job->ended)) / 1000.0);
        } else if (!job->sawBusy && !busy &&
                   job->created.msecsTo(QDateTime::currentDateTime()) > kUntakenMs) {
            // Never seen busy, the engine idle now and more than kUntakenMs since creation: the
            // request counts as lost.
            job->state = QStringLiteral("failed");
            job->ended = QDateTime::currentDateTime();
        }
    } catch (const catalogue::DatabaseError&) {
        // The job stays active, so the next tick runs the query again.
        dm_->connection().restoreIfLost(); // tried again at the next tick
    }
}

// Only an active import job takes the outcome; with no such job the report is ignored.
void JobBoard::importEnded(bool success) {
    ApiJob* job = active();
    if (job && job->kind == QLatin1String("import"))
        job->outcome = success;
}

// The same search as active(), usable on a const board.
std::optional<int> JobBoard::activeId() const {
    for (const ApiJob& job : jobs_)
        if (job.state == QLatin1String("queued") || job.state == QLatin1String("running"))
            return job.id;
    return std::nullopt;
}

std::optional<ApiJob> JobBoard::job(int id) const {
    for (const ApiJob& job : jobs_)
        if (job.id == id)
            return job;
    return std::nullopt;
}

// Both filters apply: a newer id than afterId and, when since is valid, created at or after it;
// afterId 0 and an invalid since list every job still kept.
std::vector<ApiJob> JobBoard::jobsSince(const QDateTime& since, int afterId) const {
    std::vector<ApiJob> found;
    for (const ApiJob& job : jobs_)
        if (job.id > afterId && (!since.isValid() || job.created >= since))
            found.push_back(job);
    return found;
}

QJsonObject JobBoard::toJson(const ApiJob& job) const {
    QJsonArray devices;
    for (const int device : job.devices)
        devices.append(device);
    // 1 once ended; otherwise results per requested device, capped at 1, e.g. 3 results for 4
    // devices gives 0.75; a job over every device stays at 0 until it ends.
    double progress = 0;
    if (job.state == QLatin1String("done") || job.state == QLatin1String("failed"))
        progress = 1;
    else if (!job.devices.isEmpty())
        progress = std::min(1.0, double(job.results.size()) / double(job.devices.size()));
    // ended is JSON null while the job has not ended.
    QJsonObject object{
        {QStringLiteral("id"), job.id},
        {QStringLiteral("kind"), job.kind},
        {QStringLiteral("user"), job.user},
        {QStringLiteral("state"), job.state},
        {QStringLiteral("progress"), progress},
        {QStringLiteral("created"), job.created.toString(Qt::ISODateWithMs)},
        {QStringLiteral("ended"),
         job.ended.isValid() ? QJsonValue(job.ended.toString(Qt::ISODateWithMs)) : QJsonValue()},
        {QStringLiteral("requested_devices"), devices},
        {QStringLiteral("devices"), job.results}};
    return object;
}

} // namespace zendra::http
