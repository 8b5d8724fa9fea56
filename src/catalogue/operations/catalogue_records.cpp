// New departments, groups and PLUs; see catalogue_records.h.
#include "catalogue/operations/catalogue_records.h"

#include "catalogue/operations/numbering.h"
#include "catalogue/operations/plu_number_rules.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/settings.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace zendra::catalogue {
namespace {

// The table name goes into the text; limit 1 stops the scan at the first row.
bool tableIsEmpty(const QSqlDatabase& db, const QString& table) {
    return !hasRow(db, QStringLiteral("select 1 from %1 limit 1").arg(table));
}

} // namespace

// An empty TDEPART gets code 1 and the fixed first name; otherwise Numbering supplies the code. A
// code of 0 means none was found, so nothing is inserted and 0 is returned. Example: code 5 gives
// "New dept #5".
int CatalogueRecords::NewDepartment() const {
    try {
        const QSqlDatabase db = context_.db();
        const bool first = tableIsEmpty(db, QStringLiteral("TDEPART"));
        const int code = first ? 1 : Numbering(context_).NextDepartmentNumber();
        if (code == 0)
            return 0;
        const QString name = first ? context_.dmText(31, "New dept #1")
                                   : context_.dmText(32, "New dept #") + QString::number(code);
        // No transaction is open here, so the chosen number and this insert are separate
        // statements.
        runSql(db, QStringLiteral("insert into TDEPART (DEPARTCODE, DEPARTNAME) values (?, ?)"),
               {code, name});
        return code;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(43, "Working with departments table", error.message());
        return 0;
    }
}

// Inserts department 1 only when the table is empty; an existing department also gives true.
bool CatalogueRecords::EnsureFirstDepartment() const {
    try {
        const QSqlDatabase db = context_.db();
        if (tableIsEmpty(db, QStringLiteral("TDEPART")))
            runSql(db, QStringLiteral("insert into TDEPART (DEPARTCODE, DEPARTNAME) values (1, ?)"),
                   {context_.dmText(31, "New dept #1")});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(43, "Working with departments table", error.message());
        return false;
    }
}

// Same pattern as NewDepartment. The new group is linked to the given department, which is not
// checked against TDEPART here.
int CatalogueRecords::NewGroup(int department) const {
    try {
        const QSqlDatabase db = context_.db();
        const bool first = tableIsEmpty(db, QStringLiteral("TMGROUP"));
        const int code = first ? 1 : Numbering(context_).NextGroupNumber();
        if (code == 0)
            return 0;
        const QString name = first ? context_.dmText(35, "New group #1")
                                   : context_.dmText(36, "New group #") + QString::number(code);
        runSql(db,
               QStringLiteral(
                   "insert into TMGROUP (MGROUPCODE, LNKDEPCODE, MGROUPNAME) values (?, ?, ?)"),
               {code, department, name});
        return code;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(37, "Working with groups table", error.message());
        return 0;
    }
}

int CatalogueRecords::AddDepartment(const QString& name) const {
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        // MAX of an empty table is NULL, which converts to 0, so the first code is 1; a maximum of
        // 12 gives 13. The name is cut to kNameLength characters.
        const int code =
            singleValue(db, QStringLiteral("Select MAX(DEPARTCODE) as NDEP from TDEPART"))
                .value_or(QVariant(0))
                .toInt() +
            1;
        runSql(db, QStringLiteral("insert into TDEPART (DEPARTCODE, DEPARTNAME) values (?, ?)"),
               {code, name.left(kNameLength)});
        transaction.commit();
        return code;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(43, "Working with departments table", error.message());
        return 0;
    }
}

int CatalogueRecords::AddGroup(int department, const QString& name) const {
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        // Same MAX + 1 rule as AddDepartment, applied to group codes inside its own transaction.
        const int code =
            singleValue(db, QStringLiteral("Select MAX(MGROUPCODE) as NGroup from TMGROUP"))
                .value_or(QVariant(0))
                .toInt() +
            1;
        runSql(db,
               QStringLiteral(
                   "insert into TMGROUP (MGROUPCODE, LNKDEPCODE, MGROUPNAME) values (?, ?, ?)"),
               {code, department, name.left(kNameLength)});
        transaction.commit();
        return code;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(37, "Working with groups table", error.message());
        return 0;
    }
}

