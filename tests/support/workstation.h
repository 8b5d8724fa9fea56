// One workstation for tests that run several at once: its own user's XDG
// directories (settings file, exchange directory, engine lock and request
// socket), zendra-cli commands run as that user, and its `zendra-cli serve`.
// Unlike TestEnvironment it changes nothing in the test process's environment,
// so several workstations live side by side.
#pragma once

#include "support/cli_runner.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace zendra::test {

// A program running until stop() or the object goes away (then SIGTERM).
class BackgroundProcess {
public:
    BackgroundProcess(const QString& program, const QStringList& args,
                      const QProcessEnvironment& environment);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Waits until stdout or stderr holds `text` (false when the program ended first).
    bool waitFor(const char* text, std::chrono::seconds limit = std::chrono::seconds(60));
    // Reads what the program wrote so far without waiting.
    void collect();
    // SIGTERM, then waits for the end; the exit code.
    int stop();
    QString out() const { return QString::fromUtf8(out_); }
    QString err() const { return QString::fromUtf8(err_); }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

class Workstation {
public:
    Workstation();
    QString root() const { return dir_.path(); }
    const QProcessEnvironment& environment() const { return environment_; }

    // zendra-cli with this workstation's environment.
    CliResult run(const QStringList& args) const;
    // A command that must succeed; its output.
    QString cli(const QStringList& args) const;
    void set(const QString& value, const QString& text) const;

    // Starts `zendra-cli serve` and waits until it takes requests.
    bool startEngine();
    BackgroundProcess* engine() { return engine_.get(); }
    // Ends the engine after its running job; its exit code.
    int stopEngine();

private:
    QTemporaryDir dir_;
    QProcessEnvironment environment_;
    std::unique_ptr<BackgroundProcess> engine_;
};

} // namespace zendra::test
