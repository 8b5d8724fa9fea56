// The list of active devices that the report selection windows offer: filled
// from the catalogue, the first one chosen, and the choice read back as the
// device the report is for.
#pragma once

#include "catalogue/reports/catalogue_lists.h"

#include <optional>

class QListWidget;
class QWidget;

namespace zendra::catalogue {
class Connection;
}

namespace zendra::ui {

// A list (object name "devices") of the catalogue's devices, the first one current.
QListWidget* deviceListBox(const catalogue::Connection& connection, QWidget* parent);
// The device chosen in such a list; nullopt when none is.
std::optional<catalogue::reports::NamedNumber> chosenDevice(const QListWidget& list);

} // namespace zendra::ui
