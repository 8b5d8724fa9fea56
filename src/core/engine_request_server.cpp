// Request names from the socket into engine requests.
#include "core/engine_request_server.h"

#include "core/engine.h"

namespace zendra::core {

std::unique_ptr<platform::RequestServer> listenForEngineRequests(TEngine& engine, QString* error,
                                                                 const QString& directory) {
    auto handler = [&engine](const QString& name) {
        // The stop word is no request, so it goes straight to the running job and is answered
        // Taken even when no job runs.
        if (name.toStdString() == kStopJobRequestName) {
            engine.requestStopCurrentJob();
            return platform::RequestAnswer::Taken;
        }
        const std::optional<EngineRequest> request = engineRequestFromName(name.toStdString());
        if (!request)
            return platform::RequestAnswer::Unknown;
        // Dropped tells the sender that a job runs or that a request before this one in wait order
        // is pending.
        return engine.raise(*request) ? platform::RequestAnswer::Taken
                                      : platform::RequestAnswer::Dropped;
    };
    return platform::RequestServer::listen(handler, error, directory);
}

} // namespace zendra::core
