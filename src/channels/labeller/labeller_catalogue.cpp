// Labeller device lists and record loading (see labeller_catalogue.h).
#include "channels/labeller/labeller_catalogue.h"

#include "catalogue/operations/plu_number_rules.h"
#include "catalogue/sql_inline.h"
#include "channels/name_layout.h"
#include "channels/price_text.h"
#include "core/split_hours.h"
#include "scalelink/row_reader.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace zendra::channels {
namespace {

constexpr int kGroupTag = 10;
// Column order here fixes the positions devices() reads: 0 number, 1 IP, 2 type, 3 name, 4 head
// width.
const QString kDeviceColumns = QStringLiteral("s.NUM, s.IP, s.Type, s.Name, s.HDWidth");
// Adds two placeholders, the user id and then the upload flag, so every query that uses it binds
// those two after the placeholders that come before it in the text.
const QString kActiveForUser =
    QStringLiteral("s.NUM in (select ScaleNUM from USERCNF where USERID = ? and UPLDActive = ?)");

// The PLUs of the labeller's groups that go to labellers.
QString labellerPlus(const catalogue::Connection& connection,
                     const QString& alias = QStringLiteral("p")) {
    // Leaves one placeholder, the device number for WAGNum; the group tag and the dialect's true
    // literal are written into the text. The alias lets the ingredient query run the same filter
    // on TPLU aliased as i.
    return QStringLiteral("%1.WGRP in (select ObjNUM from WAAGLOAD where WAGNum = ? and ObjTAG = "
                          "%2) and %1.UPLDMKR = %3")
        .arg(alias)
        .arg(kGroupTag)
        .arg(connection.dialect().boolLiteral(true));
}

// Maps each tare table number to its weight. Rows whose number does not parse are dropped, and a
// weight that does not parse counts as 0. When a number repeats, the later row replaces the
// earlier one, as QHash::insert does.
QHash<int, int> loadTares(const QSqlDatabase& db) {
    const auto reader =
        scalelink::RowReader::open(db, QStringLiteral("select TareTab, WghTare from RecR"), {});
    QHash<int, int> tares;
    while (reader->next()) {
        bool numberOk = false;
        const int number = reader->text(0).trimmed().toInt(&numberOk);
        bool weightOk = false;
        const int weight = reader->text(1).trimmed().toInt(&weightOk);
        if (numberOk)
            tares.insert(number, weightOk ? weight : 0);
    }
    return tares;
}

// Without auto commodity, the first three commodity fields go out as they are with their
// configured fonts, and an empty first field is replaced by kEmptyNameText; the fourth field is
// not used. With auto commodity, all four are joined and laid out from the label width and the
// device head width.
std::vector<LabellerNameLine> nameLines(const std::array<QString, 4>& commodity,
                                        const scalelink::ScaleDevice& device,
                                        const catalogue::Settings& settings) {
    if (!settings.PLU.AutoCommodity) {
        const catalogue::PLUSettings& plu = settings.PLU;
        const QString first =
            commodity[0].isEmpty() ? QString::fromUtf16(kEmptyNameText) : commodity[0];
        return {{plu.FontSizeM1, first},
                {plu.FontSizeM2, commodity[1]},
                {plu.FontSizeM3, commodity[2]}};
    }
    // Tab-separated records need no quote doubling.
    const NameLines lines =
        layoutName(joinedName({commodity[0], commodity[1], commodity[2], commodity[3]}),
                   nameThresholds(settings.Markirator.LabelWidth, device.headWidth),
                   settings.Markirator.m_iNameAlgorithm);
    // An empty second line is dropped, so this branch gives one or two lines while the other
    // always gives three.
    std::vector<LabellerNameLine> result{{lines.font1, lines.line1}};
    if (!lines.line2.isEmpty())
        result.push_back({lines.font2, lines.line2});
    return result;
}

// Rounds to the nearest gram: 0.5 kg gives 500, and 1.2344 kg gives 1234.4, which rounds to 1234.
std::int64_t grams(double kilograms) {
    return std::llround(kilograms * 1000.0);
}

// Ingredient reference of a PLU: its ingredient text, or the PLU itself when
// the PLU carries its own lines.
std::int64_t ingredientReference(std::int64_t nIngred, std::int64_t plu,
                                 const catalogue::Settings& settings) {
    using catalogue::FieldFlag;
    // The PLU's own ingredient number is used unless IngredientsInPlu is set and IngredientsByRef
    // is clear; a number of 0 is replaced by 999999. Only in that one case does the PLU point at
    // itself.
    if (settings.fieldFlag(FieldFlag::IngredientsByRef) ||
        !settings.fieldFlag(FieldFlag::IngredientsInPlu))
        return nIngred == 0 ? 999999 : nIngred;
    return plu;
}

// Collects the values that every PLU's records share; loadLabellerPluRecords computes it once per
// load.
LabellerRecordSettings recordSettings(const catalogue::Settings& settings) {
    const catalogue::MarkiratorSettings& m = settings.Markirator;
    LabellerRecordSettings s;
    s.uploadTare = settings.fieldFlag(catalogue::FieldFlag::PluTare);
    s.labelFormat = m.LFormat;
    s.distance = m.Distance;
    s.convSpeed = m.ConvSpeed;
    s.axSpeed = m.AXSpeed;
    s.restart = m.Restart;
    s.restartDelay = m.RestartDelay;
    return s;
}

} // namespace

