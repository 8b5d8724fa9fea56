// Database URLs as typed into the settings or given to zendra-cli --database:
// a URL taken names a PostgreSQL host and one database, and the text that
// describes it for messages is the same without its password.
#include "catalogue/database.h"

#include <cstddef>
#include <cstdint>

using namespace zendra::catalogue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString url = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<DatabaseLocation> location = DatabaseLocation::fromUrl(url, &error);
    if (!location) {
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (location->engine != Engine::PostgreSQL || location->host.isEmpty() ||
        location->databaseName.isEmpty() || location->databaseName.contains(QLatin1Char('/')) ||
        location->port < 0 || location->port > 65535)
        __builtin_trap();
    // The password does not show: the text is the same without it.
    DatabaseLocation withoutPassword = *location;
    withoutPassword.password.clear();
    if (location->describe() != withoutPassword.describe())
        __builtin_trap();
    return 0;
}
