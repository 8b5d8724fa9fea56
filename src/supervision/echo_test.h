// The yes/no reachability check that device jobs and the monitor run before they
// talk to a device. Behind an interface so that tests can make a device answer or
// stay silent without sending anything over the network.
#pragma once

#include <QString>
#include <chrono>

namespace zendra::supervision {

class EchoTest {
public:
    virtual ~EchoTest() = default;
    // True when the device at `ip` answered. May be called from several threads.
    virtual bool answers(const QString& ip) = 0;
};

// The production check: one ICMP echo of 32 zero bytes, answered within the
// time-out, by a reply whose address written in dotted decimal is exactly `ip`.
class IcmpEchoTest : public EchoTest {
public:
    explicit IcmpEchoTest(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
        : timeout_(timeout) {}
    bool answers(const QString& ip) override;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace zendra::supervision
