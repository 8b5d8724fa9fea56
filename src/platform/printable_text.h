// Text that came from a device (or any other outside party) made safe to print
// on a terminal or write into a journal or log file: control characters become
// visible escapes, so that a reply cannot move the cursor, set the window title,
// clear the screen or start a line of its own. Pure and thread-safe.
#pragma once

#include <QString>
#include <QStringView>

namespace zendra::platform {

// C0 and C1 control characters and DEL become "\xHH"; the Unicode line and
// paragraph separators and the bidirectional embeddings, overrides and isolates
// become "\u{HHHH}". Everything else, the backslash included, is kept, so the
// result of an escaped text is the text itself.
QString printableText(QStringView text);

} // namespace zendra::platform
