// Keyboard layouts; see keyboard_layouts.h.
#include "catalogue/operations/keyboard_layouts.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/schema.h"
#include "catalogue/schema_codes.h"
#include "catalogue/settings.h"

#include <QSqlQuery>

namespace zendra::catalogue {

void insertEmptyLayoutRow(const QSqlDatabase& db, int device) {
    // Checking first makes the call repeatable: an existing row keeps its keys and operator flag,
    // and only a missing row is inserted.
    if (hasRow(db, QStringLiteral("select 1 from ScaleKbrd where Num = ?"), {device}))
        return;
    // Builds 122 columns: Num and OPER_KEY, then Key1 to Key120 with every key 0, matching the
    // values list position by position.
    QStringList columns{QStringLiteral("Num"), QStringLiteral("OPER_KEY")};
    QVariantList values{device, false};
    for (int key = 1; key <= kKeyboardKeys; ++key) {
        columns << QStringLiteral("Key%1").arg(key);
        values << 0;
    }
    insertRow(db, QStringLiteral("ScaleKbrd"), columns, values);
}

bool KeyboardLayouts::CreateLayout(int device) const {
    try {
        insertEmptyLayoutRow(context_.db(), device);
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(24, "Working with layouts table", error.message());
        return false;
    }
}

bool KeyboardLayouts::AssignKey(int device, int key, int value, bool functionKey) const {
    // The range check comes before the key number goes into the column name, so Key%1 always names
    // one of the 120 columns.
    if (key < 1 || key > kKeyboardKeys)
        return false;
    try {
        QSqlQuery query = runSql(
            context_.db(), QStringLiteral("update ScaleKbrd set Key%1 = ? where Num = ?").arg(key),
            {functionKey ? value + kFunctionKeyBase : value, device});
        // Zero rows affected means the device has no layout row, which gives false without a
        // report.
        return query.numRowsAffected() > 0;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(53, "Working with layouts table", error.message());
        return false;
    }
}

bool KeyboardLayouts::SetOperatorKey(int device, bool on) const {
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("update ScaleKbrd set OPER_KEY = ? where Num = ?"),
                   {on, device});
        return query.numRowsAffected() > 0;
    } catch (const DatabaseError&) {
        // Errors here are not reported; the caller only gets false.
        return false;
    }
}

std::optional<KeyboardLayoutRow> KeyboardLayouts::ReadLayout(int device) const {
    try {
        // The device must exist in SETUP. A missing device gives nullopt without a report, before
        // the layout is read.
        const auto type = singleValue(
            context_.db(), QStringLiteral("select Type from SETUP where NUM = ?"), {device});
        if (!type)
            return std::nullopt;
        QStringList columns{QStringLiteral("OPER_KEY")};
        for (int key = 1; key <= kKeyboardKeys; ++key)
            columns << QStringLiteral("Key%1").arg(key);
        QSqlQuery query = runSql(context_.db(),
                                 QStringLiteral("select %1 from ScaleKbrd where Num = ?")
                                     .arg(columns.join(QLatin1Char(','))),
                                 {device});
        // A device without a ScaleKbrd row also gives nullopt without a report.
        if (!query.next())
            return std::nullopt;
        KeyboardLayoutRow row;
        row.device = device;
        row.type = type->toInt();
        // Column 0 is OPER_KEY and column k is Key k, so key 1 is read from column 1 into keys[0].
        row.operatorKey = query.value(0).toBool();
        for (int key = 1; key <= kKeyboardKeys; ++key)
            row.keys[static_cast<std::size_t>(key - 1)] = query.value(key).toInt();
        return row;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(24, "Working with layouts table", error.message());
        return std::nullopt;
    }
}

std::optional<QList<KeyChoice>> KeyboardLayouts::PluChoices(int device) const {
    try {
        // The expression that builds the name text depends on the connection's SQL dialect.
        const QString name = pluNameExpression(context_.connection.dialect());
        // With GroupToDVC set, only PLUs whose WGRP is bound to the device in WAAGLOAD under the
        // group tag are offered; otherwise every PLU is.
        QSqlQuery query =
            context_.settings.Communication.GroupToDVC
                ? runSql(context_.db(),
                         QStringLiteral("select PLUNUMBER, %1 from TPLU where WGRP in (select "
                                        "OBJNUM from WAAGLOAD where WagNum = ? and ObjTag = ?) "
                                        "order by PLUNUMBER")
                             .arg(name),
                         {device, int(TagGroup)})
                : runSql(context_.db(),
                         QStringLiteral("select PLUNUMBER, %1 from TPLU order by PLUNUMBER")
                             .arg(name));
        QList<KeyChoice> choices;
        while (query.next())
            choices.append({query.value(0).toLongLong(), query.value(1).toString()});
        return choices;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return std::nullopt;
    }
}

std::optional<QList<KeyChoice>> KeyboardLayouts::FunctionChoices() const {
    try {
        QSqlQuery query = runSql(
            context_.db(),
            QStringLiteral("select FUNCNUMBER, FUNCNAME from functions order by FUNCNUMBER"));
        QList<KeyChoice> choices;
        while (query.next())
            choices.append({query.value(0).toLongLong(), query.value(1).toString()});
        return choices;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(24, "Working with layouts table", error.message());
        return std::nullopt;
    }
}

} // namespace zendra::catalogue
