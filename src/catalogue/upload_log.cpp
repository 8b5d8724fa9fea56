// Writing rows of the upload log.
#include "catalogue/upload_log.h"

#include "catalogue/sql_inline.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zendra::catalogue {

namespace {

// SQLite reports a key clash as constraint 1555/2067 (or plain 19), PostgreSQL as 23505.
bool isKeyClash(const QSqlError& error) {
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("1555") || code == QLatin1String("2067") ||
           code == QLatin1String("19") || code == QLatin1String("23505");
}

} // namespace

bool writeUploadLogRow(const QSqlDatabase& db, const UploadLogRow& row, QString* error) {
    constexpr int kMaxShiftMs = 1000;
    QTime time = row.time;
    for (int shift = 0;; ++shift) {
        const QString sql = QStringLiteral("INSERT INTO Log (UPLDDate, UPLDTime, Scale, "
                                           "UPLDObject, HResult) VALUES (?, ?, ?, ?, ?)");
        const QVariantList values{row.date, time, row.scale, row.object, row.result};
        QSqlQuery query(db);
        if (execWithValues(query, db, sql, values)) // one round trip on a server
            return true;
        const QSqlError failure = query.lastError();
        // A clash moves the row on by a millisecond, within the same day.
        if (!isKeyClash(failure) || shift >= kMaxShiftMs || time == QTime(23, 59, 59, 999)) {
            if (error)
                *error = failure.text();
            return false;
        }
        time = time.addMSecs(1);
    }
}

} // namespace zendra::catalogue
