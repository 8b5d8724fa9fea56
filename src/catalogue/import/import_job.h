// The engine's import job: runs the import of exchange files, the backup copy
// included, on a connection of its own (the engine thread's); it never waits for
// the data module's thread. Shared by the desktop application and the headless
// server.
#pragma once

#include "catalogue/settings.h"
#include "platform/notifications.h"

namespace zendra::catalogue {

class TDM1;

// Call from the engine thread; true when the import succeeded.
bool runImportJob(TDM1& dm, const Settings& settings, platform::NotificationSink& sink);

} // namespace zendra::catalogue
