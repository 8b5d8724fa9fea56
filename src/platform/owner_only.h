// Files and folders for their owner only. The catalogue holds every user's
// password hash, so the database, its backup copy and the application's data
// and state folders are made owner-only, and ones found open to others (made
// by an older version, or under a loose umask) are tightened with a log line.
// Symbolic links are neither followed nor changed, and nothing of another
// user's is touched.
#pragma once

#include <QString>

namespace zendra::platform {

// Takes group and other access away from an existing file or folder of this
// user (keeping the owner's), with a log line saying so. Missing files, links,
// special files and other users' files are left alone.
void tightenToOwner(const QString& path);

// The folder (and missing parents) made with mode 0700, or tightened when it
// exists; false when it cannot be made.
bool ensureOwnerOnlyDir(const QString& path);

// An empty file made with mode 0600 when missing (SQLite takes an empty file
// for an empty database, and gives its journal files the database's mode), or
// tightened when it exists. False, with the reason in *error, when it cannot
// be made.
bool ensureOwnerOnlyFile(const QString& path, QString* error);

} // namespace zendra::platform
