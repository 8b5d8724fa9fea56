// Catalogue routes: departments, groups and PLUs one by one (GET, PUT as an
// idempotent upsert, DELETE) and the PLU list with keyset paging. PLU writes go
// through the same operations and checks as `zendra-cli plu set`.
#include "catalogue/operations/catalogue_operations.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/tdm1.h"
#include "http/plu_json.h"
#include "http/route_support.h"

#include <QSqlQuery>

namespace zendra::http {
namespace {

constexpr int kNameLength = 50;
// Names longer than this are refused by nameOf, and the same number appears in its message.
constexpr qint64 kDefaultPage = 100;
// Largest limit listPlus accepts; queryNumber refuses anything above it.
constexpr qint64 kLargestPage = 1000;

// A name from the body: a string of 1 to 50 characters; nullopt and a detail otherwise.
std::optional<QString> nameOf(const QJsonObject& body, QJsonArray* details) {
    // A missing key yields an undefined value, so absence, a non-string, an all-blank string and a
    // string over 50 characters all end in the one detail below; length is measured before
    // trimming, so "  ab  " counts as 6.
    const QJsonValue value = body.value(QStringLiteral("name"));
    if (!value.isString() || value.toString().trimmed().isEmpty() ||
        value.toString().size() > kNameLength) {
        details->append(fieldDetail(
            QStringLiteral("name"),
            QStringLiteral("name must be a string of 1 to %1 characters").arg(kNameLength)));
        return std::nullopt;
    }
    return value.toString();
}

// A "number" in the body must be the path's; numbers begin at 1.
void checkNumber(const QJsonObject& body, qint64 number, QJsonArray* details) {
    if (body.contains(QStringLiteral("number")) &&
        body.value(QStringLiteral("number")).toDouble(-1) != double(number))
        details->append(fieldDetail(QStringLiteral("number"),
                                    QStringLiteral("number must be the number in the path")));
    // Checked on its own, so a path of 0 reports this even when the body's number agrees with it.
    if (number < 1)
        details->append(
            fieldDetail(QStringLiteral("number"), QStringLiteral("numbers begin at 1")));
}

// Reads one department straight from TDEPART; no row gives 404, and a thrown DatabaseError becomes
// the shared database-failure answer.
ApiResponse getDepartment(ApiContext& context, ApiRequest& request) {
    const qint64 number = pathNumber(request);
    try {
        QSqlQuery query = catalogue::runSql(
            context.dm.connection().db(),
            QStringLiteral("select DEPARTNAME from TDEPART where DEPARTCODE = ?"), {number});
        if (!query.next())
            return errorResponse(404, QStringLiteral("department %1 does not exist").arg(number));
        return jsonResponse(200, QJsonObject{{QStringLiteral("number"), number},
                                             {QStringLiteral("name"), query.value(0).toString()}});
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the department could not be read"));
    }
}

// Creates or renames a department; every validation problem is gathered into one 400 before the
// database is touched, and the name is required for both.
ApiResponse putDepartment(ApiContext& context, ApiRequest& request) {
    ApiResponse refusal;
    const auto body = parseJsonObject(request, &refusal);
    if (!body)
        return refusal;
    // Validation goes on after unknown keys are found, so the client sees every problem at once.
    QJsonArray details = unknownKeys(*body, {"name", "number"});
    const auto name = nameOf(*body, &details);
    const qint64 number = pathNumber(request);
    checkNumber(*body, number, &details);
    // An empty details list means nameOf returned a value, which the dereferences of name below
    // rely on.
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("the department was not stored"), details);
    try {
        const QSqlDatabase db = context.dm.connection().db();
        // The existence test and the write run inside this transaction, which is committed only
        // after the write.
        catalogue::SqlTransaction transaction(db);
        const bool exists = catalogue::hasRow(
            db, QStringLiteral("select 1 from TDEPART where DEPARTCODE = ?"), {number});
        // Only creating needs the add-or-delete permission; renaming an existing department does
        // not.
        if (!exists && !mayAddOrDelete(context, request))
            return forbidden(QStringLiteral("adding a department"));
        if (exists)
            catalogue::runSql(
                db, QStringLiteral("update TDEPART set DEPARTNAME = ? where DEPARTCODE = ?"),
                {*name, number});
        else
            catalogue::insertRow(db, QStringLiteral("TDEPART"),
                                 {QStringLiteral("DEPARTCODE"), QStringLiteral("DEPARTNAME")},
                                 {number, *name});
        transaction.commit();
        // 200 for a rename, 201 for a new department, echoing the values just written.
        return jsonResponse(exists ? 200 : 201, QJsonObject{{QStringLiteral("number"), number},
                                                            {QStringLiteral("name"), *name}});
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the department was not stored"));
    }
}

// Permission is checked before any database access, so a caller without it is refused even for a
// department that does not exist.
ApiResponse deleteDepartment(ApiContext& context, ApiRequest& request) {
    const qint64 number = pathNumber(request);
    if (!mayAddOrDelete(context, request))
        return forbidden(QStringLiteral("deleting a department"));
    try {
        const QSqlDatabase db = context.dm.connection().db();
        catalogue::SqlTransaction transaction(db);
        if (!catalogue::hasRow(db, QStringLiteral("select 1 from TDEPART where DEPARTCODE = ?"),
                               {number}))
            return errorResponse(404, QStringLiteral("department %1 does not exist").arg(number));
        // Its groups would be left without a department.
        if (catalogue::hasRow(db, QStringLiteral("select 1 from TMGROUP where LNKDEPCODE = ?"),
                              {number}))
            return errorResponse(
                409,
                QStringLiteral("department %1 still has groups; delete them first").arg(number));
        // Reached only when the department exists and no TMGROUP row links to it.
        catalogue::runSql(db, QStringLiteral("delete from TDEPART where DEPARTCODE = ?"), {number});
        transaction.commit();
        ApiResponse response;
        response.status = 204;
        return response;
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the department was not deleted"));
    }
}

// Shared by getGroup and putGroup, so both answer with the same three keys.
QJsonObject groupJson(qint64 number, int department, const QString& name) {
    return QJsonObject{{QStringLiteral("number"), number},
                       {QStringLiteral("department"), department},
                       {QStringLiteral("name"), name}};
}

ApiResponse getGroup(ApiContext& context, ApiRequest& request) {
    const qint64 number = pathNumber(request);
    try {
        QSqlQuery query = catalogue::runSql(
            context.dm.connection().db(),
            QStringLiteral("select LNKDEPCODE, MGROUPNAME from TMGROUP where MGROUPCODE = ?"),
            {number});
        if (!query.next())
            return errorResponse(404, QStringLiteral("group %1 does not exist").arg(number));
        return jsonResponse(200,
                            groupJson(number, query.value(0).toInt(), query.value(1).toString()));
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the group could not be read"));
    }
}

// Partial upsert: for an existing group a missing name or department keeps the stored value, while
// a new group needs both.
ApiResponse putGroup(ApiContext& context, ApiRequest& request) {
    ApiResponse refusal;
    const auto body = parseJsonObject(request, &refusal);
    if (!body)
        return refusal;
    const qint64 number = pathNumber(request);
    QJsonArray details = unknownKeys(*body, {"name", "department", "number"});
    std::optional<QString> name;
    // Unlike putDepartment the name is optional here; when present it gets the same check.
    if (body->contains(QStringLiteral("name")))
        name = nameOf(*body, &details);
    std::optional<int> department;
    if (body->contains(QStringLiteral("department"))) {
        const QJsonValue value = body->value(QStringLiteral("department"));
        const double given = value.toDouble(-1);
        // Needs a JSON number that is whole and within int range: 3 passes, while 2.5, 0 and the
        // string "3" are refused.
        if (!value.isDouble() || given < 1 || given > 2147483647 || given != std::floor(given))
            details.append(fieldDetail(QStringLiteral("department"),
                                       QStringLiteral("department must be a whole number from 1")));
        else
            department = int(given);
    }
    checkNumber(*body, number, &details);
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("the group was not stored"), details);
    try {
        const QSqlDatabase db = context.dm.connection().db();
        catalogue::SqlTransaction transaction(db);
        QSqlQuery current = catalogue::runSql(
            db, QStringLiteral("select LNKDEPCODE, MGROUPNAME from TMGROUP where MGROUPCODE = ?"),
            {number});
        const bool exists = current.next();
        // The detail names name when it is missing, else department; with both missing only name
        // is reported.
        if (!exists && (!name || !department))
            return errorResponse(400, QStringLiteral("the group was not stored"),
                                 QJsonArray{fieldDetail(
                                     !name ? QStringLiteral("name") : QStringLiteral("department"),
                                     QStringLiteral("name and department are required for a "
                                                    "new group"))});
        if (!exists && !mayAddOrDelete(context, request))
            return forbidden(QStringLiteral("adding a group"));
        // For a new group both optionals hold values, so these fallbacks from the unpositioned
        // query go unused; for an existing group they supply the stored values.
        const int newDepartment = department.value_or(current.value(0).toInt());
        const QString newName = name.value_or(current.value(1).toString());
        // Ends the select before the next statements run on the same connection.
        current.finish();
        // The department is checked even when it is unchanged, so an update must always point at
        // an existing TDEPART row.
        if (!catalogue::hasRow(db, QStringLiteral("select 1 from TDEPART where DEPARTCODE = ?"),
                               {newDepartment}))
            return errorResponse(
                400, QStringLiteral("the group was not stored"),
                QJsonArray{fieldDetail(
                    QStringLiteral("department"),
                    QStringLiteral("department %1 does not exist").arg(newDepartment))});
        if (exists)
            catalogue::runSql(db,
                              QStringLiteral("update TMGROUP set LNKDEPCODE = ?, MGROUPNAME = ? "
                                             "where MGROUPCODE = ?"),
                              {newDepartment, newName, number});
        else
            catalogue::insertRow(db, QStringLiteral("TMGROUP"),
                                 {QStringLiteral("MGROUPCODE"), QStringLiteral("LNKDEPCODE"),
                                  QStringLiteral("MGROUPNAME")},
                                 {number, newDepartment, newName});
        transaction.commit();
        return jsonResponse(exists ? 200 : 201, groupJson(number, newDepartment, newName));
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the group was not stored"));
    }
}

