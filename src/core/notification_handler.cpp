// Handling of status, progress, current-record and import notifications.
#include "core/notification_handler.h"

#include "core/status_texts.h"
#include "localisation/language_convertor.h"
#include "platform/printable_text.h"

#include <QDebug>
#include <QLocale>

namespace zendra::core {
namespace {

// Status codes as read by statusCodeOf; their list texts and error flags come from statusLineText.
constexpr std::uint16_t kStatusDone = 0;
constexpr std::uint16_t kStatusJobEnd = 11;
constexpr std::uint16_t kStatusLoading = 14;
constexpr std::uint16_t kStatusNothingToLoad = 23;
constexpr std::uint16_t kStatusBusy = 24;
constexpr std::uint16_t kStatusSuspended = 26;
constexpr std::uint16_t kStatusJobStart = 33;
constexpr std::uint16_t kStatusFreeText = 1001;
constexpr std::uint16_t kStatusDeviceStart = 1002;

// The import codes that frame an import; handleImport takes every other import code as an error.
constexpr std::uint16_t kImportStart = 30;
constexpr std::uint16_t kImportEnd = 31;
constexpr std::uint16_t kImportBackupStarted = 34;

// The locale's long time format without its time zone: hours to seconds as
// the user's system writes them ("14:00:05", "2:00:05 PM").
QString timeWithSeconds(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    // The apostrophes are copied too, so the result still quotes its literals, and a 't' inside
    // quotes is kept; an unquoted 't' is the time zone and is dropped along with the spaces before
    // it, e.g. "HH:mm:ss t" gives "HH:mm:ss".
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            while (result.endsWith(QLatin1Char(' ')))
                result.chop(1);
            continue;
        }
        result += c;
    }
    // trimmed removes the space left when 't' opens the format, as in "t HH:mm:ss".
    return result.trimmed();
}

} // namespace

NotificationHandler::NotificationHandler(const localisation::TLanguageConvertor& language,
                                         NotificationView& view, NotificationHandlerHooks hooks,
                                         const Clock& clock)
    : language_(language), view_(view), hooks_(std::move(hooks)), clock_(clock) {}

// text-lookup text: treeview
QString NotificationHandler::text(int number, const char* defaultText) const {
    // Every list text is looked up by number in the treeview section, with its English default
    // passed alongside.
    return language_.GetWideText(QLatin1String(kTreeviewSection), number,
                                 QString::fromUtf8(defaultText));
}

QString NotificationHandler::linePrefix(int kind, std::uint32_t device) const {
    const QDateTime now = clock_.now();
    const QLocale locale; // the system's, unless the program chose another
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          now.time().toString(timeWithSeconds(locale));
    // E.g. "<date> <time> : device #7 : plu list"; an unknown kind leaves a single space after the
    // last " : ".
    return stamp + text(82, " : device #") + QString::number(device) + QStringLiteral(" : ") +
           objectKindText(language_, kind);
}

void NotificationHandler::addLine(const QString& line) {
    // lineCount_ counts only lines added here since the last clear; a job start compares it with
    // kListLimit.
    ++lineCount_;
    view_.addLine(line);
}

void NotificationHandler::clearLines() {
    lineCount_ = 0;
    view_.clearLines();
}

void NotificationHandler::beginUserJob() {
    clearLines();
    jobOutcome_ = true;
}

void NotificationHandler::mail(const QString& line, bool success) {
    // Without a userName hook the mailed text starts with an empty name, giving " : line".
    if (!hooks_.mailNotice)
        return;
    const QString user = hooks_.userName ? hooks_.userName() : QString();
    hooks_.mailNotice(user + QStringLiteral(" : ") + line, success);
}

void NotificationHandler::writeLogRow(int scale, int object, int result) {
    if (!hooks_.writeLog)
        return;
    const QDateTime now = clock_.now();
    // A failed write only raises a warning: the notification is still handled and its list line
    // still added.
    if (!hooks_.writeLog({now.date(), now.time(), scale, object, result}))
        qWarning("upload log: the row for device %d, object %d, result %d was not written", scale,
                 object, result);
}

void NotificationHandler::handle(const platform::Notification& notification) {
    switch (notification.message) {
    case platform::UM_STATUS:
        handleStatus(notification);
        break;
    case platform::UM_PROGRESS:
        handleProgress(notification);
        break;
    case platform::UM_IMPORT:
        // The import code is in the low 16 bits of wParam.
        handleImport(std::uint16_t(notification.wParam & 0xFFFF));
        break;
    case platform::UM_CURRENT_RECORD:
        view_.showCurrentRecord(notification.wParam);
        break;
    default: // monitor and mail results are not the list's business
        break;
    }
}

