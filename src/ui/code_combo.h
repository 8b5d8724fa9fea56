// Combo boxes of stored codes: each entry carries the code it stores, and a
// stored code that is not in the list is shown as its number and kept, so
// saving a record never changes a code the window does not know.
//
// Threads: GUI thread only.
#pragma once
#include <QComboBox>
#include <QStringList>

namespace zendra::ui {

// Adds one entry per name, storing firstCode, firstCode + 1, ...
void addCodes(QComboBox* box, const QStringList& names, int firstCode = 0);
// Selects the entry of `code`, adding it (shown as the number) when missing.
void selectCode(QComboBox* box, int code);
// The code of the selected entry (0 with none).
int selectedCode(const QComboBox* box);

// The ten device font sizes of text rows, stored as 0..9.
const QStringList& fontSizeNames();

} // namespace zendra::ui