// Takes the highest PLUNUMBER (0 when TPLU is empty), lets nextPluNumberAfter choose the next
// under the GroupToDVC setting, and inserts it, all in one transaction. Failure is nullopt, not 0.
std::optional<qint64> CatalogueRecords::NewPLU(int department, int group) const {
    const Settings& settings = context_.settings;
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        const qint64 maximum =
            singleValue(db, QStringLiteral("Select MAX(PLUNUMBER) as NPLU from TPLU"))
                .value_or(QVariant(0))
                .toLongLong();
        const qint64 number = nextPluNumberAfter(maximum, settings.Communication.GroupToDVC);
        InsertNewPlu(db, settings, number, department, group);
        transaction.commit();
        return number;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return std::nullopt;
    }
}

// Has no try block, so a DatabaseError goes to the caller, whose transaction then skips its
// commit. columns and values are parallel lists: each value must sit at the same index as its
// column.
void CatalogueRecords::InsertNewPlu(const QSqlDatabase& db, const Settings& settings, qint64 number,
                                    int department, int group) {
    const QString article = articleNumberFor(number);

    QStringList columns{
        QStringLiteral("PLUNUMBER"),    QStringLiteral("ARTNR"),      QStringLiteral("UNITPRICE"),
        QStringLiteral("EANDATA"),      QStringLiteral("MAINGRCODE"), QStringLiteral("WGRP"),
        QStringLiteral("GOODSTYPE"),    QStringLiteral("PriceBase"),  QStringLiteral("L1Format"),
        QStringLiteral("SELLDATE"),     QStringLiteral("SELLTIME"),   QStringLiteral("USEDDATE"),
        QStringLiteral("PACKEDDATE"),   QStringLiteral("PACKEDTIME"), QStringLiteral("PLUTARE"),
        QStringLiteral("QUANTITY"),     QStringLiteral("QUANTSYM"),   QStringLiteral("nSPECMESS"),
        QStringLiteral("nINGRED"),      QStringLiteral("COMMODITY1"), QStringLiteral("COMMODITY2"),
        QStringLiteral("COMMODITY3"),   QStringLiteral("COMMODITY4"), QStringLiteral("DEP"),
        QStringLiteral("MRKR_STATUS"),  QStringLiteral("BAR_TYPE"),   QStringLiteral("UPLDMKR"),
        QStringLiteral("MRKR_BAR_TYPE")};
    // 28 values match the 28 columns above in order, e.g. group goes to WGRP, department to DEP,
    // and MAINGRCODE is fixed at 1. The default name is a fixed prefix plus the article number.
    QVariantList values{number,
                        article,
                        0.0,
                        barcodeDataFor(settings.PLU.BarPrefix, number),
                        1,
                        group,
                        0,
                        0,
                        17, // "F1"
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        1,
                        QStringLiteral("0"),
                        0,
                        0,
                        QStringLiteral("Новый товар ") + article,
                        QStringLiteral(" "),
                        QStringLiteral(" "),
                        QStringLiteral(" "),
                        department,
                        false,
                        settings.ReadBarFormat(),
                        false,
                        0};
    for (int line = 1; line <= 15; ++line) {
        columns << QStringLiteral("INGRNAME%1").arg(line);
        values << emptyText();
    }
    for (int line = 1; line <= 8; ++line) {
        columns << QStringLiteral("MESSNAME%1").arg(line);
        values << emptyText();
    }
    columns << QStringLiteral("CHANGED");
    values << pluChangeTime();
    insertRow(db, QStringLiteral("TPLU"), columns, values);

    // TPLU2 gets a row only when none exists for this number, so a leftover row for the same
    // number is kept as it is and not duplicated.
    if (!hasRow(db, QStringLiteral("select 1 from TPLU2 where PLUNUMBER = ?"), {number})) {
        insertRow(db, QStringLiteral("TPLU2"),
                  {QStringLiteral("PLUNUMBER"), QStringLiteral("EANDATA2"),
                   QStringLiteral("MULTI1TYPE"), QStringLiteral("MULTI1DATA"),
                   QStringLiteral("MULTI2TYPE"), QStringLiteral("MULTI2DATA"),
                   QStringLiteral("MINWEIGHT"), QStringLiteral("MAXWEIGHT"),
                   QStringLiteral("BLOCKLOAD"), QStringLiteral("ITOGMULTI1TYPE"),
                   QStringLiteral("ITOGMULTI1DATA"), QStringLiteral("ITOGMULTI2TYPE"),
                   QStringLiteral("ITOGMULTI2DATA"), QStringLiteral("PERCENTTARE")},
                  {number, emptyText(), 4, settings.PLU.DefEAN128C, 4, emptyText(), 0.0, 0.0, false,
                   4, settings.PLU.DefItogEAN128C, 4, emptyText(), 0.0});
    }
}

} // namespace zendra::catalogue
