// Where the application keeps its files on Linux: the XDG config, data, state and
// runtime directories, each with an application folder. Every path honours the
// XDG_*_HOME variables so that tests can run in temporary directories.
#pragma once

#include <QString>

namespace zendra::platform {

// $XDG_CONFIG_HOME/Kalvex (settings file and language file live here).
QString configDir();
// $XDG_DATA_HOME/Kalvex/Orvane (DATA, INOUTDIR, Backup).
QString dataDir();
// $XDG_STATE_HOME/Kalvex/Orvane (log files).
QString stateDir();
// $XDG_RUNTIME_DIR, or a private folder under /tmp when the variable is unset.
QString runtimeDir();
// Directory of the running executable.
QString executableDir();

// Creates the directory (and parents) when missing; false when it cannot.
bool ensureDir(const QString& path);

} // namespace zendra::platform
