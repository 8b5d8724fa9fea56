// Rows of the editor's reference tables; see reference_rows.h.
#include "catalogue/tree/reference_rows.h"

#include "catalogue/dialect.h"
#include "catalogue/operations/sql_support.h"

#include <QSqlQuery>
#include <algorithm>

namespace zendra::catalogue {

namespace {

// Builds prefix + n + suffix for each n from first to last inclusive. For example, ("SHOPNAME", 1,
// 3) gives SHOPNAME1, SHOPNAME2 and SHOPNAME3.
QStringList numbered(const QString& prefix, int first, int last, const QString& suffix = {}) {
    QStringList columns;
    for (int n = first; n <= last; ++n)
        columns << prefix + QString::number(n) + suffix;
    return columns;
}

} // namespace

namespace referenceTables {

// text-table shops: dm
ReferenceTable shops() {
    // Each table is given as its name, key column, value columns, and the number and text used
    // when an error is reported.
    return {QStringLiteral("TShop"), QStringLiteral("SHOPNUMBER"),
            numbered(QStringLiteral("SHOPNAME"), 1, 3), 38, "Working with shop table"};
}

// text-table ingredients: dm
ReferenceTable ingredients() {
    return {QStringLiteral("TINGR"), QStringLiteral("INGRNUMBER"),
            numbered(QStringLiteral("INGRNAME"), 1, 15), 41, "Working with ingredients table"};
}

// text-table messages: dm
ReferenceTable messages() {
    return {QStringLiteral("TMess"), QStringLiteral("MESSAGENUM"),
            numbered(QStringLiteral("MESSNAME"), 1, 8), 42, "Working with messages table"};
}

// text-table pluIngredients: dm
ReferenceTable pluIngredients() {
    return {QStringLiteral("TPLU"), QStringLiteral("PLUNUMBER"),
            numbered(QStringLiteral("INGRNAME"), 1, 15), 46, "Working with PLU table"};
}

// text-table pluMessages: dm
ReferenceTable pluMessages() {
    return {QStringLiteral("TPLU"), QStringLiteral("PLUNUMBER"),
            numbered(QStringLiteral("MESSNAME"), 1, 8), 46, "Working with PLU table"};
}

// text-table scrollMessages: dm
ReferenceTable scrollMessages() {
    return {QStringLiteral("SCROLLMESS"), QStringLiteral("ID"),
            numbered(QStringLiteral("SCROLLMESS"), 1, 3), 44, "Working with scroll messages table"};
}

// text-table tares: dm
ReferenceTable tares() {
    // Only this table passes a sixth field, false; the others leave it at its default.
    return {QStringLiteral("RecR"),
            QStringLiteral("TareTab"),
            {QStringLiteral("Name"), QStringLiteral("WghTare")},
            45,
            "Working with tare table",
            false};
}

// text-table branches: dm
ReferenceTable branches() {
    return {QStringLiteral("Filiaxs"),
            QStringLiteral("ID"),
            {QStringLiteral("NAME"), QStringLiteral("EXPORTDIR"), QStringLiteral("ISENABLED")},
            321,
            "Working with branches table"};
}

// text-table logotypes: dm
ReferenceTable logotypes() {
    return {QStringLiteral("LOGOTYPE"),
            QStringLiteral("ID"),
            {QStringLiteral("IMAGE")},
            39,
            "Working with logotypes table"};
}

// text-table pictures: dm
ReferenceTable pictures() {
    return {QStringLiteral("pictures"),
            QStringLiteral("PICTNUMBER"),
            {QStringLiteral("PICTNAME"), QStringLiteral("PICTDATA")},
            40,
            "Working with pictures table"};
}

// text-table pictureScrolls: dm
ReferenceTable pictureScrolls() {
    // 24 scrolls times 4 suffixes gives 96 columns, in the order SCROLL1PICTNUM, SCROLL1TYPE,
    // SCROLL1TIME, SCROLL1COLOR, SCROLL2PICTNUM, and so on.
    QStringList columns;
    for (int n = 1; n <= 24; ++n) {
        for (const char* suffix : {"PICTNUM", "TYPE", "TIME", "COLOR"})
            columns << QStringLiteral("SCROLL%1").arg(n) + QLatin1String(suffix);
    }
    return {QStringLiteral("pictscroll"), QStringLiteral("NUM"), columns, 46,
            "Working with picture scrolling table"};
}

// text-table labelFormats: dm
ReferenceTable labelFormats() {
    return {
        QStringLiteral("LFormat"),
        QStringLiteral("ID"),
        {QStringLiteral("Name"), QStringLiteral("LFormat34Text"), QStringLiteral("LFormat38Text")},
        214,
        "Working with label formats table"};
}

} // namespace referenceTables

std::optional<std::vector<ReferenceRow>> ReferenceRows::Rows(const ReferenceTable& table) const {
    try {
        // Selects the key first, so query.value(i + 1) belongs to columns[i]. No SQL order is
        // given; the sort below sets it.
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("select %1, %2 from %3")
                                      .arg(table.key, table.columns.join(u", "), table.table));
        std::vector<ReferenceRow> rows;
        while (query.next()) {
            ReferenceRow row{query.value(0), {}};
            for (int i = 0; i < table.columns.size(); ++i)
                row.values << query.value(i + 1);
            rows.push_back(std::move(row));
        }
        // Ordered here: a text key ("10" after "9") sorts by its number.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ReferenceRow& a, const ReferenceRow& b) {
                             // Compares keys as numbers, so "9" sorts before "10". Keys that are
                             // not numbers read as 0, and stable_sort keeps rows with equal keys
                             // in the order the query returned them.
                             return a.key.toString().trimmed().toLongLong() <
                                    b.key.toString().trimmed().toLongLong();
                         });
        return rows;
    } catch (const DatabaseError& error) {
        // text-ids: ingredients (every ReferenceTable above)
        context_.reportDatabaseError(table.contextNumber, table.contextText, error.message());
        return std::nullopt;
    }
}

