// The maintenance run: rebuild the indexes of the catalogue tables in their fixed
// order and compact them (SQLite: REINDEX per table, then VACUUM of the file;
// PostgreSQL: REINDEX TABLE and VACUUM per table). Stops at the first failure.
//
// Threads: the thread that owns the connection. Needs no open transaction on it.
#pragma once

#include "catalogue/database.h"
#include "platform/error_report.h"

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue {

class Maintenance {
public:
    Maintenance(const Connection& connection, const localisation::TLanguageConvertor& texts,
                platform::ErrorSink& errors);

    // False (with an error report "Reindexing table X" / "Packing table X") at the
    // first failure.
    bool run();

private:
    const Connection& connection_;
    const localisation::TLanguageConvertor& texts_;
    platform::ErrorSink& errors_;
};

} // namespace zendra::catalogue
