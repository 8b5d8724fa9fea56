// Database URLs as typed into the settings or given to zendra-cli --database:
// a URL taken names a PostgreSQL host and one database, and the text that
// describes it for messages never shows its password.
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
    // A password that is not part of the other fields must not show.
    const QString text = location->describe();
    const QString& password = location->password;
    if (password.size() >= 4 && text.contains(password) && !location->user.contains(password) &&
        !location->host.contains(password) && !location->databaseName.contains(password) &&
        !QString::number(location->port).contains(password))
        __builtin_trap();
    return 0;
}
