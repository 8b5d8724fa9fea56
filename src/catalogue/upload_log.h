// The upload log (table Log): one row per reported device result and one
// end-of-job row per engine job.
//
// Threads: the functions run on the connection they are given, so they belong to
// that connection's thread (the notification handler's own connection).
#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QTime>

namespace zendra::catalogue {

struct UploadLogRow {
    QDate date;     // UPLDDate
    QTime time;     // UPLDTime
    int scale = 0;  // Scale: device number, 0 for end-of-job rows
    int object = 0; // UPLDObject: object kind, 14/15 for end-of-job rows
    int result = 0; // HResult: status code
    bool operator==(const UploadLogRow&) const = default;
};

// Inserts the row. The key (date, time, device, object) can repeat when two
// results come within the same millisecond; the row then moves on by a
// millisecond rather than being lost. False with *error on failure.
bool writeUploadLogRow(const QSqlDatabase& db, const UploadLogRow& row, QString* error = nullptr);

} // namespace zendra::catalogue
