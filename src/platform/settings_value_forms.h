// Recognises settings files that hold values in the settings library's streamed
// binary forms ("@Variant(...)", "@DateTime(...)"). The library would rebuild
// any registered type from such a value, with sizes taken from the file, so a
// damaged or made-up file could exhaust memory or the stack. The store only
// writes plain texts and never reads a file that holds these forms. Pure
// function; any thread.
#pragma once

#include <QByteArrayView>

namespace zendra::platform {

// True when some value of the file may be read as a streamed form. Errs on the
// side of true: escapes, quotes and blanks are resolved the way the library
// reads values, then every place a value or list item can begin is checked.
// Texts the store wrote never match: their leading "@" is stored doubled, and
// texts with blanks at an end, "=" or "," are stored in quotes.
bool holdsStreamedValues(QByteArrayView fileBytes);

} // namespace zendra::platform
