// Icons of toolbars, buttons and the catalogue tree: the desktop's icon theme
// first (freedesktop names), our own drawings in the same style where the
// theme has none, so every icon shows on any desktop.
//
// Threads: GUI thread only.
#pragma once
#include <QIcon>

class QAbstractButton;

namespace zendra::ui {

// The theme's icon of that name, else the bundled drawing of the same name.
// Bundled: application-exit, document-new, document-print, document-properties,
// document-save, document-send, edit-delete, edit-find, folder, folder-open,
// go-bottom, go-down, go-next, go-previous, input-keyboard, insert-text,
// text-x-generic, view-refresh, window-close, x-office-document.
QIcon themedIcon(const QString& name);

// True when the bundled drawing of that name exists.
bool hasBundledIcon(const QString& name);

} // namespace zendra::ui
