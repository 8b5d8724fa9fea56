// Catalogue look-ups; see lookups.h.
#include "catalogue/operations/lookups.h"

#include "catalogue/operations/sql_support.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zendra::catalogue {

// Without a value this gives the fixed no-tare text. Otherwise it joins name, a space, the weight
// and " г", so ("Box", "15") gives "Box 15 г".
QString tareCaption(const std::optional<std::pair<QString, QString>>& nameAndWeight) {
    if (!nameAndWeight)
        return QStringLiteral("Нет тары");
    return nameAndWeight->first + QLatin1Char(' ') + nameAndWeight->second + QStringLiteral(" г");
}

// The tare number is bound as a string, and only the first matching row is used. On an error the
// result is an empty string, which differs from the no-tare caption.
QString Lookups::TareText(int tareNumber) const {
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("Select * from RecR Where TareTab=?"),
                   {QString::number(tareNumber)});
        if (!query.next())
            return tareCaption(std::nullopt);
        // The columns are taken by name, because "select *" fixes no column order.
        const QSqlRecord row = query.record();
        return tareCaption(std::pair{row.value(QStringLiteral("Name")).toString(),
                                     row.value(QStringLiteral("WghTare")).toString()});
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(15, "Getting tare weight", error.message());
        return QString();
    }
}

// The first matching row's NUM is used. A name with no device gives nullopt without any report.
std::optional<int> Lookups::DeviceNumberByName(const QString& name) const {
    try {
        const auto value = singleValue(
            context_.db(), QStringLiteral("Select NUM from Setup Where Name=?"), {name});
        if (!value)
            return std::nullopt;
        return value->toInt();
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(13, "Getting device number", error.message());
        return std::nullopt;
    }
}

// A Setup with no rows gives an empty list, not nullopt; only an error gives nullopt.
std::optional<QStringList> Lookups::DeviceNames() const {
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("Select Name from Setup order by NUM"));
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        return names;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(14, "Getting device list", error.message());
        return std::nullopt;
    }
}

// Types 3 and 4 are left out. An empty result is returned as nullopt just like a failure, but only
// the failure is reported.
std::optional<QList<QPair<QString, int>>> Lookups::ScaleNames() const {
    try {
        QSqlQuery query = runSql(context_.db(),
                                 QStringLiteral("Select Name,NUM from Setup Where (Type<>?) and "
                                                "(Type<>?) Order by NUM"),
                                 {3, 4});
        QList<QPair<QString, int>> scales;
        while (query.next())
            scales.append({query.value(0).toString(), query.value(1).toInt()});
        // Callers cannot tell "no scales" from an error by the result alone.
        if (scales.isEmpty())
            return std::nullopt;
        return scales;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(26, "Getting scales list", error.message());
        return std::nullopt;
    }
}

// The same condition as ScaleNames, with the two types written into the text instead of bound.
QString Lookups::ScaleFilter() {
    return QStringLiteral("(Type<>3) and (Type<>4)");
}

// The single blanks stay when the device is missing and also after an error, which is not
// reported.
DeviceNameAndIp Lookups::DeviceNameAndIpByNumber(int device) const {
    DeviceNameAndIp result{QStringLiteral(" "), QStringLiteral(" ")};
    try {
        QSqlQuery query = runSql(
            context_.db(), QStringLiteral("select Name, IP from SETUP where NUM=?"), {device});
        if (query.next()) {
            result.name = query.value(0).toString();
            result.ip = query.value(1).toString();
        }
    } catch (const DatabaseError&) {
    }
    return result;
}

// An error gives false, the same answer as an IP that no device uses.
bool Lookups::IpInUse(const QString& ip) const {
    try {
        return hasRow(context_.db(), QStringLiteral("select 1 from SETUP where IP=?"), {ip});
    } catch (const DatabaseError&) {
        return false;
    }
}

