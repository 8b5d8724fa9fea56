// Echo test thread and the ICMP-based check (see ping_process.h, echo_test.h).
#include "supervision/ping_process.h"

#include "platform/icmp_echo.h"

namespace zendra::supervision {

// Runs one echo test on a thread that TPINGProcess starts in its constructor. The thread calls
// EchoTest::answers, stores 1 or 0 in result_ and posts kMonitorAnswered or kMonitorNotAnswered
// with the tag to the sink. waitFor() joins the thread before reading result_, so the value is
// read only after the thread has written it. The destructor also joins when nobody waited.
// deviceAnswers() is the blocking form, with tag 0.
bool IcmpEchoTest::answers(const QString& ip) {
    const platform::IcmpEchoResult result = platform::sendIcmpEcho(ip, timeout_, 32);
    // Exact text comparison: an address typed with leading zeros never answers.
    return result.from && *result.from == ip;
}

TPINGProcess::TPINGProcess(EchoTest& echo, const QString& ip, std::uint32_t tag,
                           platform::NotificationSink& sink)
    : thread_([this, &echo, ip, tag, &sink] {
          bool answered = false;
          try {
              answered = echo.answers(ip);
          } catch (...) {
              // An exception from the test counts as not answered, so the thread still sets
              // result_ and posts a notification.
              answered = false;
          }
          result_ = answered ? 1 : 0;
          sink.post(platform::monitorNotification(tag, answered ? kMonitorAnswered
                                                                : kMonitorNotAnswered));
      }) {}

TPINGProcess::~TPINGProcess() {
    if (thread_.joinable())
        thread_.join();
}

int TPINGProcess::waitFor() {
    if (thread_.joinable())
        thread_.join();
    return result_;
}

bool deviceAnswers(EchoTest& echo, const QString& ip, platform::NotificationSink& sink) {
    TPINGProcess check(echo, ip, 0, sink);
    // The thread's own notification is still posted, tagged 0; only the returned bool reaches the
    // caller.
    return check.waitFor() != 0;
}

} // namespace zendra::supervision
