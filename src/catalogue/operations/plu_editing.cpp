// Editing PLU fields by name; see plu_editing.h.
#include "catalogue/operations/plu_editing.h"

#include "catalogue/operations/catalogue_records.h"
#include "catalogue/operations/plu_number_rules.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/schema.h"
#include "catalogue/settings.h"
#include "catalogue/sqlite_handle.h"
#include "platform/fixed4.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <map>

namespace zendra::catalogue {
namespace {

// parseValue compares a UNITPRICE's raw Fixed4 value against this limit.
constexpr qint64 kHighestPriceRaw = 99999999LL * 100; // 999999.99 in ten-thousandths

// One inclusive [lowest, highest] range for an integer column, found by a case-insensitive
// comparison with the column's name.
struct CodeRange {
    const char* column;
    qint64 lowest;
    qint64 highest;
};

// Columns whose values are codes or counts with a fixed range.
constexpr CodeRange kRanges[] = {
    {"GOODSTYPE", 0, 3},
    {"PriceBase", 0, 1},
    {"BAR_TYPE", 0, 21},
    {"MRKR_BAR_TYPE", 0, 10},
    {"GLAZE", 0, 9999},
    {"PLUTARE", 0, 99},
    {"MULTI1TYPE", 0, 4},
    {"MULTI2TYPE", 0, 4},
    {"ITOGMULTI1TYPE", 0, 4},
    {"ITOGMULTI2TYPE", 0, 4},
    {"PACKLABELFORMAT", 0, 59},
    {"SELLDATE", 0, 65535},
    {"SELLTIME", 0, 65535},
    {"USEDDATE", 0, 65535},
    {"PACKEDDATE", 0, 65535},
    {"PACKEDTIME", 0, 65535},
    {"QUANTITY", 0, 65535},
    {"nSPECMESS", 0, 255},
    {"nINGRED", 0, 255},
    {"WGRP", 1, std::numeric_limits<std::int32_t>::max()},
    {"DEP", 0, std::numeric_limits<std::int32_t>::max()},
};

// Maps the aliases to schema columns: "price" gives UNITPRICE and "name3" gives COMMODITY3. Any
// other name, including "NAME5", comes back as given, not upper-cased.
QString canonicalName(const QString& name) {
    const QString upper = name.toUpper();
    if (upper == QLatin1String("PRICE"))
        return QStringLiteral("UNITPRICE");
    if (upper.size() == 5 && upper.startsWith(QLatin1String("NAME")) &&
        upper[4] >= QLatin1Char('1') && upper[4] <= QLatin1Char('4'))
        return QStringLiteral("COMMODITY") + upper[4];
    return name;
}

// Integers default to the 32-bit signed range unless kRanges or L1Format narrows them. Empty or
// non-numeric text fails toLongLong, so it takes the same error as an out-of-range number. For
// example, GLAZE=10000 gives "GLAZE must be a whole number from 0 to 9999".
std::optional<QVariant> parseInteger(const FieldDef& field, const QString& text, QString* error) {
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    qint64 lowest = std::numeric_limits<std::int32_t>::min();
    qint64 highest = std::numeric_limits<std::int32_t>::max();
    for (const CodeRange& range : kRanges) {
        if (field.name.compare(QLatin1String(range.column), Qt::CaseInsensitive) == 0) {
            lowest = range.lowest;
            highest = range.highest;
        }
    }
    // Unlike the kRanges lookup, this comparison is case-sensitive against the schema's spelling.
    const bool labelFormat = field.name == QLatin1String("L1Format");
    if (labelFormat) {
        lowest = 1;
        highest = 115;
    }
    // 255 is accepted only for L1Format, as a value outside its 1 to 115 range.
    const bool inRange =
        ok && ((number >= lowest && number <= highest) || (labelFormat && number == 255));
    if (!inRange) {
        *error = QStringLiteral("%1 must be a whole number from %2 to %3%4")
                     .arg(field.name)
                     .arg(lowest)
                     .arg(highest)
                     .arg(labelFormat ? QStringLiteral(" or 255") : QString());
        return std::nullopt;
    }
    return QVariant(number);
}

// Dispatches on the column's type. Every other type, DateTime among them, is refused, so such
// columns cannot be set by name.
std::optional<QVariant> parseValue(const FieldDef& field, const QString& text, QString* error) {
    switch (field.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Word:
        return parseInteger(field, text, error);
    case FieldType::Float: {
        // Fixed4 limits the value to four decimals. Negative values are refused, and the value is
        // stored as a double.
        const auto value = platform::Fixed4::parse(text.trimmed());
        if (!value || value->raw() < 0) {
            *error = QStringLiteral("%1 must be a number of at least 0 with at most four decimals")
                         .arg(field.name);
            return std::nullopt;
        }
        // A scale's price field holds eight digits of cents.
        if (field.name == QLatin1String("UNITPRICE") && value->raw() > kHighestPriceRaw) {
            *error = QStringLiteral("UNITPRICE must be at most 999999.99");
            return std::nullopt;
        }
        return QVariant(value->toDouble());
    }
    case FieldType::Boolean: {
        // Accepts true/1/yes and false/0/no in any case once surrounding spaces are trimmed.
        const QString lower = text.trimmed().toLower();
        if (lower == QLatin1String("true") || lower == QLatin1String("1") ||
            lower == QLatin1String("yes"))
            return QVariant(true);
        if (lower == QLatin1String("false") || lower == QLatin1String("0") ||
            lower == QLatin1String("no"))
            return QVariant(false);
        *error = QStringLiteral("%1 must be true or false").arg(field.name);
        return std::nullopt;
    }
    case FieldType::Text:
        // isDigit alone would also pass non-ASCII digits, so the code-point bound keeps QUANTSYM
        // to '0' through '9'. Text values are not trimmed: spaces count and are stored.
        if (field.name == QLatin1String("QUANTSYM") &&
            (text.size() != 1 || !text[0].isDigit() || text[0].unicode() > '9')) {
            *error = QStringLiteral("QUANTSYM must be one digit");
            return std::nullopt;
        }
        // The length is counted in QString characters against the schema's size.
        if (text.size() > field.size) {
            *error =
                QStringLiteral("%1 holds at most %2 characters").arg(field.name).arg(field.size);
            return std::nullopt;
        }
        return QVariant(text);
    default:
        *error = QStringLiteral("%1 cannot be set").arg(field.name);
        return std::nullopt;
    }
}

// By the column's type: SQLite hands booleans back as integers.
QString textOf(const QVariant& value, FieldType type) {
    // A null column gives empty text. Floats are formatted through Fixed4, so they show with the
    // same decimals that parsing accepts.
    if (value.isNull())
        return QString();
    if (type == FieldType::Float)
        return platform::Fixed4::fromDouble(value.toDouble()).toString();
    if (type == FieldType::Boolean)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (type == FieldType::DateTime)
        return pluChangeText(value);
    return value.toString();
}

// Writes the values into the existing PLU's rows, one statement per table, and
// stamps the PLU's change time; throws DatabaseError. False and *error when a
// value refers to a group that does not exist.
bool writeFields(const QSqlDatabase& db, qint64 pluNumber, const QList<PluFieldValue>& values,
                 const QDateTime& changed, QString* error) {
    // Assignments and parameters are collected per table before any statement runs. A refused
    // group therefore returns before anything is written.
    QStringList pluColumns;
    QVariantList pluParams;
    QStringList plu2Columns;
    QVariantList plu2Params;
    for (const PluFieldValue& value : values) {
        // Only WGRP is checked against another table. This refusal is the only way writeFields
        // returns false.
        if (value.column == QLatin1String("WGRP") &&
            !hasRow(db, QStringLiteral("select 1 from TMGROUP where MGROUPCODE=?"),
                    {value.value})) {
            *error = QStringLiteral("group %1 does not exist").arg(value.value.toLongLong());
            return false;
        }
        // Columns come from the schema, never from the caller's text. A column
        // named twice (PRICE and UNITPRICE) takes the later value.
        const bool plu2 = value.table == QLatin1String("TPLU2");
        QStringList& columns = plu2 ? plu2Columns : pluColumns;
        QVariantList& params = plu2 ? plu2Params : pluParams;
        const QString assignment = value.column + QStringLiteral(" = ?");
        // Replacing the earlier parameter in place keeps each parameter at the same position as
        // its "?".
        const qsizetype earlier = columns.indexOf(assignment);
        if (earlier >= 0) {
            params[earlier] = value.value;
            continue;
        }
        columns << assignment;
        params << value.value;
    }
    // The TPLU2 row is created first when missing, so the update that follows has a row to change.
    if (!plu2Columns.isEmpty()) {
        if (!hasRow(db, QStringLiteral("select 1 from TPLU2 where PLUNUMBER=?"), {pluNumber}))
            runSql(db, QStringLiteral("insert into TPLU2 (PLUNUMBER) values (?)"), {pluNumber});
        runSql(db,
               QStringLiteral("update TPLU2 set %1 where PLUNUMBER = ?")
                   .arg(plu2Columns.join(QLatin1Char(','))),
               plu2Params << pluNumber);
    }
    // TPLU is always updated, even when every value is a TPLU2 column or there are none, so the
    // change time is stamped each time. The parameters are the values, then CHANGED, then the
    // number, matching the statement's placeholders.
    pluColumns << QStringLiteral("CHANGED = ?");
    runSql(db,
           QStringLiteral("update TPLU set %1 where PLUNUMBER = ?")
               .arg(pluColumns.join(QLatin1Char(','))),
           pluParams << changed << pluNumber);
    return true;
}

// Both tables' columns in one statement; TPLU2's PLUNUMBER tells whether it
// has a row.
const QString& readFieldsSql() {
    // Built once from the schema. All TPLU columns come first, then all TPLU2 columns, and
    // readFields relies on that order. The text ends at "PLUNUMBER=" so callers append "?" or the
    // number.
    static const QString sql = [] {
        QStringList columns;
        for (const char* tableName : {"TPLU", "TPLU2"}) {
            const TableDef* table = findTable(QLatin1String(tableName));
            const QString alias =
                table->name == QLatin1String("TPLU") ? QStringLiteral("p.") : QStringLiteral("q.");
            for (const FieldDef& field : table->fields)
                columns << alias + field.name;
        }
        return QStringLiteral("select %1 from TPLU p left join TPLU2 q on "
                              "q.PLUNUMBER=p.PLUNUMBER where p.PLUNUMBER=")
            .arg(columns.join(QLatin1Char(',')));
    }();
    return sql;
}

// Every field of the PLU and its TPLU2 row as (FIELD, text); empty when the PLU
// does not exist. Throws DatabaseError. On SQLite through the engine's own
// statement: QtSql's column set-up for a hundred columns cost more than the read.
QList<QPair<QString, QString>> readFields(const QSqlDatabase& db, qint64 pluNumber) {
    const TableDef* plu = findTable(QStringLiteral("TPLU"));
    const TableDef* plu2 = findTable(QStringLiteral("TPLU2"));
    // Index of the first TPLU2 column in the result row.
    const int plu2Start = int(plu->fields.size());
    // Takes a column-index accessor, so the SQLite and QtSql paths share one conversion.
    const auto fieldsOf = [&](const auto& value) {
        QList<QPair<QString, QString>> fields;
        fields.reserve(plu2Start + int(plu2->fields.size()));
        for (int i = 0; i < plu2Start; ++i) {
            const FieldDef& field = plu->fields[std::size_t(i)];
            fields.append({field.name, textOf(value(i), field.type)});
        }
        // TPLU2's PLUNUMBER is null from the left join when the PLU has no TPLU2 row. Only TPLU
        // fields are listed then.
        int plu2Number = -1;
        for (int i = 0; i < int(plu2->fields.size()); ++i)
            if (plu2->fields[std::size_t(i)].name == QLatin1String("PLUNUMBER"))
                plu2Number = i;
        if (plu2Number < 0 || value(plu2Start + plu2Number).isNull())
            return fields;
        for (int i = 0; i < int(plu2->fields.size()); ++i) {
            // Skipped so that PLUNUMBER appears once, from TPLU.
            if (i == plu2Number)
                continue;
            const FieldDef& field = plu2->fields[std::size_t(i)];
            fields.append({field.name, textOf(value(plu2Start + i), field.type)});
        }
        return fields;
    };
    // A non-null handle means the connection is SQLite, and the engine statement is used with a
    // bound number.
    if (sqlite3* handle = sqliteHandle(db)) {
        SqliteStatement statement(handle, readFieldsSql() + QLatin1Char('?'));
        statement.bind(1, pluNumber);
        if (!statement.next())
            return {};
        return fieldsOf([&statement](int column) { return statement.value(column); });
    }
    // The number in the text: one round trip instead of a prepared statement's three.
    QSqlQuery query = runSql(db, readFieldsSql() + QString::number(pluNumber));
    if (!query.next())
        return {};
    return fieldsOf([&query](int column) { return query.value(column); });
}

// The last WGRP wins, the same rule writeFields uses for a column named twice.
std::optional<int> groupOf(const QList<PluFieldValue>& values) {
    std::optional<int> group;
    for (const PluFieldValue& value : values)
        if (value.column == QLatin1String("WGRP"))
            group = value.value.toInt();
    return group;
}

} // namespace

// TPLU is searched before TPLU2, so a name in both tables, such as PLUNUMBER, resolves to TPLU.
const FieldDef* findPluField(const QString& name) {
    const QString canonical = canonicalName(name.trimmed());
    for (const char* tableName : {"TPLU", "TPLU2"}) {
        const TableDef* table = findTable(QLatin1String(tableName));
        if (const FieldDef* field = table ? table->field(canonical) : nullptr)
            return field;
    }
    return nullptr;
}

std::optional<PluFieldValue> parsePluAssignment(const QString& assignment, QString* error) {
    // A result of -1 (no '=') and 0 (an empty name, as in "=5") are both refused. The value is
    // everything after the first '=', so "NAME1=a=b" sets "a=b".
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    if (equals <= 0) {
        *error = QStringLiteral("'%1' is not FIELD=VALUE").arg(assignment);
        return std::nullopt;
    }
    const QString name = canonicalName(assignment.left(equals).trimmed());
    const QString text = assignment.mid(equals + 1);
    for (const char* tableName : {"TPLU", "TPLU2"}) {
        const TableDef* table = findTable(QLatin1String(tableName));
        const FieldDef* field = table ? table->field(name) : nullptr;
        if (!field)
            continue;
        // PLUNUMBER is always found in TPLU first, so this refusal covers both tables.
        if (field->name == QLatin1String("PLUNUMBER")) {
            *error = QStringLiteral("PLUNUMBER cannot be changed");
            return std::nullopt;
        }
        const auto value = parseValue(*field, text, error);
        if (!value)
            return std::nullopt;
        return PluFieldValue{table->name, field->name, *value};
    }
    *error = QStringLiteral("unknown PLU field '%1'").arg(assignment.left(equals));
    return std::nullopt;
}

// Here error may be null; fail writes the message only when a pointer is given.
bool PluEditor::SetPluFields(qint64 pluNumber, const QList<PluFieldValue>& values,
                             QString* error) const {
    const auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        // Existence is checked inside the transaction, and a missing PLU returns without
        // committing.
        if (!hasRow(db, QStringLiteral("select 1 from TPLU where PLUNUMBER=?"), {pluNumber}))
            return fail(QStringLiteral("PLU %1 does not exist").arg(pluNumber));
        QString refused;
        if (!writeFields(db, pluNumber, values, pluChangeTime(), &refused))
            return fail(refused);
        transaction.commit();
        return true;
    } catch (const DatabaseError& failure) {
        // The failure goes both to the error sink and back to the caller.
        context_.reportDatabaseError(46, "Working with PLU table", failure.message());
        return fail(failure.message());
    }
}

