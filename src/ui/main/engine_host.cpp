// Assembly of the desktop application's engine; see engine_host.h.
#include "ui/main/engine_host.h"

#include "catalogue/import/import_job.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/tdm1.h"
#include "channels/job_factory.h"
#include "core/engine_request_server.h"
#include "core/mail_notice.h"
#include "scalelink/catalogue_record_source.h"
#include "supervision/echo_test.h"
#include "supervision/mail_client.h"

#include <QMetaObject>
#include <QThread>

namespace zendra::ui {

EngineHost::EngineHost(catalogue::TDM1& dm, platform::NotificationSink& sink,
                       EngineHostOptions options)
    : dm_(dm), mail_(std::make_unique<supervision::MailClients>(sink)),
      echo_(options.echo ? std::move(options.echo)
                         : std::make_unique<supervision::IcmpEchoTest>()) {
    auto settingsCopy = [this] { return settings_.settings(); };
    records_ = std::make_unique<scalelink::CatalogueRecordServices>(settingsCopy, dm.texts(),
                                                                    dm.errors(), clock_);
    channels::ChannelEnvironment environment =
        channels::dataModuleEnvironment(dm, records_.get(), *echo_, options.selectedDevice);
    environment.settings = settingsCopy;
    if (options.scaleTimeouts)
        environment.scaleTimeouts = *options.scaleTimeouts;
    jobs_ = std::make_unique<channels::ChannelJobFactory>(environment);

    core::EngineHooks hooks;
    // Jobs read the catalogue through connections of their own; the window's
    // views re-read on their own refresh, so only the settings are read again.
    hooks.refreshData = [] { return true; };
    hooks.rereadPluSettings = [this] { settings_.reread(); };
    hooks.runImport = [this, &dm](platform::NotificationSink& importSink) {
        return catalogue::runImportJob(dm, settings_.settings(), importSink);
    };
    hooks.rebuildTree = options.rebuildTree;
    hooks.selectedDeviceType =
        options.selectedDeviceType
            ? options.selectedDeviceType
            : std::function<std::optional<int>()>([] { return std::optional<int>(); });
    // The jobs of one request share one database session, opened by the first.
    hooks.requestScope = [database = environment.database] {
        return std::make_shared<catalogue::ConnectionSharing>(database);
    };
    engine_ = std::make_unique<core::TEngine>(*jobs_, sink, settings_, hooks, clock_,
                                              core::EngineOptions{options.startTimers});
    // Other processes of this user (zendra-cli signal, upload, ...) reach this
    // engine through the request socket. When another engine of the user holds
    // it, the window still works on its own.
    QString error;
    requests_ = core::listenForEngineRequests(*engine_, &error);
    if (!requests_)
        qWarning("zendra: requests of other processes are not served here: %s", qPrintable(error));
    engine_->start();
}

EngineHost::~EngineHost() {
    shutDown();
}

void EngineHost::mailNotice(const QString& text, bool success) {
    core::MailNotice(text, success, settings_.mail(), *mail_);
}

void EngineHost::shutDown() {
    if (!engine_)
        return;
    requests_.reset(); // no request reaches an engine that is ending
    engine_.reset();   // terminate request, then waits for the running job to end
}

} // namespace zendra::ui
