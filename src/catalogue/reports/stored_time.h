// Milliseconds since 1970 (read as UTC, as the engine's own date functions do)
// of a date-time the way the program stores it in SQLite: ISO text,
// "2026-11-01T08:30:00.000", with or without milliseconds, with 'T' or a blank,
// optionally ending in 'Z'. Reading a million sales, this is a fraction of the
// cost of having the engine parse each text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zendra::catalogue::reports {

// nullopt for any other form (time zone offsets, other layouts, bad digits):
// those are left to the engine.
std::optional<std::int64_t> storedTimeMilliseconds(std::string_view text);

} // namespace zendra::catalogue::reports
