// Private XDG directories for a test.
#include "support/environment.h"

#include <QDir>
#include <QFile>

namespace zendra::test {
namespace {
// The order matches the paths array in the constructor, which pairs the two by index.
const char* const kVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                  "XDG_RUNTIME_DIR"};
}

TestEnvironment::TestEnvironment() : dir_(QDir::tempPath() + QStringLiteral("/zendra-test-XXXXXX")) {
    // Previous values are saved before they are overwritten so the destructor can put them back.
    for (const char* name : kVariables)
        saved_[name] = qgetenv(name);
    const QString paths[] = {configHome(), dataHome(), stateHome(), runtimeDir()};
    for (int i = 0; i < 4; ++i) {
        QDir().mkpath(paths[i]);
        qputenv(kVariables[i], QFile::encodeName(paths[i]));
    }
    // Owner-only access (0700) on the runtime directory.
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
}

TestEnvironment::~TestEnvironment() {
    for (const auto& [name, value] : saved_) {
        // A variable that was unset or empty before is unset again rather than set to an empty
        // value.
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

} // namespace zendra::test
