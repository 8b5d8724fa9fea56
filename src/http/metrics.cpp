// Server counters in the Prometheus text format; see metrics.h.
#include "http/metrics.h"

namespace zendra::http {

// Backslashes are doubled first; otherwise the backslashes added for quotes and line breaks would
// be doubled too. Example: a"b becomes a\"b.
QString metricLabel(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return escaped;
}

namespace {

// A counter with a line for failures and one for successes.
QString outcomeCounter(const char* name, const char* help, const char* success,
                       const std::array<std::uint64_t, 2>& counts) {
    // The two-argument arg fills every %1 and %2, and the following calls fill %3, %4 and %5 in
    // turn. counts[0] is the "failed" line, and counts[1] is the line labelled with success, such
    // as "done" or "sent".
    return QStringLiteral("# HELP %1 %2\n# TYPE %1 counter\n%1{result=\"failed\"} %3\n"
                          "%1{result=\"%4\"} %5\n")
        .arg(QLatin1String(name), QLatin1String(help))
        .arg(counts[0])
        .arg(QLatin1String(success))
        .arg(counts[1]);
}

} // namespace

// The duration is not recorded; each call adds one to the count for its route and status pair.
void ApiMetrics::observeRequest(const QString& route, int status, double) {
    std::lock_guard lock(mutex_);
    ++requests_[{route, status}];
}

void ApiMetrics::observeJob(const QString& kind, bool success, double seconds) {
    std::lock_guard lock(mutex_);
    // A new kind and result pair starts with an all-zero histogram.
    Histogram& histogram = jobs_[{kind, success}];
    // Buckets are cumulative, as the text format expects: a 3 second job adds one to every bucket
    // from 5 up to 900, and to none below.
    for (std::size_t i = 0; i < kJobBuckets.size(); ++i)
        if (seconds <= kJobBuckets[i])
            ++histogram.buckets[i];
    // count also serves as the +Inf bucket in render.
    ++histogram.count;
    histogram.sum += seconds;
}

void ApiMetrics::observeRecords(std::uint64_t sent, std::uint64_t skipped) {
    std::lock_guard lock(mutex_);
    recordsSent_ += sent;
    recordsSkipped_ += skipped;
}

void ApiMetrics::observeImport(bool success) {
    std::lock_guard lock(mutex_);
    // Index 0 counts failures and index 1 successes, the order outcomeCounter prints them in.
    ++imports_[success ? 1 : 0];
}

void ApiMetrics::observeMail(bool success) {
    std::lock_guard lock(mutex_);
    ++mails_[success ? 1 : 0];
}

QByteArray ApiMetrics::render() const {
    // The lock is held while the whole text is built, so one scrape sees all counters from the
    // same moment.
    std::lock_guard lock(mutex_);
    QString text;
    text += QStringLiteral("# HELP zendra_http_requests_total HTTP API requests by route and "
                           "status.\n# TYPE zendra_http_requests_total counter\n");
    // std::map iteration yields the lines sorted by route and then status. Routes pass through
    // metricLabel, so quotes or backslashes in them cannot break a line.
    for (const auto& [key, count] : requests_)
        text += QStringLiteral("zendra_http_requests_total{route=\"%1\",status=\"%2\"} %3\n")
                    .arg(metricLabel(key.first))
                    .arg(key.second)
                    .arg(count);
    text += QStringLiteral("# HELP zendra_job_duration_seconds Duration of engine jobs started "
                           "over the API.\n# TYPE zendra_job_duration_seconds histogram\n");
    // Each kind and result pair writes its nine le buckets, the +Inf bucket, the sum and the
    // count, all under the single HELP/TYPE header above.
    for (const auto& [key, histogram] : jobs_) {
        const QString labels =
            QStringLiteral("kind=\"%1\",result=\"%2\"")
                .arg(metricLabel(key.first),
                     key.second ? QStringLiteral("done") : QStringLiteral("failed"));
        for (std::size_t i = 0; i < kJobBuckets.size(); ++i)
            text += QStringLiteral("zendra_job_duration_seconds_bucket{%1,le=\"%2\"} %3\n")
                        .arg(labels)
                        .arg(kJobBuckets[i])
                        .arg(histogram.buckets[i]);
        text += QStringLiteral("zendra_job_duration_seconds_bucket{%1,le=\"+Inf\"} %2\n")
                    .arg(labels)
                    .arg(histogram.count);
        text += QStringLiteral("zendra_job_duration_seconds_sum{%1} %2\n")
                    .arg(labels)
                    .arg(histogram.sum);
        text += QStringLiteral("zendra_job_duration_seconds_count{%1} %2\n")
                    .arg(labels)
                    .arg(histogram.count);
    }
    // Records sent and skipped are plain totals without labels.
    text += QStringLiteral("# HELP zendra_records_sent_total PLU records sent to devices.\n"
                           "# TYPE zendra_records_sent_total counter\n"
                           "zendra_records_sent_total %1\n"
                           "# HELP zendra_records_skipped_total PLU records left out as "
                           "unchanged.\n# TYPE zendra_records_skipped_total counter\n"
                           "zendra_records_skipped_total %2\n")
                .arg(recordsSent_)
                .arg(recordsSkipped_);
    text += outcomeCounter("zendra_import_runs_total",
                           "Imports of the exchange directory by result.", "done", imports_);
    text += outcomeCounter("zendra_mails_total", "Notice mails by result.", "sent", mails_);
    // The text goes out as UTF-8, the charset named in the content type of /metrics.
    return text.toUtf8();
}

} // namespace zendra::http