// Returns nullopt only when the statement fails to run; a query with no rows gives an empty
// vector. Rows are read by position, so each select list must start with kDeviceColumns in its
// order. The IP is trimmed.
std::optional<std::vector<scalelink::ScaleDevice>>
LabellerDeviceLists::devices(const QString& sql, const QVariantList& params) const {
    QSqlQuery query(connection_.db());
    query.setForwardOnly(true);
    // One round trip on a server (see sql_inline.h).
    if (!catalogue::execWithValues(query, connection_.db(), sql, params))
        return std::nullopt;
    std::vector<scalelink::ScaleDevice> result;
    while (query.next()) {
        scalelink::ScaleDevice device;
        device.number = query.value(0).toInt();
        device.ip = query.value(1).toString().trimmed();
        device.type = query.value(2).toInt();
        device.name = query.value(3).toString();
        device.headWidth = query.value(4).toInt();
        result.push_back(std::move(device));
    }
    return result;
}

std::optional<std::vector<scalelink::ScaleDevice>> LabellerDeviceLists::bound() const {
    // distinct is needed because the join yields one row per bound group of a device. Parameters
    // fill the placeholders in text order: ObjTAG, device type, then the user id and true for
    // kActiveForUser.
    return devices(QStringLiteral("select distinct %1 from SETUP s join WAAGLOAD w on w.WAGNum = "
                                  "s.NUM where w.ObjTAG = ? and s.Type = ? and %2 order by s.NUM")
                       .arg(kDeviceColumns, kActiveForUser),
                   {kGroupTag, kLabellerDeviceType, userId_, true});
}

std::optional<std::vector<scalelink::ScaleDevice>> LabellerDeviceLists::active() const {
    // There is no join here, so each labeller the user has upload active on is listed whether or
    // not any group is bound to it.
    return devices(QStringLiteral("select %1 from SETUP s where s.Type = ? and %2 order by s.NUM")
                       .arg(kDeviceColumns, kActiveForUser),
                   {kLabellerDeviceType, userId_, true});
}

std::optional<std::vector<scalelink::ScaleDevice>> LabellerDeviceLists::selected(int number) const {
    // There is no filter on type or user, so any device with this number is returned; an unknown
    // number gives an empty list, not nullopt.
    return devices(QStringLiteral("select %1 from SETUP s where s.NUM = ?").arg(kDeviceColumns),
                   {number});
}