// Created and Updated are committed; a Refused result is left uncommitted. Here error must not be
// null.
PutPluResult PluEditor::inOwnTransaction(const std::function<PutPluResult()>& work,
                                         QString* error) const {
    try {
        SqlTransaction transaction(context_.db());
        const PutPluResult result = work();
        if (result != PutPluResult::Refused)
            transaction.commit();
        return result;
    } catch (const DatabaseError& failure) {
        context_.reportDatabaseError(46, "Working with PLU table", failure.message());
        *error = failure.message();
        return PutPluResult::Failed;
    }
}

PutPluResult PluEditor::PutPlu(qint64 pluNumber, const QList<PluFieldValue>& values,
                               QString* error) const {
    return inOwnTransaction([&] { return PutPluInTransaction(pluNumber, values, error); }, error);
}

PutPluResult PluEditor::PutPluInTransaction(qint64 pluNumber, const QList<PluFieldValue>& values,
                                            QString* error,
                                            QList<QPair<QString, QString>>* stored) const {
    const bool groupToDvc = context_.settings.Communication.GroupToDVC;
    const std::optional<int> group = groupOf(values);
    // Checked only when the values include WGRP. With GroupToDVC, PLU 234567 in group 3 is refused
    // because '2' differs from "3", while PLU 12345 passes because it has five digits.
    if (group && groupToDvc &&
        !pluNumberMatchesGroup(QString::number(pluNumber), QString::number(*group))) {
        *error = QStringLiteral("WGRP: PLU %1 does not begin with the digit of group %2")
                     .arg(pluNumber)
                     .arg(*group);
        return PutPluResult::Refused;
    }
    const QSqlDatabase db = context_.db();
    const bool exists =
        hasRow(db, QStringLiteral("select 1 from TPLU where PLUNUMBER=?"), {pluNumber});
    if (!exists) {
        if (!group) {
            *error = QStringLiteral("WGRP: required for a new PLU");
            return PutPluResult::Refused;
        }
        // The same rule nextPluNumberAfter skips. With GroupToDVC, 200000 is refused, and so is
        // any number below 1.
        if (pluNumber < 1 || pluNumber % (groupToDvc ? 100000 : 1000000) == 0) {
            *error = QStringLiteral("PLUNUMBER: %1 cannot be shown by the devices").arg(pluNumber);
            return PutPluResult::Refused;
        }
        // An empty result is taken as a missing group. Otherwise the new PLU takes the group's
        // LNKDEPCODE as its department.
        const std::optional<QVariant> department = singleValue(
            db, QStringLiteral("select LNKDEPCODE from TMGROUP where MGROUPCODE=?"), {*group});
        if (!department) {
            *error = QStringLiteral("WGRP: group %1 does not exist").arg(*group);
            return PutPluResult::Refused;
        }
        // The row with defaults is inserted before writeFields, so its TPLU update finds the row.
        CatalogueRecords::InsertNewPlu(db, context_.settings, pluNumber, department->toInt(),
                                       *group);
    }
    QString refused;
    // The new row may already exist at this point. Returning Refused leaves it to
    // inOwnTransaction's skipped commit or the caller's savepoint. The prefix names WGRP because a
    // missing group is writeFields' only refusal.
    if (!writeFields(db, pluNumber, values, pluChangeTime(), &refused)) {
        *error = QStringLiteral("WGRP: ") + refused;
        return PutPluResult::Refused;
    }
    // The read-back runs in the same transaction. An empty result means the row is gone, and it is
    // raised as a database error so the caller rolls back.
    if (stored) {
        *stored = readFields(db, pluNumber);
        if (stored->isEmpty())
            throw DatabaseError(QStringLiteral("PLU %1 was not stored").arg(pluNumber));
    }
    return exists ? PutPluResult::Updated : PutPluResult::Created;
}

