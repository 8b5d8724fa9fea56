// The import run: notifications, backup, reading the files, the store steps of
// the format, the branch import, and what becomes of each file. See importer.h.
#include "catalogue/import/importer.h"

#include "catalogue/import/branch_import.h"
#include "catalogue/import/exchange_files.h"
#include "catalogue/import/format_parser.h"
#include "catalogue/import/store_context.h"
#include "catalogue/operations/catalogue_records.h"
#include "catalogue/transient_retry.h"

#include <QFileInfo>

#include <vector>

namespace zendra::catalogue {
namespace {

using namespace import;

// The notifications of one run of a store step: progress passes at once, the
// import codes wait for the end of the run, so that a run that lost a race and
// is followed by another takes back what it reported.
class AttemptNotifications final : public platform::NotificationSink {
public:
    explicit AttemptNotifications(platform::NotificationSink& sink) : sink_(sink) {}
    void post(const platform::Notification& notification) override {
        // Only UM_IMPORT messages are held; progress and every other message reach the wrapped
        // sink at once.
        if (notification.message == platform::UM_IMPORT)
            held_.push_back(notification);
        else
            sink_.post(notification);
    }
    // Called before a step runs again, so the repeated attempt's import codes are never delivered.
    void drop() { held_.clear(); }
    // Posts the held codes in the order they arrived and empties the list, so a second release
    // posts nothing.
    void release() {
        for (const platform::Notification& notification : held_)
            sink_.post(notification);
        held_.clear();
    }

private:
    platform::NotificationSink& sink_;
    std::vector<platform::Notification> held_;
};

// One run over the exchange directory: run calls read to fill files_, then storeSteps to apply the
// format's steps to all of them, then disposeFiles to delete, move or leave each file according to
// the outcome.
class ImportRun {
public:
    ImportRun(const OperationContext& operation, platform::NotificationSink& sink,
              const ImportSettings& settings)
        : context_{operation, settings, sink}, settings_(settings) {}

    bool run();

private:
    bool read();
    bool storeSteps();
    bool runSteps(std::initializer_list<bool (*)(const StoreContext&,
                                                 const std::vector<SourceFile>&, StoreFailure&)>
                      steps);
    bool runStep(bool (*step)(const StoreContext&, const std::vector<SourceFile>&, StoreFailure&));
    void disposeFiles(bool stored);
    void fail(const QString& path, const QStringList& note);
    QStringList noteFor(const SourceFile& file) const;
    void reportFileError(const QString& message) const {
        context_.operation.reportError(0, "Import of exchange files", QStringLiteral("EInOutError"),
                                       message);
    }

