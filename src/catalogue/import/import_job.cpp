// The engine's import job on its own connection.
#include "catalogue/import/import_job.h"

#include "catalogue/backup.h"
#include "catalogue/import/importer.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/tdm1.h"

namespace zendra::catalogue {

bool runImportJob(TDM1& dm, const Settings& settings, platform::NotificationSink& sink) {
    QString error;
    std::unique_ptr<Connection> connection = dm.database().connect(&error);
    if (!connection) {
        dm.errors().report({QStringLiteral("Import"), error});
        return false;
    }
    const OperationContext context{*connection, settings, dm.errors(), dm.texts()};
    // The backup runs here, on the job's connection: waiting for the data
    // module's thread would hang a shutdown that waits for this job.
    const QString backupDirectory = dm.backupDirectory();
    Importer importer(context, sink, [&] {
        BackupCopy backup(*connection, backupDirectory, dm.texts(), dm.errors());
        return backup.copy();
    });
    return importer.Import();
}

} // namespace zendra::catalogue
