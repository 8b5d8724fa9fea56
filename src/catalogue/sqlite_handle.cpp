// SQLite's own statement interface under QtSql; see sqlite_handle.h.
#include "catalogue/sqlite_handle.h"

#include "catalogue/dialect.h"

#include <QSqlDriver>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

namespace zendra::catalogue {

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The handle is read as sqlite3* only when the variant's type name says so; otherwise the
    // result is null.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

namespace {

// Busy handler, where count is the number of earlier calls for this lock. It sums the sleeps
// already taken: count 3 gives 20+50+100 = 170 µs waited and a next step of 200. Past the table
// each step is 2000 µs.
int waitStep(void*, int count) {
    constexpr int kStepsUs[] = {20, 50, 100, 200, 500, 1000, 2000};
    constexpr int kSteps = int(std::size(kStepsUs));
    std::int64_t waited = 0;
    for (int i = 0; i < std::min(count, kSteps); ++i)
        waited += kStepsUs[i];
    if (count > kSteps)
        waited += std::int64_t(count - kSteps) * kStepsUs[kSteps - 1];
    const int step = kStepsUs[std::min(count, kSteps - 1)];
    // Returning 0 makes SQLite stop waiting and fail with SQLITE_BUSY once the next sleep would
    // pass 5,000,000 µs.
    if (waited + step > std::int64_t(kSqliteLockWaitMs) * 1000)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(step));
    return 1;
}

} // namespace

void waitForLocksBriefly(sqlite3* handle) {
    // Installing a busy handler replaces any busy timeout set on the connection.
    sqlite3_busy_handler(handle, waitStep, nullptr);
}

SqliteStatement::SqliteStatement(sqlite3* handle, const QString& sql) : handle_(handle) {
    const QByteArray text = sql.toUtf8();
    // If prepare fails the constructor throws, so no half-made statement is used.
    if (sqlite3_prepare_v2(handle_, text.constData(), int(text.size()), &statement_, nullptr) !=
        SQLITE_OK)
        fail();
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::bind(int position, std::int64_t value) {
    if (sqlite3_bind_int64(statement_, position, value) != SQLITE_OK)
        fail();
}

void SqliteStatement::bind(int position, const QByteArray& utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the array may go right after the call.
    if (sqlite3_bind_text(statement_, position, utf8.constData(), int(utf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        fail();
}

void SqliteStatement::reset() {
    // The result is ignored; an error from the last step was already thrown by next().
    sqlite3_reset(statement_);
}

// SQLITE_DONE gives false. Busy or any error throws with the connection's message.
bool SqliteStatement::next() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        fail();
    return false;
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(statement_);
}

QVariant SqliteStatement::value(int column) const {
    // The storage class in the current row picks the type. The default case covers text, read by
    // byte count so embedded NULs stay.
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement_, column));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement_, column)));
    }
    default: {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return QVariant(QString::fromUtf8(data, sqlite3_column_bytes(statement_, column)));
    }
    }
}

void SqliteStatement::fail() const {
    // sqlite3_errmsg gives the message of the connection's most recent failed call.
    throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(handle_)));
}

} // namespace zendra::catalogue
