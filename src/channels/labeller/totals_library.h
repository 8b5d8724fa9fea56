// Reading a labeller's totals. The report job keeps one call sequence: prepare
// the work directory (comlog, commode, fis3d_ip.ini, the clip file), call
// TCPIP_FIS with the totals command, then read ttal.dat from the directory. The
// library behind the call is an interface: production runs an external program
// named in the settings; tests put in their own.
//
// Threads: a library object is used by the job thread that made it.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace zendra::channels {

class LabellerTotalsLibrary {
public:
    virtual ~LabellerTotalsLibrary() = default;
    // Where the files of a call are written and read.
    virtual QString workDirectory() const = 0;
    // Runs one command; 0 when it succeeded, anything else when it failed.
    virtual int TCPIP_FIS(const QByteArray& command) = 0;
    // Why the last call failed, for the job's message.
    virtual QString lastError() const { return {}; }
};

// Runs `commandLine` (a program and its own leading arguments, split as a shell
// would split words but never run through one) with the command text as its last
// argument, in the work directory; its exit code is the result. The program runs
// in a process group of its own, without Zendra's secrets in its environment. A
// program that does not end within the time-out, or while `stopRequested` says
// so, is killed with everything it started and counts as failed.
class ProgramTotalsLibrary : public LabellerTotalsLibrary {
public:
    ProgramTotalsLibrary(QString commandLine, QString workDirectory,
                         std::chrono::milliseconds timeout,
                         std::function<bool()> stopRequested = {});

    QString workDirectory() const override { return workDirectory_; }
    int TCPIP_FIS(const QByteArray& command) override;
    QString lastError() const override { return lastError_; }

private:
    QString commandLine_;
    QString workDirectory_;
    std::chrono::milliseconds timeout_;
    std::function<bool()> stopRequested_;
    QString lastError_;
};

// The private work directory under the state directory ($XDG_STATE_HOME/Kalvex/
// Orvane/fis3dw), created with mode 0700; empty when it cannot be made private.
QString labellerTotalsWorkDirectory(QString* error = nullptr);

// Writes the files the totals call expects for the labeller at `ip` and removes
// a ttal.dat left from an earlier call, so old totals are never read as new ones.
bool prepareLabellerTotalsDirectory(const QString& directory, const QString& ip,
                                    QString* error = nullptr);

inline constexpr const char* kLabellerTotalsFile = "ttal.dat";

} // namespace zendra::channels
