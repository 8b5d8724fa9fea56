// Catalogue tree queries; see tree_queries.h.
#include "catalogue/tree/tree_queries.h"

#include "catalogue/dialect.h"
#include "catalogue/operations/lookups.h"
#include "catalogue/sql_inline.h"
#include "localisation/language_convertor.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zendra::catalogue {

namespace {

// Runs a forward-only query; throws DatabaseError on failure.
QSqlQuery forwardQuery(const OperationContext& context, const QString& sql,
                       const QVariantList& params = {}) {
    // The query runs on the context's connection and is forward-only because every caller below
    // reads each row once, in order. A failed exec becomes a DatabaseError, so each public method
    // handles every failure in its single catch.
    QSqlQuery query(context.db());
    query.setForwardOnly(true);
    if (!execWithValues(query, context.db(), sql, params))
        throw DatabaseError(query.lastError().text());
    return query;
}

// A NULL column comes back through QVariant::toString as an empty string, so absent name or text
// lines read as empty text rather than failing.
QString field(const QSqlRecord& row, const QString& name) {
    return row.value(name).toString();
}

} // namespace

// text-lookup text: treeview
QString TreeQueries::text(int number, const char* defaultText) const {
    // Fetches text `number` of the treeview section, falling back to the given default text.
    return context_.language.GetText(QStringLiteral("treeview"), number,
                                     QString::fromUtf8(defaultText));
}

// text-lookup report: treeview
void TreeQueries::report(int number, const char* defaultText, const QString& message) const {
    // The error window's title is the step's treeview text. Its body holds the DatabaseError class
    // name, the database message and text 229 of the context's own section, on three lines.
    context_.errors.report(
        {text(number, defaultText), DatabaseError::className() + QLatin1Char('\n') + message +
                                        QLatin1Char('\n') +
                                        context_.dmText(229, "Call the administrator")});
}

// Reads every department and its groups in one left join. Ordering by department code, then group
// code, lets the loop open a new department whenever the code changes. Example: rows (1,A,10,x),
// (1,A,11,y), (2,B,NULL,NULL) give department 1 with groups 10 and 11, and department 2 with
// hasGroups false and no groups.
std::optional<std::vector<TreeDepartment>> TreeQueries::Departments() const {
    try {
        QSqlQuery query = forwardQuery(
            context_,
            QStringLiteral("Select d.DEPARTCODE, d.DEPARTNAME, g.MGROUPCODE, g.MGROUPNAME "
                           "from TDEPART d left join TMGROUP g on g.LNKDEPCODE = "
                           "d.DEPARTCODE order by d.DEPARTCODE, g.MGROUPCODE"));
        std::vector<TreeDepartment> departments;
        while (query.next()) {
            const int code = query.value(0).toInt();
            // Rows of one department are adjacent because of the ORDER BY, so comparing with the
            // last entry is enough.
            if (departments.empty() || departments.back().code != code)
                departments.push_back({code, query.value(1).toString(), false, {}});
            // A department without groups still yields one joined row with NULL group columns; the
            // department is kept, but no group is added.
            if (!query.value(2).isNull()) {
                departments.back().hasGroups = true;
                departments.back().groups.push_back(
                    {query.value(2).toInt(), query.value(3).toString()});
            }
        }
        return departments;
    } catch (const DatabaseError& error) {
        report(136, "Section tree creation", error.message());
        return std::nullopt;
    }
}

// A department with no groups yields an empty vector, not nullopt; only a database error gives
// nullopt.
std::optional<std::vector<TreeGroup>> TreeQueries::Groups(int department) const {
    try {
        QSqlQuery query = forwardQuery(
            context_,
            QStringLiteral("Select MGROUPCODE, MGROUPNAME from TMGROUP Where LNKDEPCODE=? "
                           "order by MGROUPCODE"),
            {department});
        std::vector<TreeGroup> groups;
        while (query.next())
            groups.push_back({query.value(0).toInt(), query.value(1).toString()});
        return groups;
    } catch (const DatabaseError& error) {
        report(134, "Group tree creation", error.message());
        return std::nullopt;
    }
}

