// Copy and paste of PLU properties; see plu_properties.h.
#include "catalogue/operations/plu_properties.h"

#include "catalogue/operations/sql_support.h"
#include "catalogue/settings.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zendra::catalogue {
namespace {

// Message and ingredient lines longer than this are cut by left() on copy.
constexpr int kLineLength = 100;

// Which of the message and ingredient data travel, by the current field flags.
struct TextChoice {
    bool messageTexts = false;
    bool ingredientTexts = false;
    bool messageNumber = false;
    bool ingredientNumber = false;
};

// Texts travel only when "in PLU" is on and "by reference" is off, and numbers only in the reverse
// case. When both flags have the same value, neither travels, and a paste leaves those columns
// untouched. For example, SpecMessByRef false and MessagesInPlu true gives messageTexts true and
// messageNumber false.
TextChoice textChoice(const Settings& settings) {
    const bool messByRef = settings.fieldFlag(FieldFlag::SpecMessByRef);
    const bool messInPlu = settings.fieldFlag(FieldFlag::MessagesInPlu);
    const bool ingrByRef = settings.fieldFlag(FieldFlag::IngredientsByRef);
    const bool ingrInPlu = settings.fieldFlag(FieldFlag::IngredientsInPlu);
    return {!messByRef && messInPlu, !ingrByRef && ingrInPlu, messByRef && !messInPlu,
            ingrByRef && !ingrInPlu};
}

} // namespace

bool PluProperties::CopyPluProperties(qint64 pluNumber) const {
    try {
        QSqlQuery query = runSql(
            context_.db(), QStringLiteral("Select * from TPlU Where PLUNUMBER=?"), {pluNumber});
        // A missing PLU returns false without a report and leaves the buffer as it was.
        if (!query.next())
            return false;
        const QSqlRecord row = query.record();
        // Reads the column as a 64-bit integer and narrows it to 16 bits.
        const auto u16 = [&row](const char* field) {
            return static_cast<std::uint16_t>(row.value(QLatin1String(field)).toLongLong());
        };
        buffer_.sellDays = u16("SELLDATE");
        buffer_.useDays = u16("USEDDATE");
        buffer_.packedDateOffset = u16("PACKEDDATE");
        buffer_.packedTimeOffset = u16("PACKEDTIME");
        buffer_.quantity = u16("QUANTITY");
        // QUANTSYM comes back as text; it is trimmed and parsed, and text that does not parse
        // becomes 0.
        buffer_.quantitySymbol = static_cast<std::uint8_t>(
            row.value(QStringLiteral("QUANTSYM")).toString().trimmed().toInt());
        buffer_.labelFormat =
            static_cast<std::uint8_t>(row.value(QStringLiteral("L1Format")).toLongLong());

        // Fields that this choice leaves out keep whatever an earlier copy put in the buffer.
        const TextChoice choice = textChoice(context_.settings);
        if (choice.messageTexts) {
            for (int line = 0; line < 8; ++line)
                buffer_.messageLines[std::size_t(line)] =
                    row.value(QStringLiteral("MESSNAME%1").arg(line + 1))
                        .toString()
                        .left(kLineLength);
        }
        if (choice.ingredientTexts) {
            for (int line = 0; line < 15; ++line)
                buffer_.ingredientLines[std::size_t(line)] =
                    row.value(QStringLiteral("INGRNAME%1").arg(line + 1))
                        .toString()
                        .left(kLineLength);
        }
        if (choice.messageNumber)
            buffer_.messageNumber =
                static_cast<std::uint8_t>(row.value(QStringLiteral("nSPECMESS")).toLongLong());
        if (choice.ingredientNumber)
            buffer_.ingredientNumber =
                static_cast<std::uint8_t>(row.value(QStringLiteral("nINGRED")).toLongLong());
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(50, "Copying PLU properties", error.message());
        return false;
    }
}

// text-lookup paste: dm caption "Copying PLU properties"
bool PluProperties::paste(const QString& where, const QVariant& key, int contextNumber,
                          bool missingIsFailure) const {
    // Placeholders bind by position, so every assignment added here needs a matching value, in the
    // same order, in `values`. MAINGRCODE is always written as 1, not taken from the buffer.
    QStringList assignments{QStringLiteral("MAINGRCODE=?"), QStringLiteral("SELLDATE=?"),
                            QStringLiteral("USEDDATE=?"),   QStringLiteral("PACKEDDATE=?"),
                            QStringLiteral("PACKEDTIME=?"), QStringLiteral("QUANTITY=?"),
                            QStringLiteral("QUANTSYM=?"),   QStringLiteral("L1Format=?")};
    QVariantList values{1,
                        int(buffer_.sellDays),
                        int(buffer_.useDays),
                        int(buffer_.packedDateOffset),
                        int(buffer_.packedTimeOffset),
                        int(buffer_.quantity),
                        QString::number(buffer_.quantitySymbol),
                        int(buffer_.labelFormat)};
    // The choice is recomputed from the settings at paste time. If the flags changed since the
    // copy, the buffer fields picked now are written as they are.
    const TextChoice choice = textChoice(context_.settings);
    if (choice.messageTexts) {
        for (int line = 0; line < 8; ++line) {
            assignments << QStringLiteral("MESSNAME%1=?").arg(line + 1);
            values << buffer_.messageLines[std::size_t(line)];
        }
    }
    if (choice.ingredientTexts) {
        for (int line = 0; line < 15; ++line) {
            assignments << QStringLiteral("INGRNAME%1=?").arg(line + 1);
            values << buffer_.ingredientLines[std::size_t(line)];
        }
    }
    if (choice.messageNumber) {
        assignments << QStringLiteral("nSPECMESS=?");
        values << int(buffer_.messageNumber);
    }
    if (choice.ingredientNumber) {
        assignments << QStringLiteral("nINGRED=?");
        values << int(buffer_.ingredientNumber);
    }
    assignments << QStringLiteral("CHANGED=?");
    // The key goes last to match the single ? in the where clause. One pluChangeTime value stamps
    // every row that a group paste touches.
    values << pluChangeTime() << key;
    try {
        const QSqlDatabase db = context_.db();
        // If runSql throws, the guard is destroyed before the catch runs and rolls the update
        // back.
        SqlTransaction transaction(db);
        QSqlQuery query = runSql(db,
                                 QStringLiteral("update TPLU set %1 where %2")
                                     .arg(assignments.join(QLatin1Char(',')), where),
                                 values);
        const bool changed = query.numRowsAffected() > 0;
        transaction.commit();
        // For one PLU (missingIsFailure true), zero affected rows means the PLU is missing and
        // gives false. For a group, an empty group still counts as success.
        return changed || !missingIsFailure;
    } catch (const DatabaseError& error) {
        // text-ids: paste
        context_.reportDatabaseError(contextNumber, "Copying PLU properties", error.message());
        return false;
    }
}

bool PluProperties::PastePluProperties(qint64 pluNumber) const {
    // A missing PLU makes this return false.
    return paste(QStringLiteral("PLUNUMBER=?"), pluNumber, 51, true);
}

bool PluProperties::PasteGroupProperties(int group) const {
    // A group with no PLUs returns true.
    return paste(QStringLiteral("WGRP=?"), group, 52, false);
}

} // namespace zendra::catalogue
