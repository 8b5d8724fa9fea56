// Catalogue writes sharing one commit; see write_group.h.
#include "http/write_group.h"

#include "catalogue/operations/sql_transaction.h"
#include "catalogue/tdm1.h"
#include "http/route_support.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zendra::http {
namespace {

bool kept(const ApiResponse& answer) {
    return answer.status >= 200 && answer.status < 300;
}

QString notStored() {
    return QStringLiteral("nothing of this request was stored");
}

// A statement without parameters sent as it is: one round trip to a server
// where a prepared one takes three.
void runPlain(const QSqlDatabase& db, const char* sql) {
    QSqlQuery query(db);
    if (!query.exec(QString::fromLatin1(sql)))
        throw catalogue::DatabaseError(query.lastError().text());
}

} // namespace

void WriteGroup::add(Work work, Done done) {
    held_.push_back({std::move(work), std::move(done), {}, false});
    if (scheduled_)
        return;
    scheduled_ = true;
    // Queued: the event loop first hands over the requests already waiting on
    // the sockets, and those join this group.
    QMetaObject::invokeMethod(this, &WriteGroup::store, Qt::QueuedConnection);
}

void WriteGroup::store() {
    scheduled_ = false;
    std::vector<Held> group;
    group.swap(held_);
    const bool committed = runGroup(group);
    // One look at the connection for the whole group when its transaction failed.
    std::optional<ApiResponse> groupFailure;
    if (!committed)
        groupFailure = databaseFailure(context_, notStored());
    for (Held& held : group) {
        if (groupFailure)
            held.done(*groupFailure);
        else if (held.databaseFailed)
            held.done(databaseFailure(context_, notStored()));
        else
            held.done(held.answer);
    }
}

bool WriteGroup::runGroup(std::vector<Held>& group) {
    const QSqlDatabase db = context_.dm.connection().db();
    try {
        catalogue::SqlTransaction transaction(db);
        for (Held& held : group) {
            runPlain(db, "SAVEPOINT api_write");
            try {
                held.answer = held.work();
            } catch (const catalogue::DatabaseError&) {
                held.databaseFailed = true;
            }
            if (held.databaseFailed || !kept(held.answer))
                runPlain(db, "ROLLBACK TO SAVEPOINT api_write");
            runPlain(db, "RELEASE SAVEPOINT api_write");
        }
        transaction.commit();
        return true;
    } catch (const catalogue::DatabaseError&) {
        return false;
    }
}

} // namespace zendra::http
