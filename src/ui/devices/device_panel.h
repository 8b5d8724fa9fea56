// TFDevicePanel: one row of the monitoring window: the device's number, name,
// IP text and a state picture (not yet known, answering, not answering, busy).
//
// Threads: GUI thread only.
#pragma once

#include <QFrame>
#include <cstdint>

class QLabel;

namespace zendra::ui {

class TFDevicePanel : public QFrame {
    Q_OBJECT
public:
    enum class State { Unknown, Answering, NotAnswering, Busy };
    static constexpr int kHeight = 25;
    // Left edges of the columns, shared with the window's headings.
    static constexpr int kNumberX = 4;
    static constexpr int kNameX = 60;
    static constexpr int kIpX = 254;
    static constexpr int kStateX = 366;

    TFDevicePanel(int device, const QString& name, const QString& ip, QWidget* parent = nullptr);

    // A monitor notification: reacts only to its own device and to the states
    // 15 (answering), 16 (not answering) and 17 (busy).
    void notify(std::uint32_t device, std::uint32_t state);

    int device() const { return device_; }
    State state() const { return state_; }

private:
    void setState(State state);

    int device_;
    State state_ = State::Unknown;
    QLabel* picture_ = nullptr;
};

} // namespace zendra::ui
