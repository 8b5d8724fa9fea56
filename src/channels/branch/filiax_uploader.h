// TFiliaxUploader: the branch export job. Writes the approved PLUs of the
// catalogue as one branch file into the export directory of every enabled branch
// (table Filiaxs) and posts UM_STATUS with job code 24 and device 0: status 0
// when every file was written, 7 when anything failed (files already written
// stay). The engine runs it in place of the upload pass when FiliaxServer is on.
//
// Threads: run() opens its own database connection on the job thread.
#pragma once

#include "catalogue/database.h"
#include "core/job.h"
#include "platform/notifications.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

namespace zendra::channels {

inline constexpr std::uint16_t kBranchExportJobCode = 24;

// The export directories of the enabled branches, blanks trimmed, blank ones left
// out. Throws catalogue::DatabaseError.
QStringList branchExportTargets(const QSqlDatabase& db);
// The whole branch file in Windows-1251: one record per approved PLU in PLU
// order, a delete record for those marked deleted. Throws catalogue::DatabaseError.
QByteArray branchFileBytes(const QSqlDatabase& db, const catalogue::Dialect& dialect);

class TFiliaxUploader : public core::Job {
public:
    using Clock = std::function<QDateTime()>;

    TFiliaxUploader(const catalogue::Database& database, platform::NotificationSink& sink,
                    Clock now = &QDateTime::currentDateTime)
        : database_(database), sink_(sink), now_(std::move(now)) {}

    void run() override;

private:
    bool exportFiles(QString* error);

    const catalogue::Database& database_;
    platform::NotificationSink& sink_;
    Clock now_;
};

} // namespace zendra::channels
