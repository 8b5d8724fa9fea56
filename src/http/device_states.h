// The live state of each device as the server's own echo monitor last saw it
// (answering, not answering, busy), kept for the device list, the metrics and
// the event stream; and the records of each device's last job. A device the monitor has not reached
// yet is "unknown".
//
// Threads: the server's thread (the monitor's reports arrive there queued).
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace zendra::http {

class DeviceStates final : public QObject {
    Q_OBJECT
public:
    static QString unknown() { return QStringLiteral("unknown"); }

    // Records a report; emits stateChanged when the device's state differs.
    void set(int device, const QString& state);
    QString state(int device) const { return states_.value(device, unknown()); }
    int count(const QString& state) const;
    const QHash<int, QString>& all() const { return states_; }

    // Records sent and skipped as unchanged in the device's last job of this run.
    struct Records {
        qint64 sent = 0;
        qint64 skipped = 0;
    };
    void setRecords(int device, Records records) { records_.insert(device, records); }
    std::optional<Records> records(int device) const {
        const auto found = records_.constFind(device);
        return found == records_.cend() ? std::nullopt : std::optional<Records>(*found);
    }

Q_SIGNALS:
    void stateChanged(int device, const QString& state);

private:
    QHash<int, QString> states_;
    QHash<int, Records> records_;
};

} // namespace zendra::http