// Reads the device's upload PLUs that have no plu2mark row for it and turns each one into its
// command records. On a DatabaseError the records already built are discarded and the message is
// kept, so the caller gets either all the records or none.
LabellerRecordList loadLabellerPluRecords(const catalogue::Connection& connection,
                                          const scalelink::ScaleDevice& device,
                                          const catalogue::Settings& settings) {
    LabellerRecordList list;
    const LabellerRecordSettings recordValues = recordSettings(settings);
    const bool groupToDvc = settings.Communication.GroupToDVC;
    try {
        const QSqlDatabase db = connection.db();
        // Loaded once before the main query. A PLU whose tare number is not found gets 0 grams.
        const QHash<int, int> tares = loadTares(db);
        const QString sql =
            QStringLiteral(
                "select p.PLUNUMBER, p.WGRP, p.UNITPRICE, p.EANDATA, p.MRKR_BAR_TYPE, p.GOODSTYPE, "
                "p.SELLDATE, p.SELLTIME, p.USEDDATE, p.PLUTARE, p.nINGRED, p.COMMODITY1, "
                "p.COMMODITY2, p.COMMODITY3, p.COMMODITY4, q.PLUNUMBER, q.MULTI1TYPE, "
                "q.MULTI1DATA, q.MULTI2TYPE, q.MULTI2DATA, q.ITOGMULTI1TYPE, q.ITOGMULTI1DATA, "
                "q.ITOGMULTI2TYPE, q.ITOGMULTI2DATA, q.MINWEIGHT, q.MAXWEIGHT "
                "from TPLU p left join TPLU2 q on q.PLUNUMBER = p.PLUNUMBER where %1 and not "
                "exists (select 1 from plu2mark m where m.PLUNUMBER = p.PLUNUMBER and m.SCALE = ?) "
                "order by p.PLUNUMBER")
                .arg(labellerPlus(connection));
        // Both parameters are the device number. The first fills WAGNum in labellerPlus and the
        // second fills the plu2mark SCALE check, in text order.
        const auto r = scalelink::RowReader::open(db, sql, {device.number, device.number});
        while (r->next()) {
            const std::int64_t catalogueNumber = r->integer(0);
            const std::int64_t number =
                catalogue::deviceVisiblePluNumber(catalogueNumber, groupToDvc);
            // A PLU that the device-visible mapping turns into 0 is skipped, so nothing is sent or
            // marked for it.
            if (number == 0)
                continue;
            const double unitPrice = r->real(2);
            // The price is compared in hundredths: 0.004 gives 0.4, which rounds to 0 and is
            // skipped, while 0.01 rounds to 1 and is sent.
            if (settings.Communication.DontUploadZeroPrice && std::llround(unitPrice * 100.0) == 0)
                continue;
            LabellerPluValues plu;
            plu.plu = std::uint32_t(number);
            plu.group = int(r->integer(1));
            plu.priceText = priceText(platform::Fixed4::fromDouble(unitPrice)).toLatin1();
            // Pads on the right with zeros to at least 13 characters without cutting longer data:
            // "21123" becomes "2112300000000".
            plu.barcodeData = r->text(3).leftJustified(13, QLatin1Char('0'));
            plu.markBarType = int(r->integer(4));
            plu.goodsType = int(r->integer(5));
            const int sellDate = int(r->integer(6));
            // A sell-by value in days takes precedence. Only when it is 0 are the sell hours split
            // into days and hours; otherwise sellByHours keeps its default.
            if (sellDate != 0) {
                plu.sellByDays = sellDate;
            } else {
                const core::DaysAndHours split = core::SplitHours(int(r->integer(7)));
                plu.sellByDays = split.days;
                plu.sellByHours = split.hours;
            }
            plu.usedByDays = int(r->integer(8));
            plu.tareGrams = tares.value(int(r->integer(9)), 0);
            plu.ingredientReference = ingredientReference(r->integer(10), number, settings);
            std::array<QString, 4> commodity;
            for (int i = 0; i < 4; ++i)
                commodity[std::size_t(i)] = r->text(11 + i);
            plu.nameLines = nameLines(commodity, device, settings);
            // Column 15 is the TPLU2 key. It is null when the left join found no row, and then the
            // code texts and weight limits keep their defaults.
            if (!r->isNull(15)) {
                plu.multi1Type = int(r->integer(16));
                // Code texts are cut to 50 characters. The total codes are also trimmed, but the
                // per-item codes are not.
                plu.multi1Data = r->text(17).left(50);
                plu.multi2Type = int(r->integer(18));
                plu.multi2Data = r->text(19).left(50);
                plu.itogMulti1Type = int(r->integer(20));
                plu.itogMulti1Data = r->text(21).trimmed().left(50);
                plu.itogMulti2Type = int(r->integer(22));
                plu.itogMulti2Data = r->text(23).trimmed().left(50);
                plu.minWeightGrams = grams(r->real(24));
                plu.maxWeightGrams = grams(r->real(25));
            }
            // Records where this PLU's records start, so the mark rewrite below touches only those
            // records.
            const std::size_t first = list.records.size();
            appendLabellerPluRecords(list.records, plu, recordValues);
            // The mark names the catalogue's PLU, which the next selection looks up.
            for (std::size_t i = first; i < list.records.size(); ++i)
                if (list.records[i].markPlu != 0)
                    list.records[i].markPlu = std::uint32_t(catalogueNumber);
        }
    } catch (const catalogue::DatabaseError& error) {
        // Clearing the list keeps a failed load from returning a partial list along with the
        // error.
        list.records.clear();
        list.error = error.message();
    }
    return list;
}