void NotificationHandler::handleProgress(const platform::Notification& notification) {
    const std::uint16_t what = platform::statusCodeOf(notification);
    const std::uint32_t value = notification.lParam;
    // Skipped records add up over the whole job and move no bar.
    if (what == platform::kProgressSkippedUnchanged) {
        recordsSkipped_ += value;
        return;
    }
    // A new maximum also puts the overall bar back to 0; an unknown progress code returns without
    // touching per-device state.
    if (what == platform::kProgressSetMaximum) {
        view_.setProgressMaximum(value);
        view_.setProgressPosition(0);
    } else if (what == platform::kProgressSetPosition) {
        view_.setProgressPosition(value);
    } else {
        return;
    }
    const std::uint32_t device = notification.device;
    // Device 0 has no per-device progress: only the overall bar moved.
    if (device == 0)
        return;
    // operator[] creates the device's entry on its first progress notice.
    ListProgress& list = lists_[device];
    if (what == platform::kProgressSetMaximum) {
        // A new list starts over at 0, so the positions of a device's second list are measured
        // from its own start.
        list = {value, 0};
    } else {
        // Positions count acknowledged records and only grow within a list.
        if (value > list.position)
            recordsSent_ += value - list.position;
        // E.g. positions 3 then 7 add 4 to recordsSent_; a later lower value adds nothing but
        // still becomes the position.
        list.position = value;
    }
    view_.setDeviceProgress(device, list.position, list.maximum);
}

void NotificationHandler::beginSummary() {
    // Run at each job start (status 33): every device's progress and count from the previous job
    // is dropped.
    textDevice_ = 0;
    lists_.clear();
    succeeded_.clear();
    failed_.clear();
    busy_.clear();
    recordsSent_ = 0;
    recordsSkipped_ = 0;
}

void NotificationHandler::countStatus(std::uint32_t device, std::uint16_t status, bool error) {
    // Device 0, as for a free text with no device started, is not counted.
    if (device == 0)
        return;
    // An error outranks the status code; any status other than busy or done, without an error,
    // leaves the device's list running, hence the return.
    if (error)
        failed_.insert(device);
    else if (status == kStatusBusy)
        busy_.insert(device);
    else if (status == kStatusDone)
        succeeded_.insert(device);
    else
        return;
    lists_.erase(device);
    view_.deviceEnded(device);
}

JobSummary NotificationHandler::jobSummary() const {
    JobSummary summary;
    summary.devicesFailed = int(failed_.size());
    summary.devicesBusy = int(busy_.size());
    // A device in both sets counts only as failed: succeeded {1, 2} and failed {2} give loaded 1,
    // failed 1.
    for (std::uint32_t device : succeeded_)
        if (!failed_.count(device))
            ++summary.devicesLoaded;
    summary.recordsSent = recordsSent_;
    summary.recordsSkipped = recordsSkipped_;
    return summary;
}