// text-lookup nameByCode: dm
QString Lookups::nameByCode(const QString& sql, int code, int contextNumber,
                            const char* contextText) const {
    // A missing row becomes a null QVariant through value_or, which converts to an empty string.
    try {
        return singleValue(context_.db(), sql, {code}).value_or(QVariant()).toString();
    } catch (const DatabaseError& error) {
        // text-ids: nameByCode
        context_.reportDatabaseError(contextNumber, contextText, error.message());
        // The caller gets an empty string for a failure as well as for a missing code; only the
        // failure is reported.
        return QString();
    }
}

// Failures are reported under text number 12.
QString Lookups::DepartmentName(int code) const {
    return nameByCode(QStringLiteral("select DEPARTNAME from TDEPART where DEPARTCODE=?"), code, 12,
                      "Checking dept name");
}

// Failures are reported under text number 20.
QString Lookups::GroupName(int code) const {
    return nameByCode(QStringLiteral("select MGROUPNAME from TMGROUP where MGROUPCODE=?"), code, 20,
                      "Checking group name");
}

// The four name columns are joined with no separator between them. A PLU with no row gives an
// empty string without a report.
QString Lookups::PluName(qint64 pluNumber) const {
    try {
        QSqlQuery query = runSql(context_.db(),
                                 QStringLiteral("select COMMODITY1, COMMODITY2, COMMODITY3, "
                                                "COMMODITY4 from TPLU where PLUNUMBER=?"),
                                 {pluNumber});
        QString name;
        if (query.next()) {
            for (int line = 0; line < 4; ++line)
                name += query.value(line).toString();
        }
        return name;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(23, "Checking PLU name", error.message());
        return QString();
    }
}

// An error is swallowed and gives whatever names were collected before it, most often none.
QStringList Lookups::OperatorNames() const {
    QStringList names;
    try {
        QSqlQuery query =
            runSql(context_.db(), QStringLiteral("Select Name from scaleopers Order by Name"));
        while (query.next())
            names << query.value(0).toString();
    } catch (const DatabaseError&) {
    }
    return names;
}

// Each kind maps to its own table and key column. Any error gives false, the same answer as a
// missing object.
bool Lookups::ObjectExists(BindingKind kind, int objectNumber) const {
    QString sql;
    switch (kind) {
    case BindingKind::Plu:
        sql = QStringLiteral("select 1 from TPLU where PLUNUMBER=?");
        break;
    case BindingKind::LabelFormat:
        sql = QStringLiteral("select 1 from LFormat where ID=?");
        break;
    case BindingKind::ScrollMessage:
        sql = QStringLiteral("select 1 from SCROLLMESS where ID=?");
        break;
    case BindingKind::Logotype:
        sql = QStringLiteral("select 1 from LOGOTYPE where ID=?");
        break;
    case BindingKind::Group:
        sql = QStringLiteral("select 1 from TMGROUP where MGROUPCODE=?");
        break;
    case BindingKind::Picture:
        sql = QStringLiteral("select 1 from pictures where PICTNUMBER=?");
        break;
    case BindingKind::PictureScroll:
        sql = QStringLiteral("select 1 from pictscroll where NUM=?");
        break;
    }
    try {
        return hasRow(context_.db(), sql, {objectNumber});
    } catch (const DatabaseError&) {
        return false;
    }
}

// An error gives false without a report.
bool Lookups::DeviceExists(int device) const {
    try {
        return hasRow(context_.db(), QStringLiteral("select 1 from SETUP where NUM=?"), {device});
    } catch (const DatabaseError&) {
        return false;
    }
}

// An error gives false without a report.
bool Lookups::DepartmentExists(int department) const {
    try {
        return hasRow(context_.db(), QStringLiteral("select 1 from TDEPART where DEPARTCODE=?"),
                      {department});
    } catch (const DatabaseError&) {
        return false;
    }
}

// The first matching row's LNKDEPCODE is used. An error also gives nullopt, unreported, so it
// looks the same as a missing group.
std::optional<int> Lookups::DepartmentOfGroup(int group) const {
    try {
        QSqlQuery query =
            runSql(context_.db(),
                   QStringLiteral("select LNKDEPCODE from TMGROUP where MGROUPCODE=?"), {group});
        if (!query.next())
            return std::nullopt;
        return query.value(0).toInt();
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

} // namespace zendra::catalogue
