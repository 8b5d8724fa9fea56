// A private home for one test: XDG config, data, state and runtime directories in
// a temporary folder, restored when the object goes away.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace zendra::test {

class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString root() const { return dir_.path(); }
    QString configHome() const { return dir_.path() + QStringLiteral("/config"); }
    QString dataHome() const { return dir_.path() + QStringLiteral("/data"); }
    QString stateHome() const { return dir_.path() + QStringLiteral("/state"); }
    QString runtimeDir() const { return dir_.path() + QStringLiteral("/run"); }

private:
    QTemporaryDir dir_;
    std::map<QByteArray, QByteArray> saved_;
};

} // namespace zendra::test
