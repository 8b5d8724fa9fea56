// Numbers for new catalogue records; see numbering.h.
#include "catalogue/operations/numbering.h"

#include <QSqlQuery>
#include <QVariant>

namespace zendra::catalogue {
namespace {

// MAX over an empty table gives one row holding NULL, which this turns into nullopt just like
// having no row.
std::optional<qint64> singleNumber(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery query = runSql(db, sql);
    if (!query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// Both rows of the gap search, as two statements so their order is certain.
int gapSearch(const QSqlDatabase& db, const QString& table, const QString& column) {
    // This finds the smallest n+1 that is not itself present. For 1, 2, 3 and 5, the candidates
    // are 4 and 6, so the result is 4.
    const QString following = QStringLiteral("select min(s1.%2 + 1) from %1 s1 where not exists "
                                             "(select s2.%2 from %1 s2 where (s1.%2 + 1) = s2.%2)")
                                  .arg(table, column);
    const QString smallest = QStringLiteral("select min(s1.%2) from %1 s1").arg(table, column);
    const auto first = singleNumber(db, following);
    const auto second = singleNumber(db, smallest);
    // The results are narrowed to int before firstFreeNumber decides between them.
    return firstFreeNumber(first ? std::optional<int>(int(*first)) : std::nullopt,
                           second ? std::optional<int>(int(*second)) : std::nullopt);
}

} // namespace

// The result is 1 when the table is empty, when 1 is free (smallest existing above 1), or when
// there is no following free number. For example, {2, 3} gives 1, and {1, 2, 3, 5} gives 4.
int firstFreeNumber(std::optional<int> smallestFollowingFree, std::optional<int> smallestExisting) {
    if (!smallestExisting || *smallestExisting > 1 || !smallestFollowingFree)
        return 1;
    return *smallestFollowingFree;
}

// text-lookup nextAfterMaximum: dm
int Numbering::nextAfterMaximum(const char* sql, int contextNumber, const char* contextText) const {
    try {
        // The result is the maximum plus one, and an empty table gives 1; for example, a maximum
        // of 41 gives 42. A result of 0 signals a failure that has already been reported.
        return int(singleNumber(context_.db(), QString::fromLatin1(sql)).value_or(0) + 1);
    } catch (const DatabaseError& error) {
        // text-ids: nextAfterMaximum
        context_.reportDatabaseError(contextNumber, contextText, error.message());
        return 0;
    }
}

int Numbering::NextDepartmentNumber() const {
    return nextAfterMaximum("Select MAX(DEPARTCODE) as NDEP from TDEPART", 43,
                            "Working with departments table");
}

int Numbering::NextGroupNumber() const {
    return nextAfterMaximum("Select MAX(MGROUPCODE) as NGroup from TMGROUP", 37,
                            "Working with groups table");
}

int Numbering::NextShopNumber() const {
    return nextAfterMaximum("Select MAX(SHOPNUMBER) as NSHOP from TSHOP", 38,
                            "Working with shops table");
}

int Numbering::NextIngredientNumber() const {
    return nextAfterMaximum("Select MAX(INGRNUMBER) as NINGR from TINGR", 41,
                            "Working with ingredients table");
}

int Numbering::NextMessageNumber() const {
    return nextAfterMaximum("Select MAX(MESSAGENUM) as NMESS from TMess", 42,
                            "Working with specmessages table");
}

int Numbering::NextScrollMessageNumber() const {
    return nextAfterMaximum("Select MAX(ID) as ID from SCROLLMESS", 44,
                            "Working with scrollmessages table");
}

int Numbering::NextLogotypeNumber() const {
    return nextAfterMaximum("Select MAX(ID) as IDLOGO from LOGOTYPE", 39,
                            "Working with logotypes table");
}

int Numbering::NextLabelFormatNumber() const {
    return nextAfterMaximum("Select MAX(ID) as IDLFormat from LFormat", 214,
                            "Working with label formats table");
}

int Numbering::NextFiliaxNumber() const {
    return nextAfterMaximum("Select MAX(ID) from Filiaxs", 321, "Working with shop table");
}

// The cast compares tare numbers as numbers, so "10" ranks above "9" and the result is "11". An
// error gives an empty string.
QString Numbering::NextTareNumber() const {
    try {
        const auto highest =
            singleNumber(context_.db(),
                         QStringLiteral("Select MAX(CAST(TARETAB as numeric)) as NTARE from RecR"));
        return QString::number(highest.value_or(0) + 1);
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(45, "Working with tare table", error.message());
        return QString();
    }
}

// An empty table gives 0, while an error gives nullopt without a report.
std::optional<qint64> Numbering::HighestPluNumber() const {
    try {
        return singleNumber(context_.db(),
                            QStringLiteral("Select MAX(PLUNUMBER) as NPLU from TPLU"))
            .value_or(0);
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

// text-lookup firstFree: dm
int Numbering::firstFree(const char* table, const char* column, int contextNumber,
                         const char* contextText) const {
    // A result of 0 signals a failed search that has already been reported.
    try {
        return gapSearch(context_.db(), QString::fromLatin1(table), QString::fromLatin1(column));
    } catch (const DatabaseError& error) {
        // text-ids: firstFree
        context_.reportDatabaseError(contextNumber, contextText, error.message());
        return 0;
    }
}

// Gaps left by deleted pictures are reused, starting from 1.
int Numbering::NextPictureNumber() const {
    return firstFree("pictures", "pictnumber", 40, "Working with pictures table");
}

int Numbering::NextPictScrollNumber() const {
    return firstFree("pictscroll", "num", 314, "Working with pictscroll table");
}

// The error text goes to the caller through *error instead of being reported, and nullopt marks
// the failure.
std::optional<int> Numbering::NextScaleOperatorNumber(QString* error) const {
    try {
        return gapSearch(context_.db(), QStringLiteral("scaleopers"), QStringLiteral("id"));
    } catch (const DatabaseError& failure) {
        if (error)
            *error = failure.message();
        return std::nullopt;
    }
}

} // namespace zendra::catalogue
