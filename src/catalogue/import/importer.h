// Import of exchange files: the one entry point. Reads the files of the exchange
// directory in the format of the settings, stores their products, groups,
// departments, tares, messages, deletions and blocks, and for the ATICA formats
// applies the branch files too. Reports through UM_IMPORT notifications (30 start,
// 31 end, 32 failure, 34/33 backup, and the step codes 23-29, 35, 36) and
// UM_PROGRESS (12 maximum, 13 position) for the product step.
//
// Usage (engine request 4, zendra-cli import, the main window's menu):
//
//     catalogue::Importer importer(context, sink, [&] { return backupCopy(); });
//     const bool ok = importer.Import();
//
// Each store step runs in one transaction: a step that fails is rolled back, the
// steps before it stay. A file whose lines were all read and stored is deleted; a
// file that failed (bad line, unreadable, a line that could not be stored, or
// lines that were skipped) is moved into the "failed" folder of the exchange
// directory with a note naming the lines and reasons. Files that were read but not
// stored because another file failed stay where they are for the next run.
//
// Threads: runs on the thread of the context's connection (the engine's thread or
// the GUI thread for the menu entry); the sink may deliver to any thread.
#pragma once

#include "catalogue/import/import_settings.h"
#include "catalogue/operations/operation_context.h"
#include "platform/notifications.h"

#include <functional>

namespace zendra::catalogue {

class Importer {
public:
    // Takes the backup copy of the database; true on success. Called before
    // anything is read when EnableBackup is on.
    using BackupCopy = std::function<bool()>;

    Importer(const OperationContext& context, platform::NotificationSink& sink,
             BackupCopy backupCopy = {})
        : context_(context), sink_(sink), backupCopy_(std::move(backupCopy)) {}

    // With the settings of the context (the locale's list separator).
    bool Import();
    // With an explicit set of import settings (tests, benchmarks).
    bool Import(const import::ImportSettings& settings);

private:
    const OperationContext& context_;
    platform::NotificationSink& sink_;
    BackupCopy backupCopy_;
};

} // namespace zendra::catalogue
