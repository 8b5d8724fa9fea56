// PLU number checks; see plu_numbers.h.
#include "catalogue/operations/plu_numbers.h"

#include "catalogue/operations/plu_number_rules.h"
#include "catalogue/settings.h"

#include <QSqlQuery>
#include <QVariant>

namespace zendra::catalogue {

// Takes GroupToDVC as it is stored now; the overload below lets a caller test a value before
// storing it.
std::optional<QString> PluNumbers::InvalidPluNumbers() const {
    return InvalidPluNumbers(context_.settings.Communication.GroupToDVC);
}

std::optional<QString> PluNumbers::InvalidPluNumbers(bool groupToDvc) const {
    try {
        // LIKE needs text, so the numeric PLU number is cast to varchar(64) on PostgreSQL and to
        // text on the other engines before it is matched against the pattern from
        // invalidPluNumberPattern.
        const QString cast = context_.connection.engine() == Engine::PostgreSQL
                                 ? QStringLiteral("cast(plunumber as varchar(64))")
                                 : QStringLiteral("cast(plunumber as text)");
        QSqlQuery query =
            runSql(context_.db(),
                   QStringLiteral("select plunumber, commodity1 from tplu where %1 like ? order by "
                                  "plunumber")
                       .arg(cast),
                   {invalidPluNumberPattern(groupToDvc)});
        // Each match adds a line break first, so a non-empty result always begins with one; for
        // example, PLU 42 with COMMODITY1 "Apple" adds "\n42 Apple", and no matches give an empty
        // string rather than nullopt.
        QString list;
        while (query.next())
            list += QLatin1Char('\n') + query.value(0).toString() + QLatin1Char(' ') +
                    query.value(1).toString();
        return list;
    } catch (const DatabaseError& error) {
        // Reported under context 46; nullopt tells the caller the check failed, which is different
        // from an empty list.
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return std::nullopt;
    }
}

std::optional<QString> PluNumbers::PluNumberTaken(qint64 pluNumber, const QString& article) const {
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("select ARTNR from TPLU where PLUNUMBER = ?"),
                   {pluNumber});
        // No row means nobody uses the number.
        if (!query.next())
            return std::nullopt;
        const QString stored = query.value(0).toString();
        // An article keeping its own number is not a conflict.
        if (stored == article)
            return std::nullopt;
        return stored;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(209, "Checking PLU number", error.message());
        return std::nullopt;
    }
}

bool PluNumbers::CheckPluNumberPrefix(qint64 pluNumber, int group) const {
    // While GroupToDVC is off, any prefix passes.
    if (!context_.settings.Communication.GroupToDVC)
        return true;
    // Both values go in as decimal text, so the rule compares digits, not magnitudes.
    return pluNumberMatchesGroup(QString::number(pluNumber), QString::number(group));
}

qint64 PluNumbers::DeviceVisiblePluNumber(qint64 pluNumber) const {
    return deviceVisiblePluNumber(pluNumber, context_.settings.Communication.GroupToDVC);
}

} // namespace zendra::catalogue
