// Counters of the server for GET /metrics, written in the Prometheus text
// format: HTTP requests by route and status, job durations, records sent and
// skipped as unchanged, import files and mails by result. Device gauges are read
// from the database when scraped (metrics_routes.cpp).
//
// Threads: observe* may be called from any thread; render() too.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace zendra::http {

class ApiMetrics {
public:
    void observeRequest(const QString& route, int status, double seconds);
    void observeJob(const QString& kind, bool success, double seconds);
    void observeRecords(std::uint64_t sent, std::uint64_t skipped);
    void observeImport(bool success);
    void observeMail(bool success);

    // The counters in the text format (# HELP / # TYPE lines included).
    QByteArray render() const;

    static constexpr std::array<double, 9> kJobBuckets{0.5, 1, 2.5, 5, 10, 30, 60, 300, 900};

private:
    struct Histogram {
        std::array<std::uint64_t, kJobBuckets.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<QString, int>, std::uint64_t> requests_;
    std::map<std::pair<QString, bool>, Histogram> jobs_;
    std::uint64_t recordsSent_ = 0;
    std::uint64_t recordsSkipped_ = 0;
    std::array<std::uint64_t, 2> imports_{}; // failed, succeeded
    std::array<std::uint64_t, 2> mails_{};
};

// A label value with backslash, quote and line break escaped.
QString metricLabel(const QString& value);

} // namespace zendra::http
