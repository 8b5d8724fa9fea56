// Catalogue reading of the HI-700 job (see hi700_catalogue.h).
#include "channels/hi700/hi700_catalogue.h"

#include "scalelink/row_reader.h"

#include <QHash>

namespace zendra::channels::hi700 {
namespace {

using scalelink::RowReader;

// The condition that limits TPLU (aliased p) to the groups bound to a device. It takes two
// parameters in order, the device number then the group tag, so every query using it passes
// {device, kGroupTag}.
const QString kDeviceGroups =
    QStringLiteral("p.WGRP in (select ObjNUM from WAAGLOAD where WAGNum = ? and ObjTAG = ?)");

// The query must return the number, the IP and the head width in that order. The IP is trimmed.
// When no rows come back, the result is an empty vector.
std::vector<Device> readDevices(const QSqlDatabase& db, const QString& sql,
                                const QList<std::int64_t>& parameters) {
    const auto reader = RowReader::open(db, sql, parameters);
    std::vector<Device> devices;
    while (reader->next())
        devices.push_back(
            {int(reader->integer(0)), reader->text(1).trimmed(), int(reader->integer(2))});
    return devices;
}

// Tare weight texts by tare number; numbers that are no numbers are left out.
QHash<int, QString> loadTares(const QSqlDatabase& db) {
    const auto reader =
        RowReader::open(db, QStringLiteral("select TareTab, WghTare from RecR"), {});
    QHash<int, QString> tares;
    while (reader->next()) {
        bool ok = false;
        // Tare numbers are stored as text. " 7 " gives 7, while "A1" fails toInt and its row is
        // skipped. When a number repeats, the later row replaces the earlier one in the hash.
        const int number = reader->text(0).trimmed().toInt(&ok);
        if (ok)
            tares.insert(number, reader->text(1).trimmed());
    }
    return tares;
}

// A null column gives nullopt, so "not set" stays distinct from a stored 0.
template <typename T> std::optional<T> optionalInteger(RowReader& r, int column) {
    if (r.isNull(column))
        return std::nullopt;
    return T(r.integer(column));
}

std::optional<double> optionalReal(RowReader& r, int column) {
    if (r.isNull(column))
        return std::nullopt;
    return r.real(column);
}

} // namespace

std::vector<Device> boundDevices(const QSqlDatabase& db, const catalogue::Dialect& dialect,
                                 int userId) {
    // The join yields a device once per bound group, hence distinct. The boolean literal for
    // UPLDActive comes from the dialect and is spliced into the text. The parameters bind in the
    // order group tag, device type, user.
    return readDevices(db,
                       QStringLiteral("select distinct s.NUM, s.IP, s.HDWidth from SETUP s join "
                                      "WAAGLOAD w on w.WAGNum = s.NUM where w.ObjTAG = ? and "
                                      "s.Type = ? and s.NUM in (select ScaleNUM from USERCNF "
                                      "where USERID = ? and UPLDActive = %1) order by s.NUM")
                           .arg(dialect.boolLiteral(true)),
                       {kGroupTag, kDeviceType, userId});
}

std::vector<Device> selectedDevice(const QSqlDatabase& db, int number) {
    return readDevices(
        db, QStringLiteral("select s.NUM, s.IP, s.HDWidth from SETUP s where s.NUM = ?"), {number});
}

std::vector<PluData> devicePlus(const QSqlDatabase& db, int device) {
    // All tares are read once, before the PLU rows, and looked up per row below.
    const QHash<int, QString> tares = loadTares(db);
    const auto r = RowReader::open(
        db,
        QStringLiteral("select p.PLUNUMBER, p.COMMODITY1, p.COMMODITY2, p.COMMODITY3, "
                       "p.COMMODITY4, p.UNITPRICE, p.SELLDATE, p.GOODSTYPE, p.PLUTARE, p.EANDATA, "
                       "p.L1Format, q.PLUNUMBER, q.MINWEIGHT, q.MAXWEIGHT, q.HI700ResetOnCount, "
                       "q.HI700ResetValue, q.HI700RestartTime, q.HI700LabelCopies, "
                       "q.HI700BarcodeFormat, q.HI700ResetValue2 from TPLU p left join TPLU2 q "
                       "on q.PLUNUMBER = p.PLUNUMBER where ") +
            kDeviceGroups + QStringLiteral(" order by p.PLUNUMBER"),
        {device, kGroupTag});
    std::vector<PluData> plus;
    while (r->next()) {
        PluData plu;
        plu.number = r->integer(0);
        for (int i = 0; i < 4; ++i)
            plu.commodity[std::size_t(i)] = r->text(1 + i);
        plu.unitPrice = r->real(5);
        plu.sellDate = r->integer(6);
        plu.goodsType = int(r->integer(7));
        const int tare = int(r->integer(8));
        // A tare number of 0 or less means no tare. A number missing from RecR also leaves
        // tareWeight unset, and pluRowAttributes then writes no Tare attribute.
        if (tare > 0) {
            const auto found = tares.constFind(tare);
            if (found != tares.cend())
                plu.tareWeight = *found;
        }
        plu.eanData = r->text(9);
        plu.l1Format = int(r->integer(10));
        // A non-null q.PLUNUMBER means the left join found a TPLU2 row. Without one, all the
        // further properties keep their defaults.
        plu.hasExtra = !r->isNull(11);
        if (plu.hasExtra) {
            plu.minWeightKg = optionalReal(*r, 12);
            plu.maxWeightKg = optionalReal(*r, 13);
            // A null flag leaves resetOnCount unset rather than false.
            if (!r->isNull(14))
                plu.resetOnCount = r->boolean(14);
            plu.resetValue = optionalReal(*r, 15);
            plu.restartTime = optionalInteger<std::int64_t>(*r, 16);
            plu.labelCopies = optionalInteger<std::int64_t>(*r, 17);
            plu.barcodeFormat = int(r->integer(18));
            plu.resetValue2 = optionalInteger<std::int64_t>(*r, 19);
        }
        plus.push_back(std::move(plu));
    }
    return plus;
}

std::vector<IngredientLines> deviceIngredients(const QSqlDatabase& db, int device) {
    QString columns = QStringLiteral("p.PLUNUMBER");
    // Builds "p.PLUNUMBER, p.INGRNAME1, …, p.INGRNAME15". This matches the fifteen lines read
    // below from column 1 on.
    for (int i = 1; i <= 15; ++i)
        columns += QStringLiteral(", p.INGRNAME%1").arg(i);
    const auto r = RowReader::open(db,
                                   QStringLiteral("select ") + columns +
                                       QStringLiteral(" from TPLU p where ") + kDeviceGroups +
                                       QStringLiteral(" order by p.PLUNUMBER"),
                                   {device, kGroupTag});
    std::vector<IngredientLines> rows;
    while (r->next()) {
        IngredientLines row;
        row.number = r->integer(0);
        for (int i = 0; i < 15; ++i)
            row.lines[std::size_t(i)] = r->text(1 + i);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace zendra::channels::hi700
