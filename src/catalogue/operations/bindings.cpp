// Bindings of objects to devices; see bindings.h.
#include "catalogue/operations/bindings.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/settings.h"

#include <QSqlQuery>

namespace zendra::catalogue {

// Reads every device number in SETUP, clears bindings that conflict under the kind's rule, then
// brings each device's row for this object into line with the marked set. Every statement runs on
// one transaction, and commit is reached only when none of them threw.
bool Bindings::SaveBindings(BindingKind kind, int objectNumber,
                            const QSet<int>& markedDevices) const {
    const int tag = int(kind);
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        QList<int> devices;
        // Only devices listed in SETUP are walked, so a marked number missing from SETUP never
        // gets a row.
        QSqlQuery all = runSql(db, QStringLiteral("select NUM from SETUP order by NUM"));
        while (all.next())
            devices << all.value(0).toInt();

        // Groups follow the one-per-device rule only when the GroupToDVC setting is on.
        const bool groupPerDevice =
            kind == BindingKind::Group && context_.settings.Communication.GroupToDVC;
        // A marked device loses every row of this tag, including this object's own, which the loop
        // below inserts again. Example: logotype 7 is on device 2 and device 2 is marked for
        // logotype 9; the delete removes 7 and the loop inserts 9.
        if (isOnePerDevice(kind) || groupPerDevice) {
            for (int device : devices) {
                if (markedDevices.contains(device))
                    runSql(db,
                           QStringLiteral("Delete from WAAGLOAD Where (WAGNum=?) and (ObjTAG=?)"),
                           {device, tag});
            }
        }
        // Every group binding of this object is removed on every device, so the loop below finds
        // none and inserts one row per marked device.
        if (kind == BindingKind::Group)
            runSql(db, QStringLiteral("Delete from WAAGLOAD Where ((ObjNUM=?) and (ObjTAG=?))"),
                   {objectNumber, tag});

        for (int device : devices) {
            const bool marked = markedDevices.contains(device);
            // Runs on the same transaction, so rows deleted above read as unbound here.
            const bool bound =
                hasRow(db,
                       QStringLiteral(
                           "select 1 from WAAGLOAD Where (ObjNUM=?) and (WAGNum=?) and (ObjTAG=?)"),
                       {objectNumber, device, tag});
            // Unmarked devices lose their row and marked ones gain one; rows that already match
            // are left alone.
            if (bound && !marked)
                runSql(db,
                       QStringLiteral(
                           "Delete from WAAGLOAD Where (ObjNUM=?) and (WAGNum=?) and (ObjTAG=?)"),
                       {objectNumber, device, tag});
            else if (!bound && marked)
                insertRow(
                    db, QStringLiteral("WAAGLOAD"),
                    {QStringLiteral("ObjNUM"), QStringLiteral("WAGNum"), QStringLiteral("ObjTAG")},
                    {objectNumber, device, tag});
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        // A DatabaseError skips the commit, is shown in the loading-table form and gives false.
        reportDialogError(error.message());
        return false;
    }
}

// distinct makes duplicate rows count once; nullopt after an error keeps a failure apart from an
// empty set.
std::optional<QSet<int>> Bindings::ShowBindings(BindingKind kind, int objectNumber) const {
    try {
        QSqlQuery query = runSql(
            context_.db(),
            QStringLiteral("Select distinct WAGNum from WAAGLOAD Where (ObjNUM=?) and (ObjTAG=?)"),
            {objectNumber, int(kind)});
        QSet<int> devices;
        while (query.next())
            devices.insert(query.value(0).toInt());
        return devices;
    } catch (const DatabaseError& error) {
        reportDialogError(error.message());
        return std::nullopt;
    }
}

// The subquery takes the PLU's group from TPLU.WGRP; a PLU missing from TPLU yields NULL, which
// matches no row, so the result is empty.
QString Bindings::DevicesOfPlu(qint64 pluNumber) const {
    try {
        QSqlQuery query = runSql(
            context_.db(),
            QStringLiteral("Select distinct WAGNum from WAAGLOAD Where (ObjTAG=?) and (ObjNUM="
                           "(select WGRP from TPLU where PLUNUMBER=?)) order by WAGNum"),
            {int(BindingKind::Group), pluNumber});
        QString devices;
        while (query.next())
            devices += QStringLiteral(" ->") + query.value(0).toString();
        return devices;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(16, "Getting PLU binding info", error.message());
        return QString();
    }
}

void Bindings::reportDialogError(const QString& message) const {
    // The first text is the title; the second carries the error class name, the message and the
    // advice line.
    context_.errors.report({QStringLiteral("Manipulation with scale loading table."),
                            QStringLiteral("Error ") + DatabaseError::className() +
                                QStringLiteral(" with message ") + message +
                                QStringLiteral("\nConsult with an administrator")});
}

} // namespace zendra::catalogue