std::optional<std::vector<TreePlu>> TreeQueries::Plus(int group, ApprovalFilter filter,
                                                      bool orderByNumber) const {
    const Dialect& dialect = context_.connection.dialect();
    QString sql = QStringLiteral(
        "Select p1.PLUNUMBER, p1.COMMODITY1, p1.COMMODITY2, p1.COMMODITY3, p1.COMMODITY4 "
        "from TPLU p1 left join TPLU2 p2 on p1.PLUNUMBER = p2.PLUNUMBER Where p1.WGRP=?");
    // Only the group is bound; the approval value is the dialect's boolean literal. NotConfirmed
    // also accepts NULL, which covers PLUs with no TPLU2 row at all, since the join is a left
    // join. Confirmed excludes those PLUs.
    if (filter == ApprovalFilter::Confirmed)
        sql += QStringLiteral(" and p2.APPROVED = ") + dialect.boolLiteral(true);
    else if (filter == ApprovalFilter::NotConfirmed)
        sql += QStringLiteral(" and (p2.APPROVED = ") + dialect.boolLiteral(false) +
               QStringLiteral(" or p2.APPROVED is null)");
    // Name order sorts by the first name line only and breaks ties by number.
    sql += orderByNumber ? QStringLiteral(" order by p1.PLUNUMBER")
                         : QStringLiteral(" order by p1.COMMODITY1, p1.PLUNUMBER");
    try {
        QSqlQuery query = forwardQuery(context_, sql, {group});
        std::vector<TreePlu> plus;
        while (query.next()) {
            TreePlu plu;
            plu.number = query.value(0).toLongLong();
            // Result columns 1 to 4 are COMMODITY1 to COMMODITY4 and fill names[0] to names[3].
            for (int i = 0; i < 4; ++i)
                plu.names[std::size_t(i)] = query.value(i + 1).toString();
            plus.push_back(std::move(plu));
        }
        return plus;
    } catch (const DatabaseError& error) {
        report(135, "PLU tree creation", error.message());
        return std::nullopt;
    }
}

// The tare's key is text, so PLUTARE is cast to varchar to match RecR.TareTab. A PLU with no
// matching tare row still comes back, with NULL tare columns.
std::optional<PluDetails> TreeQueries::Plu(qint64 number) const {
    try {
        // The tare's row comes along: one round trip for the property list.
        QSqlQuery query = forwardQuery(
            context_,
            QStringLiteral("Select p.*, r.TareTab as TARE_FOUND, r.Name as TARE_NAME, r.WghTare "
                           "as TARE_WEIGHT from TPLU p left join RecR r on r.TareTab = "
                           "cast(p.PLUTARE as varchar(11)) Where p.PLUNUMBER=?"),
            {number});
        // An unknown PLU gives nullopt with no report, unlike a database error, which is reported.
        if (!query.next())
            return std::nullopt;
        // Columns are read by name because p.* fixes no column order.
        const QSqlRecord row = query.record();
        PluDetails plu;
        plu.number = row.value(QStringLiteral("PLUNUMBER")).toLongLong();
        plu.group = row.value(QStringLiteral("WGRP")).toInt();
        plu.goodsType = row.value(QStringLiteral("GOODSTYPE")).toInt();
        plu.unitPrice = row.value(QStringLiteral("UNITPRICE")).toDouble();
        plu.priceBase = row.value(QStringLiteral("PriceBase")).toInt();
        plu.ean = field(row, QStringLiteral("EANDATA"));
        plu.sellDate = row.value(QStringLiteral("SELLDATE")).toInt();
        plu.sellTime = row.value(QStringLiteral("SELLTIME")).toInt();
        plu.usedDate = row.value(QStringLiteral("USEDDATE")).toInt();
        plu.packedDate = row.value(QStringLiteral("PACKEDDATE")).toInt();
        plu.tare = row.value(QStringLiteral("PLUTARE")).toInt();
        // The test is on TARE_FOUND, the joined key, rather than TARE_NAME, so a matched tare
        // whose name is NULL still gets the found caption.
        plu.tareText =
            row.value(QStringLiteral("TARE_FOUND")).isNull()
                ? tareCaption(std::nullopt)
                : tareCaption(std::pair{row.value(QStringLiteral("TARE_NAME")).toString(),
                                        row.value(QStringLiteral("TARE_WEIGHT")).toString()});
        plu.messageNumber = row.value(QStringLiteral("nSPECMESS")).toInt();
        plu.ingredientNumber = row.value(QStringLiteral("nINGRED")).toInt();
        // Column names are built from their numbers: COMMODITY1..4, then MESSNAME1..8, then
        // INGRNAME1..15, each stored at index number minus one.
        for (int i = 0; i < 4; ++i)
            plu.names[std::size_t(i)] = field(row, QStringLiteral("COMMODITY%1").arg(i + 1));
        for (int i = 0; i < 8; ++i)
            plu.messageLines[std::size_t(i)] = field(row, QStringLiteral("MESSNAME%1").arg(i + 1));
        for (int i = 0; i < 15; ++i)
            plu.ingredientLines[std::size_t(i)] =
                field(row, QStringLiteral("INGRNAME%1").arg(i + 1));
        return plu;
    } catch (const DatabaseError& error) {
        report(127, "PLU info", error.message());
        return std::nullopt;
    }
}

