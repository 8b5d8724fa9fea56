// TPINGProcess: one echo test of one device on a thread of its own. It starts at
// construction, posts UM_MONITOR (tag, 15 answered / 16 not answered) to its sink
// when done, and waitFor() hands back the result. Destruction waits for the thread.
#pragma once

#include "platform/notifications.h"
#include "supervision/echo_test.h"

#include <QString>
#include <cstdint>
#include <thread>

namespace zendra::supervision {

inline constexpr std::uint32_t kMonitorAnswered = 15;
inline constexpr std::uint32_t kMonitorNotAnswered = 16;

class TPINGProcess {
public:
    // `tag` is the device number for the monitor, 0 for job threads.
    TPINGProcess(EchoTest& echo, const QString& ip, std::uint32_t tag,
                 platform::NotificationSink& sink);
    ~TPINGProcess();
    TPINGProcess(const TPINGProcess&) = delete;
    TPINGProcess& operator=(const TPINGProcess&) = delete;

    // Waits for the check; 1 when the device answered, else 0.
    int waitFor();

private:
    int result_ = 0; // declared before the thread, which writes it
    std::thread thread_;
};

// Runs one check and waits for it: what a job thread does before it connects.
bool deviceAnswers(EchoTest& echo, const QString& ip, platform::NotificationSink& sink);

} // namespace zendra::supervision
