// Retry of transactions that lost a race; see transient_retry.h.
#include "catalogue/transient_retry.h"

#include <QRandomGenerator>
#include <QSqlDriver>
#include <QVariant>

namespace zendra::catalogue {
namespace {
// Property name under which the SQLSTATE is kept on each connection's driver object.
constexpr char kFailedStateProperty[] = "zendraFailedSqlState";
}

// For attempt 1 the base is firstPause, 20 ms by default. bounded(n) gives 0..n-1, so the jitter
// is 0..10 ms and the pause 20..30 ms; attempt 2 gives 60 ms plus 0..30 ms.
std::chrono::milliseconds RetryPolicy::pauseBefore(int attempt) const {
    std::int64_t pause = firstPause.count();
    for (int i = 1; i < attempt; ++i)
        pause *= 3;
    const auto jitter = std::int64_t(QRandomGenerator::global()->bounded(quint32(pause / 2 + 1)));
    return std::chrono::milliseconds(pause + jitter);
}

bool RetryPolicy::retries(const QString& sqlState) const {
    // 23505 counts only when duplicateKeys is on.
    return isTransientState(sqlState) || (duplicateKeys && sqlState == QLatin1String("23505"));
}

bool isTransientState(const QString& sqlState) {
    return sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01");
}

void noteFailedStatement(const QSqlDatabase& db, const QSqlError& error) {
    // When there is no driver, nothing is remembered.
    if (QSqlDriver* driver = db.driver())
        driver->setProperty(kFailedStateProperty, error.nativeErrorCode());
}

void noteFailedStatement(const QSqlQuery& query) {
    // The query hands out its connection's driver as const only; it is the
    // same object that db.driver() gives.
    if (auto* driver = const_cast<QSqlDriver*>(query.driver()))
        driver->setProperty(kFailedStateProperty, query.lastError().nativeErrorCode());
}

void clearFailedStatement(const QSqlDatabase& db) {
    if (QSqlDriver* driver = db.driver())
        driver->setProperty(kFailedStateProperty, QVariant());
}

QString lastFailedState(const QSqlDatabase& db) {
    const QSqlDriver* driver = db.driver();
    // Empty when there is no driver, and after clearFailedStatement, since an empty QVariant
    // converts to an empty string.
    return driver ? driver->property(kFailedStateProperty).toString() : QString();
}

} // namespace zendra::catalogue