// Existence and deletion go through the catalogue operations instead of SQL here, so a false from
// DeleteGroup is the only sign of failure and is answered as a database failure.
ApiResponse deleteGroup(ApiContext& context, ApiRequest& request) {
    const qint64 number = pathNumber(request);
    if (!mayAddOrDelete(context, request))
        return forbidden(QStringLiteral("deleting a group"));
    if (!context.ops.lookups.ObjectExists(catalogue::BindingKind::Group, int(number)))
        return errorResponse(404, QStringLiteral("group %1 does not exist").arg(number));
    // The group goes with its bindings and PLUs, as in the catalogue tree.
    if (!context.ops.deletion.DeleteGroup(int(number)))
        return databaseFailure(context, QStringLiteral("the group was not deleted"));
    ApiResponse response;
    response.status = 204;
    return response;
}

// An empty PluFields result is ambiguous, so a second lookup separates a missing PLU (404) from a
// failed read.
ApiResponse getPlu(ApiContext& context, ApiRequest& request) {
    const qint64 number = pathNumber(request);
    const auto fields = context.ops.pluEditor.PluFields(number);
    if (!fields) {
        if (!context.ops.lookups.ObjectExists(catalogue::BindingKind::Plu, int(number)))
            return errorResponse(404, QStringLiteral("PLU %1 does not exist").arg(number));
        return databaseFailure(context, QStringLiteral("the PLU could not be read"));
    }
    return jsonResponse(200, pluToJson(*fields));
}

