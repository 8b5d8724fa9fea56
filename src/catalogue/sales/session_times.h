// Time rules of operator sessions on the scales: the open-session mark and the
// closing times written when a session ends. Pure functions, any thread.
#pragma once

#include <QDateTime>

namespace zendra::catalogue {

// End time of a session that has not ended: 31 December 9999, 12:00:00, whatever
// the locale's date order.
QDateTime openSessionMark();
bool isOpenSessionMark(const QDateTime& value);

// A session closed by the next log-in at T ends at the last second of the minute
// before T's minute (10:15:00 gives 10:14:59; 00:00 goes back into the previous
// day). Milliseconds are kept.
QDateTime closingTimeBefore(const QDateTime& loginTime);

// A log-out in the very minute of the log-in keeps a length: the minute's second 59.
QDateTime lastSecondOfMinute(const QDateTime& time);

} // namespace zendra::catalogue
