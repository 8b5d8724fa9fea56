// The engine of the desktop application, assembled on the logged-in data module:
// the channels' job factory with the scale record services and the echo test,
// the engine settings from the settings store, the import on the engine thread,
// and the e-mail notices of the notification list.
//
// The engine also serves the requests of other processes of the same user (the
// request socket), as `zendra-cli serve` does.
//
// Threads: create and destroy on the GUI thread. Destruction raises the
// terminate request and waits for the job in progress to end; e-mail notices
// still running get a few seconds, then they are aborted.
#pragma once
#include "core/clock.h"
#include "core/engine.h"
#include "core/settings_engine_source.h"
#include "platform/request_socket.h"
#include "platform/tcp_client.h"
#include "supervision/echo_test.h"

#include <functional>
#include <memory>
#include <optional>

namespace zendra::catalogue {
class TDM1;
}
namespace zendra::supervision {
class MailClients;
} // namespace zendra::supervision
namespace zendra::scalelink {
class CatalogueRecordServices;
}
namespace zendra::channels {
class ChannelJobFactory;
}

namespace zendra::ui {

struct EngineHostOptions {
    bool startTimers = true;
    // Called on the engine thread after a good import; must hand over to the GUI.
    std::function<void()> rebuildTree;
    std::function<std::optional<int>()> selectedDevice;
    std::function<std::optional<int>()> selectedDeviceType;
    // Tests replace the ICMP echo test (devices on loopback answer anyway).
    std::unique_ptr<supervision::EchoTest> echo;
    // Tests shorten the scale link's waits.
    std::optional<platform::TcpTimeouts> scaleTimeouts;
};

class EngineHost {
public:
    EngineHost(catalogue::TDM1& dm, platform::NotificationSink& sink, EngineHostOptions options);
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    core::TEngine& engine() { return *engine_; }
    // Starts the e-mail notices of one result line (GUI thread).
    void mailNotice(const QString& text, bool success);
    // Ends the engine: terminate request, wait for the job in progress.
    void shutDown();

private:
    catalogue::TDM1& dm_;
    core::SystemClock clock_;
    core::StoreEngineSettings settings_;
    std::unique_ptr<supervision::MailClients> mail_;
    std::unique_ptr<supervision::EchoTest> echo_;
    std::unique_ptr<scalelink::CatalogueRecordServices> records_;
    std::unique_ptr<channels::ChannelJobFactory> jobs_;
    std::unique_ptr<core::TEngine> engine_;
    std::unique_ptr<platform::RequestServer> requests_; // after the engine it feeds
};

} // namespace zendra::ui
