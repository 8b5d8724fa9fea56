// The export file of the PLU table: per PLU, in table order, an "A;" line with
// the article fields and an "I;" line with the ingredient lines.
//
// Threads: belongs to the thread of the context's connection (the GUI thread).
#pragma once
#include "catalogue/operations/operation_context.h"

#include <QChar>
#include <QString>

namespace zendra::catalogue {

// Writes (creates or overwrites) the file; false with *error set on failure.
// `decimalSeparator` is the system's decimal separator.
bool ExportPluFile(const OperationContext& context, const QString& fileName, QChar decimalSeparator,
                   QString* error);

// One field of a name or ingredient: ";" becomes "," and '"' becomes "'".
QString exportField(const QString& text);

} // namespace zendra::catalogue
