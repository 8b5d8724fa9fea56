// What the store steps of an import share: the connection and error reporting of
// the calling thread, the settings of this run, the notification sink, and the
// parsed files. Each step runs in one transaction on the import's thread.
#pragma once

#include "catalogue/import/import_records.h"
#include "catalogue/import/import_settings.h"
#include "catalogue/operations/operation_context.h"
#include "platform/notifications.h"

#include <QSqlQuery>
#include <QString>

#include <optional>
#include <vector>

namespace zendra::catalogue::import {

// Import codes posted with UM_IMPORT.
enum ImportCode : std::uint16_t {
    kMainDepartmentFailed = 23,
    kGroupCreationFailed = 24,
    kInputFormatError = 25,
    kPluWriteFailed = 26,
    kGroupsFailed = 27,
    kDepartmentsFailed = 28,
    kTaresFailed = 29,
    kImportStarted = 30,
    kImportFinished = 31,
    kImportFileError = 32,
    kBackupFailed = 33,
    kBackupStarted = 34,
    kDeletionsFailed = 35,
    kMessagesFailed = 36,
};

// One exchange file read in this run.
struct SourceFile {
    QString path;
    FileParse parse;
};

// Where a store step stopped: the file (index into the run's files, -1 when no
// single file is to blame), its line and why.
struct StoreFailure {
    int file = -1;
    int line = 0;
    QString reason;
};

struct StoreContext {
    const OperationContext& operation;
    const ImportSettings& settings;
    platform::NotificationSink& sink;

    QSqlDatabase db() const { return operation.db(); }
    const Dialect& dialect() const { return operation.connection.dialect(); }
    void notify(std::uint16_t code) const { sink.post(platform::importNotification(code)); }
};

// Text for a bound value: a null QString would be stored as NULL.
inline QString textValue(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

// True when some file holds lines for a step; empty steps open no transaction.
template <typename Select> bool anyLines(const std::vector<SourceFile>& files, Select select) {
    for (const SourceFile& file : files) {
        if (!select(file.parse.lines).empty())
            return true;
    }
    return false;
}

// The tag of a held row: the file's index and the line.
inline qint64 lineTag(int file, int line) {
    return qint64(file) << 32 | qint64(std::uint32_t(line));
}
// Where a held row that failed later than its line was read came from.
inline void blameTag(std::optional<qint64> tag, int& file, int& line) {
    if (!tag)
        return;
    file = int(*tag >> 32);
    line = int(*tag & 0xFFFFFFFF);
}

// A prepared statement; throws DatabaseError when it cannot be prepared.
QSqlQuery prepareStatement(const QSqlDatabase& db, const QString& sql);
// Runs a prepared statement with its bound values; throws DatabaseError.
void execPrepared(QSqlQuery& query);

// The store steps, in the order an import runs them. Each returns false after
// rolling its own transaction back; `failure` then names the line to blame.
bool storeProducts(const StoreContext& context, const std::vector<SourceFile>& files,
                   StoreFailure& failure);
bool storeGroups(const StoreContext& context, const std::vector<SourceFile>& files,
                 StoreFailure& failure);
bool storeDepartments(const StoreContext& context, const std::vector<SourceFile>& files,
                      StoreFailure& failure);
bool storeTares(const StoreContext& context, const std::vector<SourceFile>& files,
                StoreFailure& failure);
bool storeMessages(const StoreContext& context, const std::vector<SourceFile>& files,
                   StoreFailure& failure);
bool storeDeletionsAndBlocks(const StoreContext& context, const std::vector<SourceFile>& files,
                             StoreFailure& failure);
// Department `code` with `name` unless it exists; code 23 is the caller's to post.
bool ensureDepartment(const StoreContext& context, int code, const QString& name);

} // namespace zendra::catalogue::import
