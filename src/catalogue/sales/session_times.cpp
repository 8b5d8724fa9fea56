// Operator session time rules; see session_times.h.
#include "catalogue/sales/session_times.h"

namespace zendra::catalogue {

QDateTime openSessionMark() {
    return QDateTime(QDate(9999, 12, 31), QTime(12, 0, 0));
}

// False for an invalid value; a time of 12:00:00 that carries milliseconds does not match the mark
// either.
bool isOpenSessionMark(const QDateTime& value) {
    return value.isValid() && value.date() == QDate(9999, 12, 31) &&
           value.time() == QTime(12, 0, 0);
}

// 10:15:30.250 goes back a minute to 10:14:30.250, then to second 59, giving 10:14:59.250.
QDateTime closingTimeBefore(const QDateTime& loginTime) {
    return lastSecondOfMinute(loginTime.addSecs(-60));
}

QDateTime lastSecondOfMinute(const QDateTime& time) {
    const QTime t = time.time();
    return QDateTime(time.date(), QTime(t.hour(), t.minute(), 59, t.msec()));
}

} // namespace zendra::catalogue
