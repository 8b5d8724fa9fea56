// The monitor's catalogue reads; see monitor_device_source.h.
#include "catalogue/monitor_device_source.h"

#include "catalogue/dialect.h"

#include <QSqlQuery>
#include <stdexcept>

namespace zendra::catalogue {

// The connect error text is dropped; a null connection_ is the only trace, and devices() turns it
// into nullopt.
CatalogueMonitorSource::CatalogueMonitorSource(const Database& database) {
    QString error;
    connection_ = database.connect(&error);
}

// nullopt means the list could not be read; an empty SETUP table still gives an empty list, which
// is not the same thing.
std::optional<QList<supervision::MonitoredDevice>> CatalogueMonitorSource::devices() {
    if (!connection_)
        return std::nullopt;
    try {
        QSqlQuery query = runSql(connection_->db(),
                                 QStringLiteral("select NUM, Name, IP from SETUP order by NUM"));
        QList<supervision::MonitoredDevice> list;
        // Values are taken by position in the select's order NUM, Name, IP, ascending by NUM.
        while (query.next())
            list.append(
                {query.value(0).toInt(), query.value(1).toString(), query.value(2).toString()});
        return list;
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

// A device without a row reads as not busy. Database errors are rethrown as std::runtime_error
// carrying the message, so the monitor sees them as plain exceptions.
bool CatalogueMonitorSource::isBusy(int device) {
    try {
        QSqlQuery query = runSql(
            connection_->db(), QStringLiteral("select UPLDBusy from SETUP where NUM=?"), {device});
        return query.next() && query.value(0).toBool();
    } catch (const DatabaseError& error) {
        throw std::runtime_error(error.message().toStdString());
    }
}

supervision::MonitorDeviceSourceFactory monitorSourceFactory(const Database& database) {
    // The lambda holds the database by reference; each call builds a new source that opens its own
    // connection.
    return [&database]() -> std::unique_ptr<supervision::MonitorDeviceSource> {
        return std::make_unique<CatalogueMonitorSource>(database);
    };
}

} // namespace zendra::catalogue