// Runs in the server's write group (write_group.h): a database failure throws.
ApiResponse putPlu(ApiContext& context, ApiRequest& request) {
    ApiResponse refusal;
    const auto body = parseJsonObject(request, &refusal);
    if (!body)
        return refusal;
    const qint64 number = pathNumber(request);
    QJsonArray details;
    const auto values = pluValuesFromJson(*body, number, &details);
    if (!values)
        return errorResponse(400, QStringLiteral("the PLU was not stored"), details);
    // Only adding needs the permission: the existence query runs only for callers without it, and
    // it runs before, not within, the PutPluInTransaction call.
    if (!mayAddOrDelete(context, request) &&
        !catalogue::hasRow(context.dm.connection().db(),
                           QStringLiteral("select 1 from TPLU where PLUNUMBER = ?"), {number}))
        return forbidden(QStringLiteral("adding a PLU"));
    // PutPluInTransaction fills error when it refuses and stored with the values as written, which
    // are what the answer returns.
    QString error;
    QList<QPair<QString, QString>> stored;
    const catalogue::PutPluResult result =
        context.ops.pluEditor.PutPluInTransaction(number, *values, &error, &stored);
    // The refusal text is split at its first colon: "price: too large" gives field "price" and
    // message "too large"; text with no colon becomes the field with an empty message.
    if (result == catalogue::PutPluResult::Refused)
        return errorResponse(400, QStringLiteral("the PLU was not stored"),
                             QJsonArray{fieldDetail(error.section(QLatin1Char(':'), 0, 0),
                                                    error.section(QLatin1Char(':'), 1).trimmed())});
    // Any result other than Refused or Created is answered 200, as an update.
    return jsonResponse(result == catalogue::PutPluResult::Created ? 201 : 200, pluToJson(stored));
}