LabellerRecordList loadLabellerIngredientRecords(const catalogue::Connection& connection,
                                                 const scalelink::ScaleDevice& device,
                                                 const catalogue::Settings& settings) {
    using catalogue::FieldFlag;
    LabellerRecordList list;
    const bool byRef = settings.fieldFlag(FieldFlag::IngredientsByRef);
    const bool inPlu = settings.fieldFlag(FieldFlag::IngredientsInPlu);
    // Exactly one of the two flags must be set. With both or neither set, an empty list comes back
    // with no error and noSourceRows false.
    if (byRef == inPlu)
        return list;
    LabellerIngredientSettings ingredient;
    ingredient.textCentered = settings.Markirator.TextCentered;
    ingredient.stringLength = settings.Markirator.IStringLength;
    for (int line = 1; line <= 15; ++line)
        ingredient.fonts[std::size_t(line - 1)] = settings.INGRIDIENT.mFontSize(line);
    QStringList lineColumns;
    for (int line = 1; line <= 15; ++line)
        lineColumns << QStringLiteral("i.INGRNAME%1").arg(line);
    const QString columns = lineColumns.join(QStringLiteral(", "));
    try {
        // By reference, the rows are the TINGR texts whose number some labeller PLU names.
        // Otherwise the labeller PLUs supply their own 15 lines, with labellerPlus aliased to i.
        // Either way the only placeholder is the device number.
        const QString sql =
            byRef ? QStringLiteral("select i.INGRNUMBER, %1 from TINGR i where i.INGRNUMBER in "
                                   "(select p.nINGRED from TPLU p where %2) order by i.INGRNUMBER")
                        .arg(columns, labellerPlus(connection))
                  : QStringLiteral("select i.PLUNUMBER, %1 from TPLU i where %2 order by "
                                   "i.PLUNUMBER")
                        .arg(columns, labellerPlus(connection, QStringLiteral("i")));
        const auto r = scalelink::RowReader::open(connection.db(), sql, {device.number});
        bool anyRow = false;
        while (r->next()) {
            anyRow = true;
            std::int64_t number = r->integer(0);
            // Only PLU-keyed rows go through the device-visible mapping; ingredient numbers are
            // sent as they are read.
            if (inPlu) {
                number =
                    catalogue::deviceVisiblePluNumber(number, settings.Communication.GroupToDVC);
                if (number == 0)
                    continue;
            }
            std::array<QString, 15> lines;
            for (int i = 0; i < 15; ++i)
                lines[std::size_t(i)] = r->text(1 + i);
            appendLabellerIngredientRecords(list.records, number, lines, ingredient);
        }
        // Rows skipped by the mapping still count as source rows, because anyRow is set before the
        // skip. When a DatabaseError is thrown this line is never reached, so noSourceRows stays
        // false and error is set instead.
        list.noSourceRows = !anyRow;
    } catch (const catalogue::DatabaseError& error) {
        list.records.clear();
        list.error = error.message();
    }
    return list;
}

} // namespace zendra::channels
