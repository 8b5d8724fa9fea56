// The engine's import job on its own connection.
#include "catalogue/import/import_job.h"

#include "catalogue/import/importer.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/tdm1.h"

#include <QMetaObject>
#include <QThread>
#include <functional>

namespace zendra::catalogue {
namespace {

// Runs `work` on the data module's thread and waits for it.
bool onDataModuleThread(TDM1& dm, const std::function<bool()>& work) {
    if (QThread::currentThread() == dm.thread())
        return work();
    bool result = false;
    QMetaObject::invokeMethod(
        &dm, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

bool runImportJob(TDM1& dm, const Settings& settings, platform::NotificationSink& sink) {
    QString error;
    std::unique_ptr<Connection> connection = dm.database().connect(&error);
    if (!connection) {
        dm.errors().report({QStringLiteral("Import"), error});
        return false;
    }
    const OperationContext context{*connection, settings, dm.errors(), dm.texts()};
    Importer importer(context, sink, [&dm] {
        return onDataModuleThread(dm, [&dm] { return dm.BackupDatabase(); });
    });
    return importer.Import();
}

} // namespace zendra::catalogue
