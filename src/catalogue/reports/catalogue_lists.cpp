// PLU lists by device and by department or group; see catalogue_lists.h.
#include "catalogue/reports/catalogue_lists.h"

#include "catalogue/settings.h"

#include <QSqlRecord>

namespace zendra::catalogue::reports {
namespace {

// Object kind that pluListByDevice binds to A.ObjTAG. Only WAAGLOAD rows of this kind link a
// device to a PLU group.
constexpr int kGroupBinding = 10;

// Runs a two-column (number, name) query and returns its rows in query order. A DatabaseError is
// swallowed and gives an empty list, so a failed query looks the same as an empty table to
// callers. Rows read before the failure are dropped.
std::vector<NamedNumber> namedList(const Connection& connection, const QString& sql) {
    std::vector<NamedNumber> list;
    try {
        QSqlQuery query = runSql(connection.db(), sql);
        while (query.next())
            list.push_back({query.value(0).toLongLong(), query.value(1).toString()});
    } catch (const DatabaseError&) {
        list.clear();
    }
    return list;
}

// Maps a goods-type value to a display name. Null or empty text gives the first name. An integer
// code from 0 to size-1 picks that entry. Anything else, such as code 7 with four names or
// non-numeric text, is shown as stored. Example: "2" gives the third name, "Price weight".
QString typeText(const QVariant& type, const QStringList& names) {
    if (type.isNull() || type.toString().isEmpty())
        return names.value(0);
    bool ok = false;
    const int code = type.toInt(&ok);
    if (ok && code >= 0 && code < names.size())
        return names.at(code);
    return type.toString();
}

// Always two decimals, so 3.5 prints as "3.50".
QString priceText(double price) {
    return QString::number(price, 'f', 2);
}

} // namespace

std::vector<NamedNumber> deviceList(const Connection& connection) {
    return namedList(connection, QStringLiteral("select NUM, Name from SETUP order by NUM"));
}

std::vector<NamedNumber> operatorList(const Connection& connection) {
    return namedList(connection, QStringLiteral("select ID, Name from ScaleOpers order by Name"));
}

// Six-digit numbers keep only their last five digits: 123456 becomes 23456 and 100000 becomes 0.
// Numbers such as 99999 or 1000000 pass unchanged.
qint64 uploadedPluNumber(qint64 plu) {
    if (plu >= 100000 && plu <= 999999)
        return plu % 100000;
    return plu;
}

ReportResult pluListByDevice(const Connection& connection, const Settings& settings,
                             const localisation::TLanguageConvertor& language,
                             const NamedNumber& device) {
    // GroupToDVC picks the language section, the column layout with its matching row cells, and
    // the failure text numbers. All three must stay consistent with each other.
    const bool toDevice = settings.Communication.GroupToDVC;
    const SectionTexts texts(language,
                             toDevice ? QStringLiteral("report2") : QStringLiteral("ureport"));
    const SectionTexts choice(language, QStringLiteral("useldvc"));
    ReportResult result;
    try {
        // The two placeholders are bound in order to kGroupBinding and the device number. PLUs are
        // reached through their group WGRP matching a bound ObjNUM.
        QString sql = QStringLiteral(
            "select B.PLUNUMBER, B.COMMODITY1, B.COMMODITY2, B.COMMODITY3, B.COMMODITY4, "
            "B.EANDATA, B.GOODSTYPE, B.UNITPRICE from TPLU B, WAAGLOAD A "
            "where (A.ObjTAG = ?) and (A.ObjNUM = B.WGRP) and (A.WAGNum = ?) ");
        // A nonzero OrderType sorts by PLU number. With zero, WAGNum is already fixed by the where
        // clause, so rows effectively sort by the first name line.
        sql += settings.PLU.OrderType != 0 ? QStringLiteral("order by B.PLUNUMBER")
                                           : QStringLiteral("order by A.WAGNum, B.COMMODITY1");
        QSqlQuery query = runSql(connection.db(), sql, {kGroupBinding, device.number});

        ReportDocument doc;
        doc.date = QDate::currentDate();
        // Both variants share the English default and differ only in the useldvc text number, 9 or
        // 8. The device name is appended with no separator.
        doc.title = (toDevice ? choice(9, "List of PLU assigned to device #")
                              : choice(8, "List of PLU assigned to device #")) +
                    device.name;
        QStringList typeNames;
        QString countCaption;
        if (toDevice) {
            // text-section texts: report2
            doc.windowTitle = texts(3, "PLU list");
            doc.header = texts(4, "PLU list for scale");
            doc.pageText = texts(11, "Page");
            // Widths are relative shares: 2+2+7+3+3+2 = 19 parts, so the name column takes 7/19 of
            // the page width. These six columns match the six cells built per row when toDevice is
            // set.
            doc.columns = {{texts(5, "PLU number"), 2, Align::Right},
                           {texts(6, "UPLD. number"), 2, Align::Right},
                           {texts(7, "PLU name"), 7},
                           {texts(8, "PLU type"), 3},
                           {texts(9, "Barcode"), 3},
                           {texts(10, "PLU price"), 2, Align::Right}};
            // Indexed by the GOODSTYPE code in typeText: code 0 gives Weight and code 3 gives
            // Price non-weight.
            typeNames = {texts(20, "Weight"), texts(21, "Non-weight"), texts(22, "Price weight"),
                         texts(23, "Price non-weight")};
            countCaption = texts(12, "PLU count");
        } else {
            // text-section texts: ureport
            doc.windowTitle = texts(3, "PLU list");
            doc.header = texts(4, "PLU list for scale");
            doc.pageText = texts(5, "Page");
            // Five columns matching the five cells built when toDevice is false. The ureport
            // section numbers the name text 6 and the PLU number text 7.
            doc.columns = {{texts(7, "PLU number"), 2, Align::Right},
                           {texts(6, "PLU name"), 8},
                           {texts(8, "PLU type"), 3},
                           {texts(9, "Barcode"), 3},
                           {texts(10, "Price"), 2, Align::Right}};
            countCaption = texts(11, "PLU count");
            // Shown as written whatever the language.
            typeNames = {QStringLiteral("Весовой"), QStringLiteral("Штучный"),
                         QStringLiteral("Ценовой весовой"), QStringLiteral("Ценовой штучный")};
        }
        ReportGroup group;
        const bool firstLineOnly = settings.PLU.AutoCommodity;
        while (query.next()) {
            const qint64 plu = query.value(0).toLongLong();
            QString name = query.value(1).toString();
            if (!firstLineOnly)
                for (int i = 2; i <= 4; ++i)
                    name += query.value(i).toString();
            // Cell order must follow doc.columns: number, uploaded number (device variant only),
            // name, type, barcode, price. The type comes from query column 6 and the barcode from
            // column 5.
            QStringList cells{QString::number(plu)};
            if (toDevice)
                cells << QString::number(uploadedPluNumber(plu));
            cells << name << typeText(query.value(6), typeNames) << query.value(5).toString()
                  << priceText(query.value(7).toDouble());
            group.rows.push_back({cells});
        }
        // The count is read before the group is moved into doc.groups.
        const int count = int(group.rows.size());
        doc.groups.push_back(std::move(group));
        doc.summary = {countCaption, QString::number(count)};
        result.document = std::move(doc);
    } catch (const DatabaseError& e) {
        // text-table pluListFailure: report2
        // text-numbers pluListFailureError: report2 15 "Error "
        // text-numbers pluListFailureWith: report2 16 " with message "
        // text-numbers pluListFailureAdvice: report2 17 "Call the administrator"
        const FailureTexts deviceList{14, "Creation of plu list", 15, 16, 17, 18, "Error"};
        // text-table pluListFailure2: ureport
        // text-numbers pluListFailureError2: ureport 14 "Error "
        // text-numbers pluListFailureWith2: ureport 15 " with message "
        // text-numbers pluListFailureAdvice2: ureport 16 "Call the administrator"
        const FailureTexts scaleList{13, "Creation of plu list", 14, 15, 16, 17, "Error!"};
        // The chosen FailureTexts numbers must belong to the same section that texts was built
        // for. The report2 numbers run one above the ureport ones. On failure the result carries
        // no document.
        result.failure = failureMessage(texts, toDevice ? deviceList : scaleList,
                                        DatabaseError::className(), e.message());
    }
    return result;
}

std::optional<std::vector<GroupListRow>> groupListRows(const Connection& connection,
                                                       GroupListMode mode, qint64 code,
                                                       GroupListOrder order, QString* error) {
    // The dialect supplies the engine's concatenation. The quoted ' ' literals put one blank
    // between the four name lines.
    const Dialect& d = connection.dialect();
    const QString fullName = d.concat({QStringLiteral("P.COMMODITY1"), QStringLiteral("' '"),
                                       QStringLiteral("P.COMMODITY2"), QStringLiteral("' '"),
                                       QStringLiteral("P.COMMODITY3"), QStringLiteral("' '"),
                                       QStringLiteral("P.COMMODITY4")});
    const bool byName = order == GroupListOrder::ByName;
    QString sql;
    // Department mode reaches PLUs through the groups linked to the department via LNKDEPCODE. It
    // sorts by group name first, so each group's PLUs stay together. Group mode filters one group
    // directly.
    if (mode == GroupListMode::Department) {
        sql = QStringLiteral("select P.EANDATA, P.UNITPRICE, P.GOODSTYPE, P.PLUNUMBER, "
                             "G.MGROUPNAME, %1 as FULL_COMMODITY, D.DEPARTNAME "
                             "from TPLU P, TMGROUP G, TDEPART D where P.WGRP = G.MGROUPCODE and "
                             "D.DEPARTCODE = G.LNKDEPCODE and D.DEPARTCODE = ? ")
                  .arg(fullName);
        // FULL_COMMODITY is the alias given to the joined name in the select list.
        sql += byName ? QStringLiteral("order by G.MGROUPNAME, FULL_COMMODITY")
                      : QStringLiteral("order by G.MGROUPNAME, P.PLUNUMBER");
    } else {
        sql = QStringLiteral("select P.EANDATA, P.UNITPRICE, P.GOODSTYPE, P.PLUNUMBER, "
                             "G.MGROUPNAME, %1 as FULL_COMMODITY "
                             "from TPLU P, TMGROUP G where P.WGRP = G.MGROUPCODE and "
                             "G.MGROUPCODE = ? ")
                  .arg(fullName);
        sql += byName ? QStringLiteral("order by FULL_COMMODITY")
                      : QStringLiteral("order by P.PLUNUMBER");
    }
    try {
        // The only parameter: a department code in Department mode, otherwise a group code.
        QSqlQuery query = runSql(connection.db(), sql, {code});
        std::vector<GroupListRow> rows;
        while (query.next()) {
            GroupListRow row;
            row.barcode = query.value(0).toString();
            row.price = query.value(1).toDouble();
            row.goodsType = query.value(2);
            row.plu = query.value(3).toLongLong();
            row.groupName = query.value(4).toString();
            row.fullName = query.value(5).toString();
            // Only the department query has a seventh column, so departmentName stays empty in
            // group mode.
            if (mode == GroupListMode::Department)
                row.departmentName = query.value(6).toString();
            rows.push_back(std::move(row));
        }
        return rows;
    } catch (const DatabaseError& e) {
        // error may be null; the caller then sees only nullopt. An empty vector means the query
        // succeeded with no rows.
        if (error)
            *error = e.message();
        return std::nullopt;
    }
}

ReportDocument groupListDocument(const localisation::TLanguageConvertor& language,
                                 GroupListMode mode, const std::vector<GroupListRow>& rows) {
    const SectionTexts grp(language, QStringLiteral("fmGRP"));
    const SectionTexts texts(language, QStringLiteral("frmPluGroupRep"));
    ReportDocument doc;
    doc.date = QDate::currentDate();
    doc.windowTitle = texts(3, "PLU list");
    doc.header = texts(4, "List of PLU binded to scale");
    doc.pageText = texts(11, "Page");
    // The query filters on one code, so every row shares the first row's group or department. With
    // no rows, the title is the caption text alone.
    const QString owner = rows.empty()                   ? QString()
                          : mode == GroupListMode::Group ? rows.front().groupName
                                                         : rows.front().departmentName;
    doc.title =
        (mode == GroupListMode::Group ? grp(14, "PLU list: ") : grp(13, "PLU list: ")) + owner;
    doc.columns = {{texts(5, "PLU N"), 2, Align::Right},
                   {texts(6, "PLU Name"), 8},
                   {texts(7, "PLU Type"), 3},
                   {texts(8, "Barcode"), 3},
                   {texts(9, "Price"), 2, Align::Right}};
    // Same code-to-name mapping as the device list, taken from frmPluGroupRep texts 13 to 16.
    const QStringList typeNames{texts(13, "Weight"), texts(14, "Non-weight"),
                                texts(15, "Price weight"), texts(16, "Price non-weight")};
    ReportGroup group;
    for (const GroupListRow& row : rows)
        group.rows.push_back(
            {{QString::number(row.plu), row.fullName, typeText(row.goodsType, typeNames),
              row.barcode, priceText(row.price)}});
    doc.groups.push_back(std::move(group));
    doc.summary = {texts(10, "PLU quantity ="), QString::number(rows.size())};
    return doc;
}

} // namespace zendra::catalogue::reports