PutPluResult PluEditor::SetManyPlus(const QList<QPair<qint64, QList<PluFieldValue>>>& rows,
                                    QList<qint64>* missing, QString* error) const {
    return inOwnTransaction([&] { return SetManyPlusInTransaction(rows, missing, error); }, error);
}

// Every PLU number of both tables and every group code is loaded into sets once, so validation and
// TPLU2 creation need no query per row.
PutPluResult
PluEditor::SetManyPlusInTransaction(const QList<QPair<qint64, QList<PluFieldValue>>>& rows,
                                    QList<qint64>* missing, QString* error) const {
    const QSqlDatabase db = context_.db();
    QSet<qint64> known;
    QSet<qint64> withTplu2;
    for (const char* table : {"TPLU", "TPLU2"}) {
        QSqlQuery query =
            runSql(db, QStringLiteral("select PLUNUMBER from %1").arg(QLatin1String(table)));
        // table[4] is '2' for "TPLU2" and the terminating '\0' for "TPLU".
        QSet<qint64>& numbers = table[4] == '2' ? withTplu2 : known;
        while (query.next())
            numbers.insert(query.value(0).toLongLong());
    }
    QSet<qint64> groups;
    QSqlQuery groupQuery = runSql(db, QStringLiteral("select MGROUPCODE from TMGROUP"));
    while (groupQuery.next())
        groups.insert(groupQuery.value(0).toLongLong());
    // Every row is checked before any write. Missing numbers are collected across all rows, but
    // the first unknown group returns at once.
    for (const auto& [number, values] : rows) {
        if (!known.contains(number))
            missing->append(number);
        for (const PluFieldValue& value : values)
            if (value.column == QLatin1String("WGRP") &&
                !groups.contains(value.value.toLongLong())) {
                *error =
                    QStringLiteral("WGRP: group %1 does not exist").arg(value.value.toLongLong());
                return PutPluResult::Refused;
            }
    }
    if (!missing->isEmpty())
        return PutPluResult::Refused;
    const QDateTime changed = pluChangeTime();
    // Stamps CHANGED for rows whose values touch only TPLU2, or that have no values.
    QSqlQuery stamp(db);
    if (!stamp.prepare(QStringLiteral("update TPLU set CHANGED = ? where PLUNUMBER = ?")))
        throw DatabaseError(stamp.lastError().text());
    // The change time is bound once at index 0. Only the number is rebound for each row.
    stamp.bindValue(0, changed);
    // One prepared statement per column, reused for every row; a TPLU column's
    // statement stamps the change time too.
    std::map<QString, QSqlQuery> updates;
    for (const auto& [number, values] : rows) {
        bool stamped = false;
        for (const PluFieldValue& value : values) {
            // The TPLU2 row is inserted at the first TPLU2 value of a number and remembered, so it
            // is inserted only once.
            if (value.table == QLatin1String("TPLU2") && !withTplu2.contains(number)) {
                runSql(db, QStringLiteral("insert into TPLU2 (PLUNUMBER) values (?)"), {number});
                withTplu2.insert(number);
            }
            // try_emplace builds a QSqlQuery on db only for a new table.column key, so each
            // statement is prepared once.
            const auto [it, added] =
                updates.try_emplace(value.table + QLatin1Char('.') + value.column, db);
            const bool plu = value.table == QLatin1String("TPLU");
            if (added &&
                !it->second.prepare(QStringLiteral("update %1 set %2 = ?%3 where PLUNUMBER = ?")
                                        .arg(value.table, value.column,
                                             plu ? QStringLiteral(", CHANGED = ?") : QString())))
                throw DatabaseError(it->second.lastError().text());
            // Bind order follows the placeholders: the value, CHANGED for TPLU only, then
            // PLUNUMBER.
            int index = 0;
            it->second.bindValue(index++, value.value);
            if (plu)
                it->second.bindValue(index++, changed);
            it->second.bindValue(index, number);
            if (!it->second.exec())
                throw DatabaseError(it->second.lastError().text());
            stamped = stamped || plu;
        }
        if (stamped)
            continue;
        stamp.bindValue(1, number);
        if (!stamp.exec())
            throw DatabaseError(stamp.lastError().text());
    }
    // Only existing PLUs reach this point, so the result is always Updated.
    return PutPluResult::Updated;
}

