// The transactional report's staging, matching and grouping; see trans_report.h.
//
// The session match is done here rather than by a join in SQL: neither engine
// has an index to serve "sale time between login and logout of a session of the
// same device", and a join over a million sales and ten thousand sessions
// compares every pair. A sweep over each device's sales in time order with the
// open sessions in a heap gives the same pairs in one pass.
#include "catalogue/reports/trans_report.h"

#include "catalogue/reports/stored_time.h"
#include "catalogue/sqlite_handle.h"

#include <QHash>
#include <QSqlDriver>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include <sqlite3.h>

namespace zendra::catalogue::reports {
namespace {

using platform::Fixed4;

struct Sale {
    int scale;
    qint64 plu;
    qint64 quantity;
    Fixed4 weight;
    Fixed4 price;
    qint64 time;
};

struct Session {
    int scale;
    int clerk;
    qint64 login;
    qint64 logout;
};

struct Lookups {
    QHash<qint64, QString> pluNames;
    QHash<int, QString> operatorNames;
    QHash<int, QString> scaleNames;
};

void stage(const Connection& connection, const TransOptions& options, const TransWindow& window,
           const QString& sessionId, const QDateTime& now) {
    const QSqlDatabase db = connection.db();
    const Dialect& d = connection.dialect();
    const QString tag = d.typedPlaceholder(FieldType::Text, 64);
    const QString stamp = d.typedPlaceholder(FieldType::DateTime);

    QString sessions =
        QStringLiteral("insert into tmpClerkLog (tmpid, ScaleID, ClerkID, LogINDateTime, "
                       "LogOUTDateTime, LastClerk, CreateDateTime) "
                       "select %1, c.ScaleID, c.ClerkID, c.LogINDateTime, c.LogOUTDateTime, "
                       "c.LastClerk, %2 from ClerkLog c where "
                       "((c.LogOUTDateTime >= ? and c.LogOUTDateTime <= ?) or "
                       "(c.LogOUTDateTime >= ? and (c.LogINDateTime <= ? and "
                       "c.LogINDateTime >= ?)))")
            .arg(tag, stamp);
    QVariantList params{sessionId,  now,        window.sessionsFrom, window.end,
                        window.end, window.end, window.sessionsFrom};
    if (options.operatorId && !options.di90) {
        sessions += QStringLiteral(" and (c.ClerkID = ?)");
        params << *options.operatorId;
    }
    if (options.device) {
        sessions += QStringLiteral(" and (c.ScaleID = ?)");
        params << *options.device;
    }
    runSql(db, sessions, params);
}

void clearStaging(const Connection& connection) {
    runSql(connection.db(), QStringLiteral("delete from tmpPLUTotal"));
    runSql(connection.db(), QStringLiteral("delete from tmpClerkLog"));
}

Lookups readLookups(const Connection& connection) {
    Lookups lookups;
    const QSqlDatabase db = connection.db();
    QSqlQuery plus = runSql(db, QStringLiteral("select PLUNUMBER, COMMODITY1 from TPLU"));
    while (plus.next())
        lookups.pluNames.insert(plus.value(0).toLongLong(), plus.value(1).toString());
    QSqlQuery opers = runSql(db, QStringLiteral("select ID, Name from ScaleOpers"));
    while (opers.next())
        lookups.operatorNames.insert(opers.value(0).toInt(), opers.value(1).toString());
    QSqlQuery setup = runSql(db, QStringLiteral("select NUM, Name from SETUP"));
    while (setup.next())
        lookups.scaleNames.insert(setup.value(0).toInt(), setup.value(1).toString());
    return lookups;
}

// The sales by device, then time, keeping the read order of equal times (a
// stable sort). Each device's sales are gathered as they are read; they come
// from the table mostly in time order already, so a device's run is usually
// sorted as it stands and is not sorted again.
class SalesByDevice {
public:
    void add(const Sale& sale) {
        if (!last_ || lastScale_ != sale.scale) {
            last_ = &byDevice_[sale.scale];
            lastScale_ = sale.scale;
        }
        last_->push_back(sale);
        ++count_;
    }
    std::vector<Sale> ordered() {
        const auto earlier = [](const Sale& a, const Sale& b) { return a.time < b.time; };
        std::vector<Sale> sales;
        sales.reserve(count_);
        for (auto& [scale, run] : byDevice_) {
            if (!std::is_sorted(run.begin(), run.end(), earlier))
                std::stable_sort(run.begin(), run.end(), earlier);
            sales.insert(sales.end(), run.begin(), run.end());
            run = {};
        }
        return sales;
    }

private:
    std::map<int, std::vector<Sale>> byDevice_;
    std::vector<Sale>* last_ = nullptr;
    int lastScale_ = 0;
    std::size_t count_ = 0;
};

// Sales of the window whose PLU is in the catalogue, by device and time (stable,
// so sales of the same time keep their stored order). They are read straight
// from the sales table with the window's bounds: copying a million rows into the
// session table and out again cost more than the rest of the report.
std::vector<Sale> readSales(const Connection& connection, const TransOptions& options,
                            const TransWindow& window, const Lookups& lookups) {
    const auto salesSql = [&](const QString& time, const QString& compared) {
        QString sql = QStringLiteral("select ScaleID, TRANS_PLU, TRANS_QTY, TRANS_WT, TRANS_TP, %1 "
                                     "from PLUTotal where %2 >= ? and %2 <= ?")
                          .arg(time, compared);
        if (options.device)
            sql += QStringLiteral(" and (ScaleID = ?)");
        return sql;
    };
    const QString epochOf = connection.dialect().epochMilliseconds(QStringLiteral("%1"));
    SalesByDevice sales;
    const auto keep = [&](int scale, qint64 plu, qint64 quantity, double weight, double price,
                          qint64 time) {
        if (lookups.pluNames.contains(plu))
            sales.add({scale, plu, quantity, Fixed4::fromDouble(weight), Fixed4::fromDouble(price),
                       time});
    };
    if (sqlite3* handle = sqliteHandle(connection.db())) {
        // SQLite's own statement interface: a million rows without a QVariant
        // per value. Dates are bound in the text form QtSql stores them in, and
        // read back as that text: parsing it here costs a fraction of the
        // engine's date functions; any other form goes through them.
        // "+LogDateTime" has no affinity: the column's numeric one had the engine
        // try each stored text and the bounds as numbers on every comparison. The
        // texts compare the same either way (none of them reads as a number).
        SqliteStatement statement(
            handle, salesSql(QStringLiteral("LogDateTime"), QStringLiteral("+LogDateTime")));
        sqlite3_stmt* raw = statement.raw();
        std::optional<SqliteStatement> convert;
        const auto timeOf = [&](int column) -> qint64 {
            if (sqlite3_column_type(raw, column) == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
                if (const auto ms = storedTimeMilliseconds(
                        std::string_view(text, std::size_t(sqlite3_column_bytes(raw, column)))))
                    return *ms;
            }
            if (!convert)
                convert.emplace(handle,
                                QStringLiteral("select ") + epochOf.arg(QStringLiteral("?")));
            convert->reset();
            sqlite3_bind_value(convert->raw(), 1, sqlite3_column_value(raw, column));
            if (!convert->next())
                throw DatabaseError(QStringLiteral("no time for a stored sale"));
            return sqlite3_column_int64(convert->raw(), 0);
        };
        statement.bind(1, window.start.toString(Qt::ISODateWithMs).toUtf8());
        statement.bind(2, window.end.toString(Qt::ISODateWithMs).toUtf8());
        if (options.device)
            statement.bind(3, std::int64_t(*options.device));
        while (statement.next())
            keep(sqlite3_column_int(raw, 0), sqlite3_column_int64(raw, 1),
                 sqlite3_column_int64(raw, 2), sqlite3_column_double(raw, 3),
                 sqlite3_column_double(raw, 4), timeOf(5));
    } else {
        QVariantList params{window.start, window.end};
        if (options.device)
            params << *options.device;
        QSqlQuery query = runSql(
            connection.db(),
            salesSql(epochOf.arg(QStringLiteral("LogDateTime")), QStringLiteral("LogDateTime")),
            params);
        while (query.next())
            keep(query.value(0).toInt(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                 query.value(3).toDouble(), query.value(4).toDouble(), query.value(5).toLongLong());
    }
    return sales.ordered();
}

std::vector<Session> readSessions(const Connection& connection, const QString& sessionId) {
    const Dialect& d = connection.dialect();
    QSqlQuery query =
        runSql(connection.db(),
               QStringLiteral("select ScaleID, ClerkID, %1, %2 from tmpClerkLog where tmpid = ?")
                   .arg(d.epochMilliseconds(QStringLiteral("LogINDateTime")),
                        d.epochMilliseconds(QStringLiteral("LogOUTDateTime"))),
               {sessionId});
    std::vector<Session> sessions;
    while (query.next()) {
        if (query.value(2).isNull() || query.value(3).isNull())
            continue; // a session without both times contains no sale
        sessions.push_back({query.value(0).toInt(), query.value(1).toInt(),
                            query.value(2).toLongLong(), query.value(3).toLongLong()});
    }
    // Sessions begun at the same time are taken in a fixed order.
    std::sort(sessions.begin(), sessions.end(), [](const Session& a, const Session& b) {
        return std::tie(a.scale, a.login, a.logout, a.clerk) <
               std::tie(b.scale, b.login, b.logout, b.clerk);
    });
    return sessions;
}

// Calls match(sale, session) for the session of the sale's device that
// contains the sale's time (login <= time <= logout) and began last, both
// sorted by device and the sessions by login. A sale inside two overlapping
// sessions (one left open) counts once, for the operator who logged in last.
template <typename Match>
void matchSessions(const std::vector<Sale>& sales, const std::vector<Session>& sessions,
                   Match&& match) {
    // A min-heap on logout of the sessions begun by the sale's time.
    using Open = std::pair<qint64, std::size_t>; // logout, session index
    const std::greater<Open> later;
    std::vector<Open> open;
    std::size_t next = 0;
    std::optional<int> currentScale;
    for (const Sale& sale : sales) {
        if (sale.scale != currentScale) {
            currentScale = sale.scale;
            open.clear();
            while (next < sessions.size() && sessions[next].scale < sale.scale)
                ++next;
        }
        while (next < sessions.size() && sessions[next].scale == sale.scale &&
               sessions[next].login <= sale.time) {
            open.push_back({sessions[next].logout, next});
            std::push_heap(open.begin(), open.end(), later);
            ++next;
        }
        while (!open.empty() && open.front().first < sale.time) {
            std::pop_heap(open.begin(), open.end(), later);
            open.pop_back();
        }
        if (open.empty())
            continue;
        const auto latest =
            std::max_element(open.begin(), open.end(),
                             [](const Open& a, const Open& b) { return a.second < b.second; });
        match(sale, sessions[latest->second]);
    }
}

TransLine lineOf(const Sale& sale, int clerk, const QString& operatorName, const Lookups& lookups) {
    TransLine line;
    line.scale = sale.scale;
    line.scaleName = lookups.scaleNames.value(sale.scale);
    line.clerk = clerk;
    line.operatorName = operatorName;
    line.plu = sale.plu;
    line.pluName = lookups.pluNames.value(sale.plu);
    line.quantity = sale.quantity;
    line.weight = sale.weight;
    line.price = sale.price;
    line.timeMs = sale.time;
    return line;
}

std::vector<TransLine> groupLines(const TransOptions& options, const std::vector<Sale>& sales,
                                  const std::vector<Session>& sessions, const Lookups& lookups) {
    const QString dash = QStringLiteral("-");
    std::vector<TransLine> lines;
    if (options.grouping == TransGrouping::None) {
        const auto add = [&](const Sale& sale, const Session* session) {
            lines.push_back(session ? lineOf(sale, session->clerk,
                                             lookups.operatorNames.value(session->clerk), lookups)
                                    : lineOf(sale, 0, dash, lookups));
        };
        if (options.di90)
            for (const Sale& sale : sales)
                add(sale, nullptr);
        else
            matchSessions(sales, sessions,
                          [&](const Sale& sale, const Session& session) { add(sale, &session); });
        std::stable_sort(lines.begin(), lines.end(), [](const TransLine& a, const TransLine& b) {
            return a.timeMs < b.timeMs;
        });
        return lines;
    }

    // Key order is the report's order: device, operator, PLU (by operators:
    // operator, device, PLU).
    const bool byOperator = options.grouping == TransGrouping::Operators && !options.di90;
    std::map<std::tuple<qint64, qint64, qint64>, TransLine> groups;
    const auto add = [&](const Sale& sale, int clerk, const QString& operatorName) {
        const auto key = byOperator ? std::make_tuple(qint64(clerk), qint64(sale.scale), sale.plu)
                                    : std::make_tuple(qint64(sale.scale), qint64(clerk), sale.plu);
        auto [it, fresh] = groups.try_emplace(key);
        TransLine& line = it->second;
        if (fresh) {
            line = lineOf(sale, clerk, operatorName, lookups);
            return;
        }
        line.quantity += sale.quantity;
        line.weight = line.weight + sale.weight;
        line.price = line.price + sale.price;
    };
    if (options.di90)
        for (const Sale& sale : sales)
            add(sale, 0, dash);
    else
        matchSessions(sales, sessions, [&](const Sale& sale, const Session& session) {
            add(sale, session.clerk, lookups.operatorNames.value(session.clerk));
        });
    lines.reserve(groups.size());
    for (auto& entry : groups)
        lines.push_back(std::move(entry.second));
    return lines;
}

} // namespace

TransWindow transWindow(const TransOptions& options) {
    // The day runs to 0.01 day (14 min 24 s) before the next midnight; both ends
    // move by the shift start.
    const qint64 shiftMs =
        options.shiftStart.isValid() ? options.shiftStart.msecsSinceStartOfDay() : 0;
    TransWindow window;
    window.start = QDateTime(options.from, QTime(0, 0)).addMSecs(shiftMs);
    window.end = QDateTime(options.to.addDays(1), QTime(0, 0)).addSecs(-864).addMSecs(shiftMs);
    window.sessionsFrom = window.start.addDays(-3);
    return window;
}

std::optional<TransData> runTransReport(const Connection& connection, const TransOptions& options,
                                        const QString& sessionId, const QDateTime& now,
                                        TransFailure* failure) {
    TransData data;
    data.options = options;
    data.window = transWindow(options);
    bool staged = false;
    try {
        Transaction transaction(connection);
        try {
            clearStaging(connection);
            stage(connection, options, data.window, sessionId, now);
        } catch (const DatabaseError& e) {
            if (failure)
                *failure = {true, e.message()};
            throw;
        }
        staged = true;
        const Lookups lookups = readLookups(connection);
        const std::vector<Sale> sales = readSales(connection, options, data.window, lookups);
        const std::vector<Session> sessions =
            options.di90 ? std::vector<Session>{} : readSessions(connection, sessionId);
        data.lines = groupLines(options, sales, sessions, lookups);
        clearStaging(connection);
        transaction.commit();
        return data;
    } catch (const DatabaseError& e) {
        if (failure && staged)
            *failure = {false, e.message()};
        else if (failure && failure->message.isEmpty())
            *failure = {true, e.message()};
    }
    // The staged rows went with the rollback; rows left by others go as well.
    try {
        clearStaging(connection);
    } catch (const DatabaseError&) {
    }
    return std::nullopt;
}

QString transSaleTime(qint64 timeMs) {
    return QDateTime::fromMSecsSinceEpoch(timeMs, QTimeZone::utc())
        .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace zendra::catalogue::reports
