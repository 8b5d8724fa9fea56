// Workstations side by side in one test; see workstation.h.
#include "support/workstation.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace zendra::test {

BackgroundProcess::BackgroundProcess(const QString& program, const QStringList& args,
                                     const QProcessEnvironment& environment) {
    // The environment has to be set before start() to reach the child.
    process_.setProcessEnvironment(environment);
    process_.start(program, args);
}

BackgroundProcess::~BackgroundProcess() {
    stop();
}

void BackgroundProcess::collect() {
    out_ += process_.readAllStandardOutput();
    err_ += process_.readAllStandardError();
}

// Polls in 100 ms slices; output is added to what was already collected, so text split across
// reads is still found.
bool BackgroundProcess::waitFor(const char* text, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        process_.waitForReadyRead(100);
        collect();
        if (out_.contains(text) || err_.contains(text))
            return true;
        // Checked after collecting, so output written just before exit is still searched first.
        if (process_.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

int BackgroundProcess::stop() {
    // Asks the child to end and waits up to 120 s; it is never killed.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        process_.waitForFinished(120000);
    }
    collect();
    // A crashed child gives -1; otherwise its exit code.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

// Only a copy of the environment, used for child processes, is changed, so several workstations
// can live side by side in one test without touching this process's variables.
Workstation::Workstation() : dir_(QDir::tempPath() + QStringLiteral("/zendra-ws-XXXXXX")) {
    environment_ = QProcessEnvironment::systemEnvironment();
    const std::pair<const char*, const char*> homes[] = {{"XDG_CONFIG_HOME", "/config"},
                                                         {"XDG_DATA_HOME", "/data"},
                                                         {"XDG_STATE_HOME", "/state"},
                                                         {"XDG_RUNTIME_DIR", "/run"}};
    for (const auto& [variable, folder] : homes) {
        const QString path = dir_.path() + QLatin1String(folder);
        QDir().mkpath(path);
        environment_.insert(QLatin1String(variable), path);
    }
    // Owner-only access (0700) on the runtime directory.
    QFile::setPermissions(dir_.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // English texts, so that lines compare with the defaults.
    QDir().mkpath(dir_.path() + QStringLiteral("/config/Kalvex"));
    QFile language(dir_.path() + QStringLiteral("/config/Kalvex/zendra.lng"));
    if (language.open(QIODevice::WriteOnly))
        language.write("!R\n");
}

CliResult Workstation::run(const QStringList& args) const {
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), args);
    // Waits up to 180 s; a timeout records a failure but still returns what was read.
    EXPECT_TRUE(process.waitForFinished(180000)) << args.join(' ').toStdString();
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError())};
}

QString Workstation::cli(const QStringList& args) const {
    const CliResult result = run(args);
    EXPECT_EQ(result.exitCode, 0) << args.join(' ').toStdString() << ": "
                                  << result.err.toStdString();
    return result.out;
}

void Workstation::set(const QString& value, const QString& text) const {
    // Goes through cli(), so a failing settings command fails the test.
    cli({QStringLiteral("settings"), QStringLiteral("set"), value, text});
}

// Replacing engine_ destroys any earlier engine, whose destructor stops it; returns whether
// "requests on" appeared before the wait ran out or the process ended.
bool Workstation::startEngine() {
    engine_ =
        std::make_unique<BackgroundProcess>(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"),
                                            QStringList{QStringLiteral("serve")}, environment_);
    return engine_->waitFor("requests on");
}

int Workstation::stopEngine() {
    // Gives 0 when no engine was started.
    return engine_ ? engine_->stop() : 0;
}

} // namespace zendra::test
