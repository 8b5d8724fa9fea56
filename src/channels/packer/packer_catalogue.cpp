// Catalogue reads of the packer job (see packer_catalogue.h).
#include "channels/packer/packer_catalogue.h"

#include "catalogue/sql_inline.h"
#include "scalelink/row_reader.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace zendra::channels {
namespace {

constexpr int kGroupTag = 10;

// The two placeholders take the user id and then the UPLDActive value, in that order, so callers
// list them after any placeholder that comes earlier in the statement.
const QString kDeviceColumns = QStringLiteral("s.NUM, s.IP, s.Type, s.HDWidth");
const QString kActiveForUser =
    QStringLiteral("s.NUM in (select ScaleNUM from USERCNF where USERID = ? and UPLDActive = ?)");
// Takes the device number and then kGroupTag, and yields the ObjNUM values that are matched
// against p.WGRP, so a PLU is selected only when its group is bound to that device.
const QString kDeviceGroups =
    QStringLiteral("(select ObjNUM from WAAGLOAD where WAGNum = ? and ObjTAG = ?)");

// The column order must match readPlu's running index exactly: 6 scalars, 4 commodity, 15
// ingredient, 8 message and 5 TPLU2 columns, 38 in all. A column added here but not there shifts
// every later field.
QString pluQueryText() {
    QStringList columns{QStringLiteral("p.PLUNUMBER"), QStringLiteral("p.UNITPRICE"),
                        QStringLiteral("p.EANDATA"),   QStringLiteral("p.SELLDATE"),
                        QStringLiteral("p.SELLTIME"),  QStringLiteral("p.nINGRED")};
    for (int i = 1; i <= 4; ++i)
        columns << QStringLiteral("p.COMMODITY%1").arg(i);
    for (int i = 1; i <= 15; ++i)
        columns << QStringLiteral("p.INGRNAME%1").arg(i);
    for (int i = 1; i <= 8; ++i)
        columns << QStringLiteral("p.MESSNAME%1").arg(i);
    // q.PLUNUMBER is read only to test for null. The left join leaves it null when a PLU has no
    // TPLU2 row, and readPlu turns that into hasPlu2.
    columns << QStringLiteral("q.PLUNUMBER") << QStringLiteral("q.EANDATA2")
            << QStringLiteral("q.PACKLABELFORMAT") << QStringLiteral("q.BLOCKLOAD")
            << QStringLiteral("q.APPROVED");
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
           QStringLiteral(" from TPLU p left join TPLU2 q on q.PLUNUMBER = p.PLUNUMBER"
                          " where p.WGRP in ") +
           kDeviceGroups;
}

// The index c walks the columns in pluQueryText order. The array sizes (4, 15, 8) decide how many
// columns each loop consumes.
PackerPlu readPlu(scalelink::RowReader& r) {
    PackerPlu plu;
    int c = 0;
    plu.number = r.integer(c++);
    plu.unitPrice = platform::Fixed4::fromDouble(r.real(c++));
    plu.eanData = r.text(c++).trimmed();
    plu.sellDate = static_cast<int>(r.integer(c++));
    plu.sellTime = static_cast<int>(r.integer(c++));
    plu.nIngred = static_cast<int>(r.integer(c++));
    for (QString& line : plu.commodity)
        line = r.text(c++);
    for (QString& line : plu.ingredientLines)
        line = r.text(c++);
    for (QString& line : plu.messageLines)
        line = r.text(c++);
    // Column 33 is q.PLUNUMBER. The TPLU2 values read after it count only when hasPlu2 is set.
    plu.hasPlu2 = !r.isNull(c++);
    plu.eanData2 = r.text(c++).trimmed();
    plu.packLabelFormat = static_cast<int>(r.integer(c++));
    plu.blockLoad = r.boolean(c++);
    plu.approved = r.boolean(c++);
    return plu;
}

} // namespace

// Both device lists use this. Columns map in kDeviceColumns order to number, trimmed ip, type and
// headWidth. An empty vector means no devices; nullopt means the statement failed.
std::optional<std::vector<PackerDevice>>
PackerCatalogue::devices(const QString& sql, const QVariantList& params) const {
    QSqlQuery query(context_.db());
    query.setForwardOnly(true);
    // One round trip on a server (see sql_inline.h).
    if (!catalogue::execWithValues(query, context_.db(), sql, params))
        return std::nullopt;
    std::vector<PackerDevice> result;
    while (query.next())
        result.push_back({query.value(0).toInt(), query.value(1).toString().trimmed(),
                          query.value(2).toInt(), query.value(3).toInt()});
    return result;
}

// Parameters follow the placeholders: ObjTAG first, then user id and UPLDActive. The join yields
// one row per bound group, so distinct keeps a packer with three bound groups from being listed
// three times. Packers without a bound group never appear.
std::optional<std::vector<PackerDevice>> PackerCatalogue::uploadDevices() const {
    return devices(QStringLiteral("select distinct %1 from SETUP s join WAAGLOAD w on w.WAGNum = "
                                  "s.NUM where w.ObjTAG = ? and s.Type in (3, 7) and %2 "
                                  "order by s.NUM")
                       .arg(kDeviceColumns, kActiveForUser),
                   {kGroupTag, userId_, true});
}

// There is no WAAGLOAD join here, so type-3 packers are listed even with no groups bound.
std::optional<std::vector<PackerDevice>> PackerCatalogue::reportDevices() const {
    return devices(QStringLiteral("select %1 from SETUP s where s.Type = 3 and %2 order by s.NUM")
                       .arg(kDeviceColumns, kActiveForUser),
                   {userId_, true});
}

// Failures in opening or reading surface as exceptions and become nullopt, while an empty vector
// just means the device's groups hold no PLUs.
std::optional<std::vector<PackerPlu>> PackerCatalogue::plus(int device) const {
    try {
        const auto reader =
            scalelink::RowReader::open(context_.db(), pluQueryText(), {device, kGroupTag});
        std::vector<PackerPlu> result;
        while (reader->next())
            result.push_back(readPlu(*reader));
        return result;
    } catch (const std::exception&) {
        return std::nullopt; // the job posts 7
    }
}

// The IN subquery gathers nINGRED from every PLU of the device's groups, so a number shared by
// many PLUs yields one row. Column 0 is the number and columns 1..15 the lines.
std::optional<std::vector<IngredientText>> PackerCatalogue::referredIngredients(int device) const {
    QStringList columns{QStringLiteral("INGRNUMBER")};
    for (int i = 1; i <= 15; ++i)
        columns << QStringLiteral("INGRNAME%1").arg(i);
    const QString sql = QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                        QStringLiteral(" from TINGR where INGRNUMBER in (select p.nINGRED from "
                                       "TPLU p where p.WGRP in ") +
                        kDeviceGroups + QStringLiteral(") order by INGRNUMBER");
    try {
        const auto reader = scalelink::RowReader::open(context_.db(), sql, {device, kGroupTag});
        std::vector<IngredientText> result;
        while (reader->next()) {
            IngredientText text;
            text.number = reader->integer(0);
            for (int i = 0; i < 15; ++i)
                text.lines[std::size_t(i)] = reader->text(i + 1);
            result.push_back(std::move(text));
        }
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace zendra::channels
