// Keyboard layouts; see keyboard_layouts.h.
#include "catalogue/operations/keyboard_layouts.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/schema.h"

#include <QSqlQuery>

namespace zendra::catalogue {

void insertEmptyLayoutRow(const QSqlDatabase& db, int device) {
    if (hasRow(db, QStringLiteral("select 1 from ScaleKbrd where Num = ?"), {device}))
        return;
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
    if (key < 1 || key > kKeyboardKeys)
        return false;
    try {
        QSqlQuery query = runSql(
            context_.db(), QStringLiteral("update ScaleKbrd set Key%1 = ? where Num = ?").arg(key),
            {functionKey ? value + kFunctionKeyBase : value, device});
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
        return false;
    }
}

} // namespace zendra::catalogue
