// Time-stamped, line-flushed log file shared by several threads.
#include "supervision/debug_logger.h"

#include "platform/paths.h"
#include "platform/safe_file.h"

#include <QTime>

namespace zendra::supervision {

// Makes sure the state directory exists before joining the name onto it, so the file can be
// created there.
QString debugLogPath(const QString& fileName) {
    const QString dir = platform::stateDir();
    platform::ensureDir(dir);
    return dir + QLatin1Char('/') + fileName;
}

TDebugLogger::TDebugLogger(const QString& filePath) {
    if (filePath.isEmpty())
        return;
    // Never appended through a link or to a FIFO planted under the log's name.
    platform::UniqueFd fd =
        platform::openForAppending(filePath, platform::kSharedFileMode, &error_);
    if (!fd.valid())
        return;
    // The QFile takes over the descriptor and closes it itself; when this open fails, fd still
    // owns it and closes it on return.
    if (!file_.open(fd.get(), QIODevice::WriteOnly | QIODevice::Append,
                    QFileDevice::AutoCloseHandle)) {
        error_ = file_.errorString();
        return;
    }
    // Ownership passed to file_ above, so fd lets go of it; otherwise the descriptor would be
    // closed twice.
    fd.release();
    active_ = true;
    // writeLineLocked expects mutex_ to be held, even here in the constructor.
    const std::lock_guard lock(mutex_);
    writeLineLocked(QString::fromUtf8(kStartLine));
}

TDebugLogger::~TDebugLogger() {
    close();
}

bool TDebugLogger::write(const QString& text) {
    const std::lock_guard lock(mutex_);
    if (!active_)
        return true;
    return writeLineLocked(text);
}

bool TDebugLogger::close() {
    const std::lock_guard lock(mutex_);
    if (!active_)
        return true;
    // The result reports only the end line; the file is closed and the logger made inactive even
    // when that line fails.
    const bool written = writeLineLocked(QString::fromUtf8(kEndLine));
    active_ = false;
    file_.close();
    return written;
}

bool TDebugLogger::isActive() const {
    const std::lock_guard lock(mutex_);
    return active_;
}

QString TDebugLogger::errorString() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

bool TDebugLogger::writeLineLocked(const QString& text) {
    // At 9:05:03.007 the text "ready" becomes "09:05:03:007|ready" followed by CR LF.
    const QByteArray line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz")).toUtf8() +
                            '|' + text.toUtf8() + "\r\n";
    // A short write and a failed flush both fail the call; the message stays in error_ for
    // errorString().
    if (file_.write(line) != line.size() || !file_.flush()) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

} // namespace zendra::supervision
