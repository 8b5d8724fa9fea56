// Test doubles for the engine: a trace that records, in order, what the engine
// did (statuses posted, job threads created, pauses), recording jobs, a factory
// whose channels can be left out, a settings source in memory and clocks.
#pragma once

#include "core/clock.h"
#include "core/engine_settings.h"
#include "core/job.h"
#include "platform/notifications.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace zendra::test {

class Trace {
public:
    void add(const QString& entry) {
        std::lock_guard lock(mutex_);
        entries_ << entry;
    }
    QStringList entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    QStringList entries_;
};

inline QString className(core::JobClass jobClass) {
    switch (jobClass) {
    case core::JobClass::Uploader:
        return QStringLiteral("TUploader");
    case core::JobClass::FtpUploader:
        return QStringLiteral("TFTPUploader");
    case core::JobClass::MarkUploader:
        return QStringLiteral("TMarkUploader");
    case core::JobClass::Hi700:
        return QStringLiteral("THi700");
    case core::JobClass::FiliaxUploader:
        return QStringLiteral("TFiliaxUploader");
    }
    return QString();
}

// Posts "status N" for UM_STATUS into the trace.
class TraceSink : public platform::NotificationSink {
public:
    explicit TraceSink(Trace& trace) : trace_(trace) {}
    void post(const platform::Notification& n) override {
        if (n.message == platform::UM_STATUS)
            trace_.add(QStringLiteral("status %1").arg(platform::statusCodeOf(n)));
    }

private:
    Trace& trace_;
};

// A gate a job can wait at until the test opens it.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool waitReached(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return reached_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool reached_ = false;
};

class RecordingFactory : public core::JobFactory {
public:
    explicit RecordingFactory(Trace& trace) : trace_(trace) {}

    // Channels this build "has"; all by default.
    std::set<core::JobClass> available{core::JobClass::Uploader, core::JobClass::FtpUploader,
                                       core::JobClass::MarkUploader, core::JobClass::Hi700,
                                       core::JobClass::FiliaxUploader};
    // Record the automatic-report flags with each job.
    bool traceFlags = false;
    // When set, the first job waits at this gate.
    Gate* firstJobGate = nullptr;
    // Extra work of each job (posting statuses and so on).
    std::function<void(const core::JobRequest&, platform::NotificationSink&)> body;
    std::atomic<int> created{0};

    std::unique_ptr<core::Job> create(const core::JobRequest& request,
                                      platform::NotificationSink& sink) override {
        if (!available.count(request.jobClass))
            return nullptr;
        Gate* gate = created++ == 0 ? firstJobGate : nullptr;
        return std::make_unique<Recorded>(*this, request, sink, gate);
    }

private:
    class Recorded : public core::Job {
    public:
        Recorded(RecordingFactory& owner, core::JobRequest request,
                 platform::NotificationSink& sink, Gate* gate)
            : owner_(owner), request_(request), sink_(sink), gate_(gate) {}
        void run() override {
            QString entry =
                className(request_.jobClass) + QLatin1Char(' ') + QString::number(request_.jobCode);
            if (owner_.traceFlags)
                entry += QStringLiteral(" auto=%1/%2")
                             .arg(int(request_.autoReport))
                             .arg(int(request_.autoTransReport));
            owner_.trace_.add(entry);
            if (gate_)
                gate_->pass();
            if (owner_.body)
                owner_.body(request_, sink_);
        }
        void requestStop() override {
            owner_.trace_.add(QStringLiteral("stop ") + className(request_.jobClass) +
                              QLatin1Char(' ') + QString::number(request_.jobCode));
        }

    private:
        RecordingFactory& owner_;
        core::JobRequest request_;
        platform::NotificationSink& sink_;
        Gate* gate_;
    };

    Trace& trace_;
};

class MemorySettings : public core::EngineSettingsSource {
public:
    core::EngineSettings values;
    QDateTime uploadDate;
    bool todayUploading = false;
    std::atomic<int> uploadsRecorded{0};

    core::EngineSettings current() override {
        std::lock_guard lock(mutex_);
        return values;
    }
    void set(const std::function<void(core::EngineSettings&)>& change) {
        std::lock_guard lock(mutex_);
        change(values);
    }
    QDateTime readUploadDate() override {
        std::lock_guard lock(mutex_);
        return uploadDate;
    }
    bool readTodayUploading() override {
        std::lock_guard lock(mutex_);
        return todayUploading;
    }
    void writeTodayUploadingFalse() override {
        std::lock_guard lock(mutex_);
        todayUploading = false;
    }
    void recordUpload(const QDateTime& when) override {
        std::lock_guard lock(mutex_);
        uploadDate = when;
        todayUploading = true;
        ++uploadsRecorded;
    }

private:
    std::mutex mutex_;
};

// Wall time fixed by the test; sleeps are recorded as "pause N" and take no time.
class TraceClock : public core::Clock {
public:
    explicit TraceClock(Trace& trace) : trace_(trace) {}
    QDateTime nowValue = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    QDateTime now() const override { return nowValue; }
    std::int64_t ticksMs() const override { return 0; }
    void sleepMs(int milliseconds) const override {
        trace_.add(QStringLiteral("pause %1").arg(milliseconds));
    }

private:
    Trace& trace_;
};

// Simulated time: each sleep moves the wall clock and the tick count on by the
// time slept and takes only a moment of real time, so timer threads run through
// minutes in milliseconds.
class FastClock : public core::Clock {
public:
    explicit FastClock(QDateTime start) : start_(std::move(start)) {}
    QDateTime now() const override { return start_.addMSecs(elapsed_.load()); }
    std::int64_t ticksMs() const override { return elapsed_.load(); }
    void sleepMs(int milliseconds) const override {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        elapsed_ += milliseconds;
    }
    // Waits (in real time) until the simulated time has reached `when`.
    bool waitUntil(const QDateTime& when, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (now() < when) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void jump(std::int64_t milliseconds) { elapsed_ += milliseconds; }

private:
    QDateTime start_;
    mutable std::atomic<std::int64_t> elapsed_{0};
};

} // namespace zendra::test
