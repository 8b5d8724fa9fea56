// Error reports of failed steps: the data module and the jobs catch every error
// themselves and hand a report to one sink. The GUI shows it in its error window,
// zendra-cli prints it; tests collect it.
#pragma once

#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

namespace zendra::platform {

struct ErrorReport {
    QString summary; // the step's context, e.g. "Working with PLU table"
    QString details; // error class, message and advice, one per line
};

class ErrorSink {
public:
    virtual ~ErrorSink() = default;
    // May be called from any thread; must not block on the receiver.
    virtual void report(const ErrorReport& error) = 0;
};

// Keeps every report; for zendra-cli and tests.
class CollectingErrorSink : public ErrorSink {
public:
    void report(const ErrorReport& error) override {
        std::lock_guard lock(mutex_);
        reports_.push_back(error);
    }
    std::vector<ErrorReport> reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        reports_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<ErrorReport> reports_;
};

} // namespace zendra::platform