// Same order as deleteGroup: permission, then existence, then deletion through the catalogue
// operations.
ApiResponse deletePlu(ApiContext& context, ApiRequest& request) {
    const qint64 number = pathNumber(request);
    if (!mayAddOrDelete(context, request))
        return forbidden(QStringLiteral("deleting a PLU"));
    if (!context.ops.lookups.ObjectExists(catalogue::BindingKind::Plu, int(number)))
        return errorResponse(404, QStringLiteral("PLU %1 does not exist").arg(number));
    if (!context.ops.deletion.DeletePlu(number))
        return databaseFailure(context, QStringLiteral("the PLU was not deleted"));
    ApiResponse response;
    response.status = 204;
    return response;
}

// GET /api/v1/plus?group=&changed_since=&after=&limit=: PLUs in number order
// after `after`, of one group and written at or after a time if asked.
ApiResponse listPlus(ApiContext& context, ApiRequest& request) {
    QString error;
    QJsonArray details;
    // Each unknown parameter gets its own detail, gathered with the other errors into one 400.
    for (const auto& item : request.query.queryItems())
        if (item.first != QLatin1String("group") && item.first != QLatin1String("after") &&
            item.first != QLatin1String("limit") && item.first != QLatin1String("changed_since"))
            details.append(
                fieldDetail(item.first, QStringLiteral("unknown parameter '%1'").arg(item.first)));
    const auto group = queryNumber(request, QStringLiteral("group"), 1, 2147483647, &error);
    const auto after = queryNumber(request, QStringLiteral("after"), 0, 2147483647, &error);
    const auto limit = queryNumber(request, QStringLiteral("limit"), 1, kLargestPage, &error);
    // The three range checks above share one error string; its first word becomes the field name
    // of a single detail.
    if (!error.isEmpty())
        details.append(fieldDetail(error.section(QLatin1Char(' '), 0, 0), error));
    QString timeError;
    const auto changedSince = queryTime(request, QStringLiteral("changed_since"), &timeError);
    if (!timeError.isEmpty())
        details.append(fieldDetail(QStringLiteral("changed_since"), timeError));
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("bad query parameters"), details);
    // queryNumber has already held limit to 1..1000, so pageSize is at most 1000.
    const qint64 pageSize = limit.value_or(kDefaultPage);
    try {
        QString sql = QStringLiteral("select PLUNUMBER, WGRP, DEP, UNITPRICE, ARTNR, EANDATA, "
                                     "COMMODITY1, COMMODITY2, COMMODITY3, COMMODITY4, CHANGED "
                                     "from TPLU where PLUNUMBER > ?");
        // Keyset paging: after defaults to 0, so the first page starts at the lowest PLU number
        // above 0.
        QVariantList params{after.value_or(0)};
        if (group) {
            sql += QStringLiteral(" and WGRP = ?");
            params << *group;
        }
        if (changedSince) {
            sql += QStringLiteral(" and CHANGED >= ?");
            params << *changedSince;
        }
        // One row beyond the page is fetched only to learn whether more follow; pageSize is a
        // checked integer, so only digits enter the SQL text.
        sql += QStringLiteral(" order by PLUNUMBER limit %1").arg(pageSize + 1);
        QSqlQuery query = catalogue::runSql(context.dm.connection().db(), sql, params);
        QJsonArray items;
        qint64 last = 0;
        bool more = false;
        while (query.next()) {
            // Example: limit 2 and matching PLUs 5, 7, 9: items take 5 and 7, row 9 sets more, and
            // next_after is 7, which the client sends back as after to get 9.
            if (items.size() == pageSize) {
                more = true;
                break;
            }
            last = query.value(0).toLongLong();
            // Keys are the TPLU column names; a null CHANGED becomes JSON null instead of text.
            items.append(
                QJsonObject{{QStringLiteral("PLUNUMBER"), last},
                            {QStringLiteral("WGRP"), query.value(1).toInt()},
                            {QStringLiteral("DEP"), query.value(2).toInt()},
                            {QStringLiteral("UNITPRICE"), query.value(3).toDouble()},
                            {QStringLiteral("ARTNR"), query.value(4).toString()},
                            {QStringLiteral("EANDATA"), query.value(5).toString()},
                            {QStringLiteral("COMMODITY1"), query.value(6).toString()},
                            {QStringLiteral("COMMODITY2"), query.value(7).toString()},
                            {QStringLiteral("COMMODITY3"), query.value(8).toString()},
                            {QStringLiteral("COMMODITY4"), query.value(9).toString()},
                            {QStringLiteral("CHANGED"),
                             query.value(10).isNull()
                                 ? QJsonValue()
                                 : QJsonValue(catalogue::pluChangeText(query.value(10)))}});
        }
        // next_after is null on the last page, which tells the client to stop.
        return jsonResponse(200, QJsonObject{{QStringLiteral("items"), items},
                                             {QStringLiteral("next_after"),
                                              more ? QJsonValue(last) : QJsonValue()}});
    } catch (const catalogue::DatabaseError&) {
        return databaseFailure(context, QStringLiteral("the PLUs could not be read"));
    }
}

} // namespace

