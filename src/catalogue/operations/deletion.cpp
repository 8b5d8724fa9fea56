// Deletions with their cascades; see deletion.h.
#include "catalogue/operations/deletion.h"

#include "catalogue/operations/record_digests.h"
#include "catalogue/operations/sql_support.h"

namespace zendra::catalogue {
namespace {

// One statement serves every binding deletion: OBJNUM is the object's number and OBJTAG its
// BindingKind, so group 5 and picture 5 have separate rows, and deleting one leaves the other's
// bindings in place.
const QString kPurgeBindings =
    QStringLiteral("Delete from WAAGLOAD Where (OBJNUM=?) AND (OBJTAG=?)");

} // namespace

bool Deletion::DeleteGroup(int group) const {
    try {
        const QSqlDatabase db = context_.db();
        // The transaction is committed only after all three statements succeed, so the group row,
        // its bindings and its PLUs go together or not at all.
        SqlTransaction transaction(db);
        runSql(db, QStringLiteral("Delete from TMGROUP Where MGROUPCODE=?"), {group});
        runSql(db, kPurgeBindings, {group, int(BindingKind::Group)});
        runSql(db, QStringLiteral("Delete from TPLU Where WGRP=?"), {group});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(47, "Working with groups table", error.message());
        return false;
    }
}

bool Deletion::DeletePlu(qint64 pluNumber) const {
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        // The table names are fixed literals put into the text with arg(); only the PLU number is
        // bound. The same number is removed from all three tables in this order.
        for (const char* table : {"TPLU", "TPLU2", "plu2mark"})
            runSql(db,
                   QStringLiteral("Delete from %1 Where (PLUNUMBER=?)")
                       .arg(QString::fromLatin1(table)),
                   {pluNumber});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(48, "Working with PLU table", error.message());
        return false;
    }
}

bool Deletion::DeleteDevice(int device) const {
    // Picks the message the catch shows. It is true only while the ScaleKbrd delete runs, so a
    // failure there reports the layouts table (29) and a failure in any other step reports the
    // scale record (27).
    bool inLayouts = false;
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        runSql(db, QStringLiteral("Delete from WaagLoad Where (WAGNUM=?)"), {device});
        runSql(db, QStringLiteral("Delete from plu2mark Where (SCALE=?)"), {device});
        inLayouts = true;
        runSql(db, QStringLiteral("Delete from ScaleKbrd Where Num=?"), {device});
        inLayouts = false;
        runSql(db, QStringLiteral("Delete from UserCNF Where (ScaleNum=?)"), {device});
        // This runs inside the same transaction, so if dropping the device's digests throws, the
        // rows deleted above are not committed either.
        DeviceRecordDigests(db).dropDevice(device);
        runSql(db, QStringLiteral("Delete from SETUP Where NUM=?"), {device});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        if (inLayouts)
            context_.reportDatabaseError(29, "Working with layouts table", error.message());
        else
            context_.reportDatabaseError(27, "Deleting scale record", error.message());
        return false;
    }
}

bool Deletion::DeleteUser(int userId) const {
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        // Configuration rows go before the user row. A failure in either leaves both in place, and
        // the caller gets false with nothing shown.
        runSql(db, QStringLiteral("delete from UserCNF where (USERID=?)"), {userId});
        runSql(db, QStringLiteral("delete from USERS where USERID=?"), {userId});
        transaction.commit();
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

bool Deletion::DetachIngredient(int ingredient) const {
    try {
        // A single statement, so no transaction is opened: each PLU whose nINGRED equals the
        // ingredient gets 0, and its CHANGED is stamped with pluChangeTime().
        runSql(context_.db(),
               QStringLiteral("update tplu set nINGRED = 0, CHANGED = ? where nINGRED = ?"),
               {pluChangeTime(), ingredient});
        return true;
    } catch (const DatabaseError&) {
        return false;
    }
}

bool Deletion::DeletePictureReferences(int picture) const {
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        runSql(db, kPurgeBindings, {picture, int(BindingKind::Picture)});
        // The scroll table holds the picture in 24 columns, SCROLL1PICTNUM to SCROLL24PICTNUM.
        // Each column is cleared where it holds the picture: with picture 7 in SCROLL3PICTNUM,
        // that cell becomes null while the row and its other steps stay.
        for (int step = 1; step <= 24; ++step) {
            const QString column = QStringLiteral("SCROLL%1PICTNUM").arg(step);
            runSql(db, QStringLiteral("update pictscroll set %1 = null where %1 = ?").arg(column),
                   {picture});
        }
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(313, "Error working with pictscroll table", error.message());
        return false;
    }
}

bool Deletion::DeleteLabelFormat(int labelFormat) const {
    try {
        const QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        // Bindings go before the LFormat row, both in the one transaction.
        runSql(db, kPurgeBindings, {labelFormat, int(BindingKind::LabelFormat)});
        runSql(db, QStringLiteral("delete from LFormat where ID=?"), {labelFormat});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        // Shown as a message box titled "Error".
        context_.errors.report({context_.dmText(212, "Error"),
                                context_.dmText(211, "Error worling with label format table") +
                                    QLatin1Char('\n') + error.message()});
        return false;
    }
}

bool Deletion::PurgeBindings(int objectNumber, BindingKind kind) const {
    try {
        // A single statement outside any transaction; the kind decides which bindings of that
        // number are deleted.
        runSql(context_.db(), kPurgeBindings, {objectNumber, int(kind)});
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(49, "Purging scale upload table", error.message());
        return false;
    }
}

} // namespace zendra::catalogue
