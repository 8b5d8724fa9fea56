// The backup copy of the catalogue, taken before imports: the 24 tables copied
// whole, in their fixed order, into a second database. On SQLite that is a second
// database file in the Backup folder of the data directory, on PostgreSQL the
// schema `orvane_backup` of the same database. The copy runs in one transaction,
// so a failure leaves the previous copy as it was.
//
// Threads: the thread that owns the connection.
#pragma once

#include "catalogue/database.h"
#include "platform/error_report.h"

#include <QString>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue {

inline constexpr const char* kBackupSchema = "orvane_backup";

class BackupCopy {
public:
    // `backupDirectory`: where the SQLite backup file lives (unused on PostgreSQL).
    BackupCopy(const Connection& connection, QString backupDirectory,
               const localisation::TLanguageConvertor& texts, platform::ErrorSink& errors);

    // The Backup folder of the data directory, created owner-only when missing; the data
    // directory itself when it cannot be created.
    static QString defaultDirectory();
    QString backupFile() const; // SQLite

    // Makes sure the backup database can be reached (creates the file or schema).
    bool prepare();
    // Copies the 24 tables; false (with an error report) at the first failure.
    bool copy();
    // True when every one of the 24 backup tables exists.
    bool allTablesExist();

private:
    // Attaches the SQLite backup file for the lifetime of the object.
    class Attachment;
    QString schema() const;
    QString tableText(const QString& table) const;

    const Connection& connection_;
    QString directory_;
    const localisation::TLanguageConvertor& texts_;
    platform::ErrorSink& errors_;
};

} // namespace zendra::catalogue