    StoreContext context_;
    // Held by reference: the settings passed in must outlive the run, as the argument of
    // Importer::Import does.
    const ImportSettings& settings_;
    std::vector<SourceFile> files_;
    // Filled by the step that failed; its file index and line tell disposeFiles which file to move
    // and what to write in its note.
    StoreFailure failure_;
    // Set when moving or deleting a file failed; it makes run return false even when every step
    // stored.
    bool fileHandlingFailed_ = false;
};

bool ImportRun::run() {
    const bool readOk = read();
    bool stored = false;
    if (readOk) {
        stored = storeSteps();
    } else if (settings_.format() != ImportFormat::Folmart && !files_.empty()) {
        StoreFailure ignored;
        storeDeletionsAndBlocks(context_, files_, ignored);
    }
    disposeFiles(stored);
    // True only when the steps stored and every file was removed or moved without error.
    return stored && !fileHandlingFailed_;
}

bool ImportRun::read() {
    QString error;
    // A directory that cannot take changes ends the run before any file is opened.
    if (!directoryAcceptsChanges(settings_.exchangeDirectory, &error)) {
        reportFileError(error);
        return false;
    }
    const auto parser = makeFormatParser(settings_.parse);
    for (const QString& path : waitingFiles(settings_.exchangeDirectory, settings_.fileMask)) {
        const FileContent content = readWholeFile(path);
        // A file that disappeared between listing and reading is passed over without a note.
        if (content.status == FileContent::Status::Vanished)
            continue;
        if (content.status == FileContent::Status::Unreadable) {
            fail(path, {QStringLiteral("File: %1").arg(path),
                        QStringLiteral("cannot be read: %1").arg(content.error)});
            // An unreadable file stops the read: later files stay untouched and the files already
            // read are not stored by the main steps.
            return false;
        }
        SourceFile file{path, parser->parse(content.bytes)};
        // Skipped lines post their codes at once, even when the file later fails or is not stored.
        for (const LineIssue& issue : file.parse.skipped) {
            if (issue.notifyCode)
                context_.notify(issue.notifyCode);
        }
        if (file.parse.failure) {
            fail(path, noteFor(file));
            return false;
        }
        const bool endOfData = file.parse.endOfData;
        files_.push_back(std::move(file));
        // A Ctrl-Z line also ends the list of files, so files after this one wait for a later run.
        if (endOfData)
            break;
    }
    // An empty directory counts as a failed read, so nothing is stored and Import reports a file
    // error unless the branch import succeeds.
    return !files_.empty();
}

bool ImportRun::storeSteps() {
    // The steps run in the listed order and stop at the first failure, so in the Simple and Csv
    // formats a failed group step leaves the products stored but no departments, tares, messages,
    // deletions or blocks.
    switch (settings_.format()) {
    case ImportFormat::Simple:
    case ImportFormat::Csv:
        return runSteps({storeProducts, storeGroups, storeDepartments, storeTares, storeMessages,
                         storeDeletionsAndBlocks});
    case ImportFormat::VelmarCsv:
        if (!CatalogueRecords(context_.operation).EnsureFirstDepartment())
            return false;
        return runSteps({storeProducts, storeGroups, storeDepartments, storeTares, storeMessages,
                         storeDeletionsAndBlocks});
    case ImportFormat::Folmart:
        if (!ensureDepartment(context_, 1, context_.operation.dmText(217, "FOLMART supermarket"))) {
            context_.notify(kMainDepartmentFailed);
            return false;
        }
        return runSteps({storeProducts});
    case ImportFormat::Atica:
    case ImportFormat::AticaNew:
        return runSteps({storeProducts, storeGroups, storeDepartments});
    }
    // Reached only for an enum value no case lists; nothing is stored.
    return false;
}

bool ImportRun::runSteps(std::initializer_list<bool (*)(
                             const StoreContext&, const std::vector<SourceFile>&, StoreFailure&)>
                             steps) {
    for (auto step : steps) {
        if (!runStep(step))
            return false;
    }
    return true;
}

bool ImportRun::runStep(bool (*step)(const StoreContext&, const std::vector<SourceFile>&,
                                     StoreFailure&)) {
    // A step that lost a race with another workstation runs again; what a
    // run that is followed by another one reported is dropped.
    const OperationContext& operation = context_.operation;
    // Each step gets its own error sink and held notifications, wrapped in contexts that share the
    // real connection, settings and language, so what a repeated attempt reports can be thrown
    // away.
    platform::CollectingErrorSink attemptErrors;
    AttemptNotifications attemptNotifications(context_.sink);
    const OperationContext attemptOperation{operation.connection, operation.settings, attemptErrors,
                                            operation.language};
    const StoreContext attempt{attemptOperation, context_.settings, attemptNotifications};
    RetryPolicy policy;
    policy.duplicateKeys = true; // a new key another workstation stored meanwhile
    const bool stored = retryFailedTransaction(
        operation.db(),
        [&] {
            // Reset on every attempt, so a failure recorded by an attempt that is then repeated
            // does not outlive it.
            failure_ = StoreFailure{};
            return step(attempt, files_, failure_);
        },
        [&] {
            qWarning("import: a store step lost a race with another workstation (SQLSTATE %s); "
                     "it runs again",
                     qPrintable(lastFailedState(operation.db())));
            // Errors and import codes of the attempt that lost the race are discarded before the
            // step runs again.
            attemptErrors.clear();
            attemptNotifications.drop();
        },
        policy);
    // Only after the last attempt, successful or not, are its held codes posted and its errors
    // passed to the operation's own error sink.
    attemptNotifications.release();
    for (const platform::ErrorReport& report : attemptErrors.reports())
        operation.errors.report(report);
    return stored;
}

QStringList ImportRun::noteFor(const SourceFile& file) const {
    QStringList note{QStringLiteral("File: %1").arg(file.path)};
    if (file.parse.failure)
        note << QStringLiteral("line %1: %2 (the file was not imported)")
                    .arg(file.parse.failure->line)
                    .arg(file.parse.failure->reason);
    for (const LineIssue& issue : file.parse.skipped)
        note << QStringLiteral("line %1: %2 (line skipped)").arg(issue.line).arg(issue.reason);
    return note;
}

void ImportRun::fail(const QString& path, const QStringList& note) {
    QString error;
    if (!moveToFailedFolder(path, note, &error)) {
        reportFileError(error);
        fileHandlingFailed_ = true;
    }
}

void ImportRun::disposeFiles(bool stored) {
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const SourceFile& file = files_[i];
        if (!stored) {
            // When a step failed, only the file whose index it recorded is moved to the failed
            // folder with a note; every other read file stays for the next run.
            if (static_cast<int>(i) == failure_.file) {
                QStringList note = noteFor(file);
                note << QStringLiteral("line %1: %2 (nothing of this step was stored)")
                            .arg(failure_.line)
                            .arg(failure_.reason);
                fail(file.path, note);
            }
            continue; // read but not stored: stays for the next run
        }
        // A stored file with skipped lines is still moved to the failed folder so its note names
        // those lines; only files with no skipped lines are deleted.
        if (!file.parse.skipped.empty()) {
            fail(file.path, noteFor(file));
            continue;
        }
        QString error;
        if (!removeFile(file.path, &error)) {
            reportFileError(error);
            fileHandlingFailed_ = true;
        }
    }
}

} // namespace

bool Importer::Import() {
    return Import(import::importSettingsFrom(context_.settings));
}

bool Importer::Import(const import::ImportSettings& settings) {
    // Posts straight to the importer's sink, outside any step's holding, so start, backup and
    // finish codes are never dropped.
    const auto notify = [this](std::uint16_t code) {
        sink_.post(platform::importNotification(code));
    };
    notify(import::kImportStarted);
    if (settings.enableBackup) {
        notify(import::kBackupStarted);
        // With backup enabled, a missing callback counts as a failed backup: nothing is read, and
        // the run ends with the backup-failed and finished codes.
        if (!backupCopy_ || !backupCopy_()) {
            notify(import::kBackupFailed);
            notify(import::kImportFinished);
            return false;
        }
    }
    bool success = false;
    if (settings.validFormat()) {
        success = ImportRun(context_, sink_, settings).run();
        // For the ATICA formats the branch files are applied even when the main run failed, and
        // either one succeeding makes the whole import succeed.
        if (settings.format() == import::ImportFormat::Atica ||
            settings.format() == import::ImportFormat::AticaNew) {
            const bool branches = import::BranchImport(context_).run(settings.exchangeDirectory);
            success = success || branches;
        }
    }
    // An invalid format number skips reading and arrives here with success false, so the
    // file-error code precedes the finished code.
    if (!success)
        notify(import::kImportFileError);
    notify(import::kImportFinished);
    return success;
}

} // namespace zendra::catalogue