void NotificationHandler::handleStatus(const platform::Notification& notification) {
    const std::uint16_t status = platform::statusCodeOf(notification);
    const int kind = platform::jobCodeOf(notification);
    const std::uint32_t device = notification.lParam;
    const StatusLineText lineText = statusLineText(status);
    // Unlogged kinds still get list lines, but neither log rows nor mails.
    const bool unloggedKind = isUnloggedKind(kind);

    // Only a job start (33) or beginUserJob sets the flag back to true, so one error fails the
    // whole job.
    if (lineText.error)
        jobOutcome_ = false;

    // The job-end row uses kind 15 ("successful upload") or 14 ("uncompleted upload") from
    // kKindNames, with result 11 and lParam as the device.
    if (status != kStatusLoading && status != kStatusJobStart && !unloggedKind) {
        if (status == kStatusJobEnd)
            writeLogRow(int(device), jobOutcome_ ? 15 : 14, kStatusJobEnd);
        else
            writeLogRow(int(device), kind, status);
    }

    if (status == kStatusJobStart) {
        view_.setJobCommandsEnabled(false);
        // The list is cleared at a job start only while importOutcome_ is true or it holds more
        // than kListLimit lines; otherwise the job's lines are appended.
        if (importOutcome_ || lineCount_ > kListLimit)
            clearLines();
        jobOutcome_ = true;
        beginSummary();
        return;
    }

    if (status == kStatusJobEnd) {
        const QString line = jobOutcome_ ? text(103, " : datacom sucessfully completed!")
                                         : text(104, " : datacom failed!");
        // Lists still open at job end are ended here, so no device bar outlives the job.
        for (const auto& entry : lists_)
            view_.deviceEnded(entry.first);
        lists_.clear();
        const JobSummary summary = jobSummary();
        // The counts line appears only when some device loaded or failed; a job whose devices were
        // all busy shows only the busy line.
        if (summary.devicesLoaded + summary.devicesFailed > 0)
            addLine(language_
                        .GetWideText(QStringLiteral("treeview"), 221,
                                     QStringLiteral("Devices loaded: %1, failed: %2, records "
                                                    "sent: %3, skipped as unchanged: %4"))
                        .arg(summary.devicesLoaded)
                        .arg(summary.devicesFailed)
                        .arg(summary.recordsSent)
                        .arg(summary.recordsSkipped));
        // Not an error (another job is loading them), but not loaded either.
        if (summary.devicesBusy > 0)
            addLine(text(236, "Devices busy with another job, not loaded: %1")
                        .arg(summary.devicesBusy));
        addLine(line);
        // Only a successful end is mailed here; error lines of logged kinds are mailed one by one
        // as they arrive.
        if (jobOutcome_ && !unloggedKind)
            mail(line, true);
        view_.setJobCommandsEnabled(true);
        view_.setProgressPosition(0);
        view_.setInterruptVisible(false);
        view_.jobEnded(jobOutcome_, summary);
        return;
    }

    QString line;
    if (status == kStatusLoading) {
        // The loading line has no prefix or device: the "Loading: !" text followed by the kind
        // name.
        line = text(100, "Loading: !") + objectKindText(language_, kind);
    } else if (status == kStatusFreeText) {
        // The free text travels with the notification; there is no device number.
        // It may be what a device answered: it must not act on a terminal.
        line = linePrefix(kind, 0) + QLatin1Char(':') + platform::printableText(notification.text);
        // A channel that names its device when it starts on it (HI-700) reports
        // that device's failures as texts.
        if (lineText.error)
            countStatus(textDevice_, status, true);
    } else {
        // A code missing from the status table gets the bare prefix, yet still counts as an error.
        line = linePrefix(kind, device);
        if (lineText.text.number != 0)
            // text-ids: kStatusLines
            line += text(lineText.text.number, lineText.text.defaultText);
    }
    // After 1002 for device 5, an error free text counts device 5 as failed; done, an error, or
    // another device's status ends that link.
    if (status == kStatusDeviceStart)
        textDevice_ = device;
    else if (status != kStatusFreeText &&
             (device != textDevice_ || status == kStatusDone || lineText.error))
        textDevice_ = 0; // its work ended, or another's began: later texts are not its
    // Free texts were counted above, against textDevice_ rather than lParam.
    if (status != kStatusFreeText)
        countStatus(device, status, lineText.error);
    if (status == kStatusDone)
        view_.setProgressPosition(0);
    if (status == kStatusSuspended)
        view_.setInterruptVisible(true);
    addLine(line);

    // Each error line of a logged kind is its own failure mail.
    if (lineText.error && !unloggedKind)
        mail(line, false);
}

void NotificationHandler::handleImport(std::uint16_t code) {
    // This runs before the start check, so a start always begins with the flag true whatever came
    // before.
    if (code != kImportStart && code != kImportEnd && code != kImportBackupStarted)
        importOutcome_ = false;

    if (code == kImportStart) {
        view_.setJobCommandsEnabled(false);
        importOutcome_ = true;
        // An import always starts a fresh list, unlike a job start.
        clearLines();
        addLine(text(76, "Import process in progress..."));
        return;
    }
    if (code == kImportEnd) {
        view_.setJobCommandsEnabled(true);
        if (importOutcome_) {
            addLine(text(77, "Import successfully completed"));
            // The mailed text has its own language entries (78, 80), separate from the list lines'
            // (77, 79).
            mail(text(78, "Import successfully completed"), true);
        } else {
            addLine(text(79, "Errors in import process"));
            mail(text(80, "Errors in import process"), false);
        }
        view_.importEnded(importOutcome_);
        return;
    }
    // Codes 34 and the error codes take their line from kImportLines; an unknown code is only
    // warned about, though it has already failed the import.
    const std::optional<TextAddress> line = importLineText(code);
    if (line)
        // text-ids: kImportLines
        addLine(text(line->number, line->defaultText));
    else
        qWarning("notifications: unknown import code %u", unsigned(code));
}

} // namespace zendra::core
