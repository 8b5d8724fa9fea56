// What happens to each job and import notification, independent of any window:
// the job and import outcome flags, the list line (prefix, device, object kind
// name and status text), the upload log row, and the hand-off of result lines to
// the e-mail notice. The GUI's notification list and the headless server both
// show the lines this handler produces through a NotificationView.
//
// Threads: one handler lives on one thread (the GUI thread, or the consumer
// thread of a notification queue); handle() and the flag accessors are called
// there only. The log writer runs on that thread too, with that thread's own
// database connection.
#pragma once

#include "catalogue/upload_log.h"
#include "core/clock.h"
#include "platform/notifications.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::core {

// What one engine job did to its devices, shown in its summary line. A device
// counts as loaded when it reported success and no failure in the job.
struct JobSummary {
    int devicesLoaded = 0;
    int devicesFailed = 0;
    int devicesBusy = 0;              // skipped because another job held them: not loaded either
    std::uint64_t recordsSent = 0;    // acknowledged records of every list
    std::uint64_t recordsSkipped = 0; // left out because the device already held them
};

// Receiver of the handler's output. Only addLine is required.
class NotificationView {
public:
    virtual ~NotificationView() = default;
    virtual void addLine(const QString& line) = 0;
    virtual void clearLines() {}
    virtual void setJobCommandsEnabled(bool /*enabled*/) {}
    virtual void setProgressMaximum(std::uint32_t /*maximum*/) {}
    virtual void setProgressPosition(std::uint32_t /*position*/) {}
    virtual void showCurrentRecord(std::uint32_t /*key*/) {}
    // Progress of the list going to one device (several may run at once).
    virtual void setDeviceProgress(std::uint32_t /*device*/, std::uint32_t /*position*/,
                                   std::uint32_t /*maximum*/) {}
    // The device reported a status: its list has ended.
    virtual void deviceEnded(std::uint32_t /*device*/) {}
    virtual void setInterruptVisible(bool /*visible*/) {}
    // After the end line of an engine job (status 11), with what the job did.
    virtual void jobEnded(bool /*success*/, const JobSummary& /*summary*/) {}
    // After the end line of an import (code 31).
    virtual void importEnded(bool /*success*/) {}
};

using UploadLogEntry = catalogue::UploadLogRow;

struct NotificationHandlerHooks {
    // Writes one upload log row; false when it could not.
    std::function<bool(const UploadLogEntry&)> writeLog;
    // Hands a result line to the e-mail notice (text already user-prefixed).
    std::function<void(const QString& text, bool success)> mailNotice;
    // Name of the logged-in user, for the mailed lines.
    std::function<QString()> userName;
};

class NotificationHandler {
public:
    // A list longer than this is cleared when the next job starts.
    static constexpr int kListLimit = 100;

    NotificationHandler(const localisation::TLanguageConvertor& language, NotificationView& view,
                        NotificationHandlerHooks hooks, const Clock& clock);

    void handle(const platform::Notification& notification);

    bool jobOutcome() const { return jobOutcome_; }
    bool importOutcome() const { return importOutcome_; }
    // The user started a report download from a window: fresh list, flag set.
    void beginUserJob();
    // The view's list was cleared by its owner.
    void listCleared() { lineCount_ = 0; }
    int lineCount() const { return lineCount_; }
    // The running (or last ended) engine job's counts.
    JobSummary jobSummary() const;

private:
    void handleStatus(const platform::Notification& notification);
    void handleImport(std::uint16_t code);
    void writeLogRow(int scale, int object, int result);
    QString text(int number, const char* defaultText) const;
    QString linePrefix(int kind, std::uint32_t device) const;
    void addLine(const QString& line);
    void clearLines();
    void mail(const QString& line, bool success);
    void handleProgress(const platform::Notification& notification);
    void beginSummary();
    void countStatus(std::uint32_t device, std::uint16_t status, bool error);

    const localisation::TLanguageConvertor& language_;
    NotificationView& view_;
    NotificationHandlerHooks hooks_;
    const Clock& clock_;
    bool jobOutcome_ = false;
    bool importOutcome_ = false;
    int lineCount_ = 0;

    struct ListProgress {
        std::uint32_t maximum = 0;
        std::uint32_t position = 0;
    };
    std::map<std::uint32_t, ListProgress> lists_; // per device, the list being sent
    std::set<std::uint32_t> succeeded_;
    std::set<std::uint32_t> failed_;
    std::uint32_t textDevice_ = 0; // the device whose work began last (status 1002)
    std::set<std::uint32_t> busy_;
    std::uint64_t recordsSent_ = 0;
    std::uint64_t recordsSkipped_ = 0;
};

} // namespace zendra::core