bool ReferenceRows::Insert(const ReferenceTable& table, const ReferenceRow& row) const {
    try {
        // Puts the key first to match the column list {key} + columns; row.values must hold one
        // value per column, in column order.
        QVariantList values{row.key};
        values << row.values;
        insertRow(context_.db(), table.table, QStringList{table.key} + table.columns, values);
        return true;
    } catch (const DatabaseError& error) {
        // text-ids: ingredients (every ReferenceTable above)
        context_.reportDatabaseError(table.contextNumber, table.contextText, error.message());
        return false;
    }
}

bool ReferenceRows::Update(const ReferenceTable& table, const ReferenceRow& row) const {
    try {
        QStringList assignments;
        for (const QString& column : table.columns)
            assignments << column + QStringLiteral("=?");
        // Binds the values for the assignments in column order, then the key for the where clause.
        QVariantList values = row.values;
        values << row.key;
        QSqlQuery query = runSql(context_.db(),
                                 QStringLiteral("update %1 set %2 where %3=?")
                                     .arg(table.table, assignments.join(u", "), table.key),
                                 values);
        // An update that matches no row is thrown as "Record not found", so it is reported and
        // returns false like a database error.
        if (query.numRowsAffected() == 0)
            throw DatabaseError(QStringLiteral("Record not found"));
        return true;
    } catch (const DatabaseError& error) {
        // text-ids: ingredients (every ReferenceTable above)
        context_.reportDatabaseError(table.contextNumber, table.contextText, error.message());
        return false;
    }
}

// Deleting a key that does not exist still returns true.
bool ReferenceRows::Delete(const ReferenceTable& table, const QVariant& key) const {
    try {
        runSql(context_.db(),
               QStringLiteral("delete from %1 where %2=?").arg(table.table, table.key), {key});
        return true;
    } catch (const DatabaseError& error) {
        // text-ids: ingredients (every ReferenceTable above)
        context_.reportDatabaseError(table.contextNumber, table.contextText, error.message());
        return false;
    }
}

} // namespace zendra::catalogue
