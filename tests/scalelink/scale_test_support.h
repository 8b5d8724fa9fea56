// Helpers shared by the scale link tests: a notification recorder, echo test
// doubles and record texts small enough to read in a test.
#pragma once

#include "platform/notifications.h"
#include "supervision/echo_test.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace zendra::test {

class RecordingSink : public platform::NotificationSink {
public:
    void post(const platform::Notification& n) override {
        std::lock_guard lock(mutex_);
        all_.push_back(n);
    }
    std::vector<platform::Notification> all() const {
        std::lock_guard lock(mutex_);
        return all_;
    }
    // (status, device) of every UM_STATUS, in order.
    std::vector<std::pair<int, int>> statuses() const {
        std::vector<std::pair<int, int>> result;
        for (const auto& n : all())
            if (n.message == platform::UM_STATUS)
                result.emplace_back(platform::statusCodeOf(n), int(n.lParam));
        return result;
    }
    std::vector<int> statusCodes() const {
        std::vector<int> result;
        for (const auto& [code, device] : statuses())
            result.push_back(code);
        return result;
    }
    // Status codes posted for one device.
    std::vector<int> statusesOf(int device) const {
        std::vector<int> result;
        for (const auto& [code, number] : statuses())
            if (number == device)
                result.push_back(code);
        return result;
    }
    std::vector<std::uint32_t> paramsOf(std::uint32_t message) const {
        std::vector<std::uint32_t> result;
        for (const auto& n : all())
            if (n.message == message)
                result.push_back(n.wParam);
        return result;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        all_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<platform::Notification> all_;
};

// Answers for the listed addresses only and counts the checks; sends nothing.
class ScriptedEchoTest : public supervision::EchoTest {
public:
    explicit ScriptedEchoTest(QSet<QString> answering = {}) : answering_(std::move(answering)) {}
    bool answers(const QString& ip) override {
        ++checks;
        return answerAll || answering_.contains(ip);
    }
    bool answerAll = false;
    std::atomic<int> checks{0};

private:
    QSet<QString> answering_;
};

inline ScriptedEchoTest& everyoneAnswers() {
    static thread_local ScriptedEchoTest echo;
    echo.answerAll = true;
    return echo;
}

// A keyed record text of `length` bytes: key, length, then `fill` bytes.
inline QByteArray keyedRecord(int key, int length, char fill = 'A') {
    QByteArray text = QByteArray::number(key).rightJustified(8, '0');
    text += QByteArray::number(length, 16).rightJustified(4, '0');
    while (text.size() < length * 2)
        text += fill;
    return text;
}

} // namespace zendra::test