// An empty read means the PLU does not exist. Database errors are reported under context 46 and
// also give nullopt.
std::optional<QList<QPair<QString, QString>>> PluEditor::PluFields(qint64 pluNumber) const {
    try {
        QList<QPair<QString, QString>> fields = readFields(context_.db(), pluNumber);
        if (fields.isEmpty())
            return std::nullopt;
        return fields;
    } catch (const DatabaseError& failure) {
        context_.reportDatabaseError(46, "Working with PLU table", failure.message());
        return std::nullopt;
    }
}

// With a group, the code is bound as a parameter; without one, every PLU is listed.
std::optional<QList<PluSummary>> PluEditor::ListPlus(std::optional<int> group) const {
    try {
        const QString columns = QStringLiteral(
            "select PLUNUMBER, WGRP, UNITPRICE, COMMODITY1, COMMODITY2, COMMODITY3, COMMODITY4 "
            "from TPLU");
        QSqlQuery query =
            group ? runSql(context_.db(),
                           columns + QStringLiteral(" where WGRP=? order by PLUNUMBER"), {*group})
                  : runSql(context_.db(), columns + QStringLiteral(" order by PLUNUMBER"));
        QList<PluSummary> plus;
        while (query.next()) {
            PluSummary plu{query.value(0).toLongLong(), query.value(1).toInt(),
                           query.value(2).toDouble(), QString()};
            // Columns 3 to 6 are COMMODITY1 to COMMODITY4, joined with no separator.
            for (int line = 3; line < 7; ++line)
                plu.name += query.value(line).toString();
            plus.append(plu);
        }
        return plus;
    } catch (const DatabaseError& failure) {
        context_.reportDatabaseError(46, "Working with PLU table", failure.message());
        return std::nullopt;
    }
}

} // namespace zendra::catalogue
