// Stored date-time texts read as milliseconds must agree with the engine's own
// date functions, and leave every other form to them.
#include "catalogue/reports/stored_time.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

using zendra::catalogue::reports::storedTimeMilliseconds;

// What SQLite makes of the text: the report's own expression.
std::int64_t engineMilliseconds(const std::string& text) {
    // Each call opens its own in-memory database, so no schema or stored data affects the result;
    // the unique_ptr closes the database when the function returns.
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, &sqlite3_close);
    sqlite3_stmt* statement = nullptr;
    // The expression converts the Julian day to milliseconds since the Unix epoch: 2440587.5 is
    // the Julian day of 1970-01-01T00:00 and 86400000 is the number of milliseconds in a day.
    // ROUND comes before CAST, so a fraction lost in the floating-point day is rounded rather than
    // cut off.
    EXPECT_EQ(sqlite3_prepare_v2(
                  raw, "select CAST(ROUND((julianday(?) - 2440587.5) * 86400000.0) AS INTEGER)", -1,
                  &statement, nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may change or go away after
    // binding.
    sqlite3_bind_text(statement, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const std::int64_t value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// The accepted forms include a space separator, no fraction, a trailing Z, both sides of the
// epoch, leap days and the years 0001 and 9999.
TEST(StoredTime, StoredFormsAgreeWithTheEngine) {
    for (const std::string text :
         {"2026-11-01T00:00:00.000", "2026-11-30T23:45:36.999", "2024-02-29T12:00:00.500",
          "2000-02-29T00:00:01.000", "1970-01-01T00:00:00.000", "1969-12-31T23:59:59.999",
          "1900-03-01T06:07:08.009", "2026-05-03 08:30:00", "2026-05-03T08:30:00",
          "2026-05-03T08:30:00.250Z", "0001-01-01T00:00:00.000", "9999-12-31T23:59:59.999"}) {
        const auto ms = storedTimeMilliseconds(text);
        ASSERT_TRUE(ms) << text;
        // The parsed value must equal, to the millisecond, what the engine's own expression gives
        // for the same text.
        EXPECT_EQ(*ms, engineMilliseconds(text)) << text;
    }
}

// Each text is rejected for one reason: it has no time, an offset, no seconds, the wrong
// separator, a two-digit fraction, a date that does not exist, a field out of range, a non-digit,
// a Julian day number or a leading space.
TEST(StoredTime, OtherFormsAreLeftToTheEngine) {
    for (const char* text :
         {"", "2026-05-03", "2026-05-03T08:30:00+03:00", "2026-05-03T08:30", "2026/05/03T08:30:00",
          "2026-05-03T08:30:00.25", "2026-13-01T00:00:00", "2026-02-29T00:00:00",
          "2026-04-31T00:00:00", "2026-05-03T24:00:00", "2026-05-03T08:60:00",
          "2026-05-03T08:30:60", "2026-05-03T08:3a:00", "2461000.5", " 2026-05-03T08:30:00"})
        EXPECT_FALSE(storedTimeMilliseconds(text)) << text;
}

} // namespace
