// TDebugLogger: appends time-stamped lines ("hh:mm:ss:zzz|text", CR LF) to a log
// file, flushing after each line so that it survives a crash. Any thread may
// write; a lock keeps every line whole. Lines are written as UTF-8.
//
// A logger made with an empty path stays inactive and ignores every call. A
// failure to open, write or flush is reported to the caller (false result,
// errorString()), never hidden.
#pragma once

#include <QFile>
#include <QString>

#include <mutex>

namespace zendra::supervision {

// Path of a log file in the application's state directory (created when missing).
QString debugLogPath(const QString& fileName);

class TDebugLogger {
public:
    // Opens the file for appending (creating it when missing) and writes the
    // start line. With an empty path the logger stays inactive. When the file
    // cannot be opened (or is a link, FIFO or device) the logger is inactive and
    // errorString() says why.
    explicit TDebugLogger(const QString& filePath);
    // Closes an active logger (writes the end line).
    ~TDebugLogger();
    TDebugLogger(const TDebugLogger&) = delete;
    TDebugLogger& operator=(const TDebugLogger&) = delete;

    // Writes one line with the current time. True when inactive (nothing to do)
    // or when the line was written and flushed.
    bool write(const QString& text);
    // Writes the end line and closes the file; afterwards writes are ignored.
    bool close();

    bool isActive() const;
    QString errorString() const;

    static constexpr const char* kStartLine = "Начало  журнала";
    static constexpr const char* kEndLine = "Конец журнала";

private:
    bool writeLineLocked(const QString& text);

    mutable std::mutex mutex_;
    QFile file_;
    bool active_ = false;
    QString error_;
};

} // namespace zendra::supervision
