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
// $XDG_RUNTIME_DIR, or zendra-runtime-<uid> in the temporary folder ($TMPDIR,
// else /tmp) when the variable is unset, made with mode 0700 when missing.
QString runtimeDir();
// Directory of the running executable.
QString executableDir();

// Creates the directory (and parents) when missing, each with mode 0700; false
// when it cannot. Folders that exist are left as they are.
bool ensureDir(const QString& path);

} // namespace zendra::platform
