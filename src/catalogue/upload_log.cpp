// Writing rows of the upload log.
#include "catalogue/upload_log.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zendra::catalogue {

bool writeUploadLogRow(const QSqlDatabase& db, const UploadLogRow& row, QString* error) {
    constexpr int kAttempts = 5;
    QTime time = row.time;
    QString lastError;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO Log (UPLDDate, UPLDTime, Scale, UPLDObject, "
                                     "HResult) VALUES (?, ?, ?, ?, ?)"));
        query.addBindValue(row.date);
        query.addBindValue(time);
        query.addBindValue(row.scale);
        query.addBindValue(row.object);
        query.addBindValue(row.result);
        if (query.exec())
            return true;
        lastError = query.lastError().text();
        // A failure here is most likely a key clash: try the next millisecond,
        // within the same day.
        if (time == QTime(23, 59, 59, 999))
            break;
        time = time.addMSecs(1);
    }
    if (error)
        *error = lastError;
    return false;
}

} // namespace zendra::catalogue
