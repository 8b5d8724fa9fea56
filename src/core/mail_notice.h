// MailNotice: which e-mail notices one result line gives. A success goes to the
// upload-messages recipient when those are on; a failure goes to the error
// recipient when error messages are on and then also to the upload-messages
// recipient when those are on. Each notice is its own client on its own thread.
#pragma once

#include "core/engine_settings.h"

#include <QString>

namespace zendra::supervision {
class MailClients;
}

namespace zendra::core {

void MailNotice(const QString& text, bool success, const MailSettings& settings,
                supervision::MailClients& clients);

} // namespace zendra::core
