// Showing stored values without changing them: combo boxes of stored codes
// (each entry carries the code it stores; a stored code that is not in the list
// is shown as its number and kept) and text fields with a typing limit (a
// stored text longer than the limit is shown whole, not cut), so saving a
// record never changes what the window was not asked to change.
//
// Threads: GUI thread only.
#pragma once
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

namespace zendra::ui {

// Adds one entry per name, storing firstCode, firstCode + 1, ...
void addCodes(QComboBox* box, const QStringList& names, int firstCode = 0);
// Selects the entry of `code`, adding it (shown as the number) when missing.
void selectCode(QComboBox* box, int code);
// The code of the selected entry (0 with none).
int selectedCode(const QComboBox* box);

// Shows `text` in the field; typing is held to `typingLimit` characters unless
// the stored text is longer already.
void showStoredText(QLineEdit* field, const QString& text, int typingLimit);

// The ten device font sizes of text rows, stored as 0..9.
const QStringList& fontSizeNames();

} // namespace zendra::ui
