// The start-up check's quick look: the columns and indexes of every working
// table, the stored passwords and (PostgreSQL) the backup schema, read in one
// catalogue query and compared with the table definitions. When all is as the
// definitions say, the table-by-table check (about a hundred statements, each a
// round trip to a server) has nothing to do and is left out; anything missing,
// of another type or unreadable sends the start-up through the full check.
//
// Threads: runs on the thread that owns the connection.
#pragma once

#include "catalogue/database.h"

namespace zendra::catalogue {

// Characters USERS.UserPassword needs for a password hash.
inline constexpr int kPasswordWidth = 255;

struct QuickSchemaLook {
    bool upToDate = false;
    bool backupSchemaExists = false; // PostgreSQL only
};

// Never throws; a failed query counts as not up to date.
QuickSchemaLook lookAtSchema(const Connection& connection);

} // namespace zendra::catalogue