// Reads the special message record by number, taking its lines by column name. A missing record
// gives nullopt without a report; a database error gives nullopt with one.
std::optional<std::array<QString, 8>> TreeQueries::MessageLines(int number) const {
    try {
        QSqlQuery query = forwardQuery(
            context_, QStringLiteral("Select * from TMess Where MESSAGENUM=?"), {number});
        if (!query.next())
            return std::nullopt;
        std::array<QString, 8> lines;
        for (int i = 0; i < 8; ++i)
            lines[std::size_t(i)] = field(query.record(), QStringLiteral("MESSNAME%1").arg(i + 1));
        return lines;
    } catch (const DatabaseError& error) {
        report(202, "Specmessages info", error.message());
        return std::nullopt;
    }
}

// Works like MessageLines, but for ingredient records: fifteen INGRNAME columns from TINGR.
std::optional<std::array<QString, 15>> TreeQueries::IngredientLines(int number) const {
    try {
        QSqlQuery query = forwardQuery(
            context_, QStringLiteral("Select * from TINGR Where INGRNUMBER=?"), {number});
        if (!query.next())
            return std::nullopt;
        std::array<QString, 15> lines;
        for (int i = 0; i < 15; ++i)
            lines[std::size_t(i)] = field(query.record(), QStringLiteral("INGRNAME%1").arg(i + 1));
        return lines;
    } catch (const DatabaseError& error) {
        report(115, "Ingredients info", error.message());
        return std::nullopt;
    }
}

// Both the object number and its tag must match. DISTINCT and the ORDER BY give each device once,
// ascending. An object that is not bound gives an empty vector.
std::optional<std::vector<int>> TreeQueries::BoundDevices(int objectNumber, int objectTag) const {
    try {
        QSqlQuery query =
            forwardQuery(context_,
                         QStringLiteral("Select distinct WAGNum from WAAGLOAD Where (ObjNUM=?) "
                                        "and (ObjTAG=?) order by WAGNum"),
                         {objectNumber, objectTag});
        std::vector<int> devices;
        while (query.next())
            devices.push_back(query.value(0).toInt());
        return devices;
    } catch (const DatabaseError& error) {
        report(108, "PLU binding information!", error.message());
        return std::nullopt;
    }
}

// `failed` is dereferenced unconditionally, so it must not be null. It is cleared first and set
// only in the catch. nullopt with failed false means no PLU has this number.
std::optional<int> TreeQueries::GroupOfPlu(qint64 number, bool* failed) const {
    *failed = false;
    try {
        QSqlQuery query = forwardQuery(
            context_, QStringLiteral("Select WGRP from TPLU Where PLUNUMBER=?"), {number});
        if (!query.next())
            return std::nullopt;
        return query.value(0).toInt();
    } catch (const DatabaseError& error) {
        *failed = true;
        // The window shows its own warning; an error window as well would
        // report one failure twice.
        qWarning("PLU search: %s", qPrintable(error.message()));
        return std::nullopt;
    }
}

// Scans all PLUs in number order, reading only the group and first name line, and stops at the
// first case-insensitive prefix match. This costs a full table read when nothing matches.
std::optional<int> TreeQueries::GroupOfFirstPluNamed(const QString& prefix, bool* failed) const {
    *failed = false;
    // Compared here rather than in SQL: the engines disagree on case folding of
    // non-Latin letters, and the text must not act as a LIKE pattern.
    try {
        QSqlQuery query = forwardQuery(
            context_, QStringLiteral("Select WGRP, COMMODITY1 from TPLU order by PLUNUMBER"));
        while (query.next()) {
            if (query.value(1).toString().startsWith(prefix, Qt::CaseInsensitive))
                return query.value(0).toInt();
        }
        // No PLU matched, which includes an empty table. `failed` stays false, so the caller can
        // tell this apart from an error.
        return std::nullopt;
    } catch (const DatabaseError& error) {
        *failed = true;
        // The window shows its own warning; an error window as well would
        // report one failure twice.
        qWarning("PLU search: %s", qPrintable(error.message()));
        return std::nullopt;
    }
}

} // namespace zendra::catalogue