// Registers ten catalogue routes, each behind token access.
void addCatalogueRoutes(Router& router, ApiContext& context) {
    struct Entry {
        const char* method;
        const char* pattern;
        ApiResponse (*handler)(ApiContext&, ApiRequest&);
        // Set only for the PLU PUT, the handler whose comment places it in the server's write
        // group; it is passed to the router as the route's last field.
        bool grouped = false;
    };
    static constexpr Entry kEntries[] = {
        {"GET", "/api/v1/departments/{n}", getDepartment},
        {"PUT", "/api/v1/departments/{n}", putDepartment},
        {"DELETE", "/api/v1/departments/{n}", deleteDepartment},
        {"GET", "/api/v1/groups/{n}", getGroup},
        {"PUT", "/api/v1/groups/{n}", putGroup},
        {"DELETE", "/api/v1/groups/{n}", deleteGroup},
        {"GET", "/api/v1/plus/{n}", getPlu},
        {"PUT", "/api/v1/plus/{n}", putPlu, true},
        {"DELETE", "/api/v1/plus/{n}", deletePlu},
        {"GET", "/api/v1/plus", listPlus},
    };
    // The lambda holds context by reference, so context must outlive the routes added to the
    // router.
    for (const Entry& entry : kEntries)
        router.add({entry.method, QString::fromLatin1(entry.pattern), Access::Token,
                    [&context, handler = entry.handler](ApiRequest& request) {
                        return handler(context, request);
                    },
                    entry.grouped});
}

} // namespace zendra::http
