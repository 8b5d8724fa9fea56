// Bounded retry of transactions that lost a race with another workstation on a
// shared PostgreSQL database: a serialization failure (SQLSTATE 40001) or a
// deadlock (40P01) says nothing about the data, only that the server chose this
// transaction to give way, so the whole transaction is run again after a short
// pause, a few times at most; then the error stands and is reported as before.
// Use it only around a body that begins, does and commits (or rolls back) one
// whole transaction and can run again from the start.
//
// A connection remembers the SQLSTATE of its last failed statement (on its own
// driver object, so it belongs to the connection's thread like the connection),
// which lets a caller that only sees a step's false tell a lost race from a
// refused row.
//
// Threads: the functions run on the calling thread's own connection.
#pragma once

#include "catalogue/dialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <thread>

namespace zendra::catalogue {

struct RetryPolicy {
    int attempts = 3; // runs in all, the first included
    std::chrono::milliseconds firstPause{20};
    // A unique violation (23505) counts as a lost race too: for a step that
    // reads which keys exist and then inserts the others, where another
    // workstation may have inserted one of them in between. Run again, the
    // step finds the row and updates it. (A real duplicate fails every run and
    // is reported as before.)
    bool duplicateKeys = false;

    // Whether a failure with this SQLSTATE is run again.
    bool retries(const QString& sqlState) const;
    // Pause before run n + 1: firstPause × 3^(n - 1), with up to half of it
    // again at random, so two workstations that collided do not collide again.
    std::chrono::milliseconds pauseBefore(int attempt) const;
};

// 40001 and 40P01.
bool isTransientState(const QString& sqlState);

// Remembers the SQLSTATE of a failed statement on its connection (runSql does
// this; code that runs its own QSqlQuery calls it before it throws).
void noteFailedStatement(const QSqlDatabase& db, const QSqlError& error);
// The same for a query that failed on its connection.
void noteFailedStatement(const QSqlQuery& query);
// Forgets what was remembered.
void clearFailedStatement(const QSqlDatabase& db);
// The SQLSTATE of the connection's last failed statement since the last clear.
QString lastFailedState(const QSqlDatabase& db);

// Runs `body` (which throws DatabaseError) and runs it again while it fails
// transiently and attempts remain; returns what the body returned, or rethrows
// its last error.
template <typename Body>
auto retryTransient(Body&& body, const RetryPolicy& policy = {}) -> decltype(body()) {
    for (int attempt = 1;; ++attempt) {
        try {
            return body();
        } catch (const DatabaseError& error) {
            if (attempt >= policy.attempts || !policy.retries(error.sqlState()))
                throw;
        }
        std::this_thread::sleep_for(policy.pauseBefore(attempt));
    }
}

// For a body that catches its own errors, reports them and returns false:
// runs it again while it returned false because the connection's last failed
// statement lost a race, and attempts remain. `beforeRetry` is called before
// each further run (to drop what the failed run reported, for instance).
template <typename Body, typename BeforeRetry>
bool retryFailedTransaction(const QSqlDatabase& db, Body&& body, BeforeRetry&& beforeRetry,
                            const RetryPolicy& policy = {}) {
    for (int attempt = 1;; ++attempt) {
        clearFailedStatement(db);
        if (body())
            return true;
        if (attempt >= policy.attempts || !policy.retries(lastFailedState(db)))
            return false;
        std::this_thread::sleep_for(policy.pauseBefore(attempt));
        beforeRetry();
    }
}

} // namespace zendra::catalogue
