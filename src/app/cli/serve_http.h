// The HTTP API of `zendra-cli serve`: where it listens (--http, else the setting
// ServerOptions/HttpListen; empty = off), TLS or the explicit --http-plain for a
// non-loopback address, the request log on standard output, and the echo
// monitor whose device states the API shows, and the event stream fed by the
// engine's notifications.
//
// Threads: the main thread, which runs the event loop of serve.
#pragma once

#include "app/cli/catalogue_cli.h"
#include "app/cli/engine_runtime.h"
#include "http/api_service.h"
#include "http/device_states.h"
#include "http/device_watch.h"
#include "http/event_hub.h"
#include "http/job_events.h"
#include "http/metrics.h"
#include "http/web_auth.h"

#include <memory>

namespace zendra::cli {

struct HttpServeOptions {
    std::optional<QString> listen; // --http ADDRESS:PORT
    bool plain = false;            // --http-plain
};

// Takes --http and --http-plain out of args; false and *error on a bad use.
bool takeHttpOptions(QStringList& args, HttpServeOptions* options, QString* error);

class HttpApiRun {
public:
    // Feeds the metrics from the runtime's notifications from here on.
    HttpApiRun(CatalogueCommand& command, EngineRuntime& runtime);
    ~HttpApiRun();
    // Starts the API when an address is set; false and *error when it cannot.
    bool start(const HttpServeOptions& options, QString* error);
    http::ApiMetrics& metrics() { return metrics_; }

private:
    CatalogueCommand& command_;
    http::ApiMetrics metrics_;
    std::unique_ptr<http::JobBoard> jobs_;
    http::DeviceStates states_;
    http::EventHub events_;
    std::unique_ptr<http::JobEvents> jobEvents_;
    std::unique_ptr<supervision::EchoTest> echo_;
    std::unique_ptr<http::DeviceWatch> watch_; // after what it reports into
    std::unique_ptr<http::WebAuth> web_;
    std::unique_ptr<http::ApiService> service_;
    EngineRuntime& runtime_;
};

} // namespace zendra::cli
