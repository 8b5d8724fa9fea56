// Environment of child processes (see child_environment.h).
#include "platform/child_environment.h"

#include <QStringList>

namespace zendra::platform {
namespace {

// The comparison is case-sensitive, so "zendra_x" or "PgPassword" would be kept.
bool isSecret(const QString& name) {
    return name.startsWith(QLatin1String("ZENDRA_")) || name == QLatin1String("PGPASSWORD");
}

} // namespace

QProcessEnvironment childProcessEnvironment(const QProcessEnvironment& from) {
    QProcessEnvironment environment = from;
    // The loop walks the keys of `from`, not the copy it removes from, so a removal never disturbs
    // the iteration.
    for (const QString& name : from.keys())
        if (isSecret(name))
            environment.remove(name);
    return environment;
}

QProcessEnvironment childProcessEnvironment() {
    return childProcessEnvironment(QProcessEnvironment::systemEnvironment());
}

} // namespace zendra::platform
