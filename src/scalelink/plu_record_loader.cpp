// PLU selection for one scale and record building.
#include "scalelink/plu_record_loader.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zendra::scalelink {
namespace {

constexpr int kGroupTag = 10;

QString pluQueryText() {
    QStringList columns{
        QStringLiteral("p.PLUNUMBER"),  QStringLiteral("p.UNITPRICE"),
        QStringLiteral("p.EANDATA"),    QStringLiteral("p.BAR_TYPE"),
        QStringLiteral("p.GOODSTYPE"),  QStringLiteral("p.PriceBase"),
        QStringLiteral("p.L1Format"),   QStringLiteral("p.SELLDATE"),
        QStringLiteral("p.SELLTIME"),   QStringLiteral("p.USEDDATE"),
        QStringLiteral("p.PACKEDDATE"), QStringLiteral("p.PACKEDTIME"),
        QStringLiteral("p.GLAZE"),      QStringLiteral("p.QUANTSYM"),
        QStringLiteral("p.PLUTARE"),    QStringLiteral("p.nSPECMESS"),
        QStringLiteral("p.nINGRED"),
    };
    for (int i = 1; i <= 4; ++i)
        columns << QStringLiteral("p.COMMODITY%1").arg(i);
    for (int i = 1; i <= 15; ++i)
        columns << QStringLiteral("p.INGRNAME%1").arg(i);
    for (int i = 1; i <= 8; ++i)
        columns << QStringLiteral("p.MESSNAME%1").arg(i);
    columns << QStringLiteral("q.PLUNUMBER") << QStringLiteral("q.MULTI1DATA")
            << QStringLiteral("q.MULTI2DATA") << QStringLiteral("q.ITOGMULTI1DATA")
            << QStringLiteral("q.ITOGMULTI2DATA") << QStringLiteral("q.MULTI1TYPE")
            << QStringLiteral("q.MULTI2TYPE") << QStringLiteral("q.ITOGMULTI1TYPE")
            << QStringLiteral("q.ITOGMULTI2TYPE") << QStringLiteral("q.BLOCKLOAD")
            << QStringLiteral("q.APPROVED") << QStringLiteral("q.PERCENTTARE")
            << QStringLiteral("q.PLUPICTS");
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
           QStringLiteral(" from TPLU p left join TPLU2 q on q.PLUNUMBER = p.PLUNUMBER"
                          " where p.WGRP in (select ObjNUM from WAAGLOAD"
                          " where WAGNum = ? and ObjTAG = ?)"
                          " order by p.PLUNUMBER");
}

// Tare weights in grams by tare number; texts that are no numbers count as 0.
std::optional<QHash<int, int>> loadTares(const QSqlDatabase& db, QString* error) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select TareTab, WghTare from RecR"))) {
        *error = query.lastError().text();
        return std::nullopt;
    }
    QHash<int, int> tares;
    while (query.next()) {
        bool numberOk = false;
        const int number = query.value(0).toString().trimmed().toInt(&numberOk);
        if (!numberOk)
            continue;
        bool weightOk = false;
        const int weight = query.value(1).toString().trimmed().toInt(&weightOk);
        tares.insert(number, weightOk ? weight : 0);
    }
    return tares;
}

void readRow(const QSqlQuery& q, const QHash<int, int>& tares, PluRow& row) {
    int c = 0;
    auto next = [&]() { return q.value(c++); };
    row.pluNumber = next().toLongLong();
    row.unitPrice = next().toDouble();
    row.eanData = next().toString();
    row.barType = next().toInt();
    row.goodsType = next().toInt();
    row.priceBase = next().toInt();
    row.l1Format = next().toInt();
    row.sellDate = next().toInt();
    row.sellTime = next().toInt();
    row.usedDate = next().toInt();
    row.packedDate = next().toInt();
    row.packedTime = next().toInt();
    row.glaze = next().toInt();
    row.quantSym = next().toString();
    row.tareGrams = tares.value(next().toInt(), 0);
    row.nSpecMess = next().toInt();
    row.nIngred = next().toInt();
    for (QString& line : row.commodity)
        line = next().toString();
    for (QString& line : row.ingredientLines)
        line = next().toString();
    for (QString& line : row.messageLines)
        line = next().toString();
    if (next().isNull()) {
        row.plu2.reset();
        return;
    }
    Plu2Row& plu2 = row.plu2.emplace();
    plu2.multi1Data = next().toString();
    plu2.multi2Data = next().toString();
    plu2.itogMulti1Data = next().toString();
    plu2.itogMulti2Data = next().toString();
    plu2.multi1Type = next().toInt();
    plu2.multi2Type = next().toInt();
    plu2.itogMulti1Type = next().toInt();
    plu2.itogMulti2Type = next().toInt();
    plu2.blockLoad = next().toBool();
    plu2.approved = next().toBool();
    plu2.percentTare = next().toDouble();
    plu2.pluPicts = next().toString();
}

template <std::size_t N, typename Fonts> std::array<int, N> fontsOf(const Fonts& fonts) {
    std::array<int, N> codes{};
    for (std::size_t i = 0; i < N; ++i)
        codes[i] = fonts.fontSize(static_cast<int>(i) + 1);
    return codes;
}

} // namespace

PluRecordSettings pluRecordSettings(const catalogue::Settings& settings) {
    PluRecordSettings s;
    const catalogue::PLUSettings& plu = settings.PLU;
    s.status = {plu.STATB1, plu.STATB2, plu.STAT2B1, plu.STAT2B2, plu.STAT2B3};
    s.autoCommodity = plu.AutoCommodity;
    s.nameAlgorithm = plu.m_iNameAlgorithm;
    s.longBarCode = plu.LongBarCode;
    s.labelWidth = plu.LabelWidth;
    s.nameFonts = {plu.FontSize1, plu.FontSize2, plu.FontSize3, plu.FontSize4};
    s.ingredientFonts = fontsOf<15>(settings.PLU_INGRIDIENT);
    s.messageFonts = fontsOf<8>(settings.PLU_SPECMESS);
    s.groupToDvc = settings.Communication.GroupToDVC;
    s.confirmNewPlu = settings.Communication.ConfirmNewPlu;
    s.dontUploadZeroPrice = settings.Communication.DontUploadZeroPrice;
    return s;
}

PluRecordList loadPluRecords(const QSqlDatabase& db, const ScaleDevice& device,
                             const PluRecordSettings& settings, const ScaleTextEncoder& encoder) {
    PluRecordList list;
    const std::optional<QHash<int, int>> tares = loadTares(db, &list.error);
    if (!tares)
        return list;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(pluQueryText())) {
        list.error = query.lastError().text();
        return list;
    }
    query.addBindValue(device.number);
    query.addBindValue(kGroupTag);
    if (!query.exec()) {
        list.error = query.lastError().text();
        return list;
    }
    const PluStatusBytes deviceBytes = deviceStatusBytes(settings.status, device.type);
    bool anyPlu = false;
    PluRow row;
    while (query.next()) {
        anyPlu = true;
        readRow(query, *tares, row);
        if (isPluSkipped(row, settings))
            continue;
        PluRecordResult built = buildPluRecord(row, settings, deviceBytes, encoder);
        if (!built.ok()) {
            list.records.clear();
            list.error = QStringLiteral("PLU %1: %2").arg(row.pluNumber).arg(built.error);
            return list;
        }
        list.records.push_back(std::move(built.text));
    }
    if (query.lastError().isValid()) {
        list.records.clear();
        list.error = query.lastError().text();
    } else if (!anyPlu) {
        list.error = QStringLiteral("no PLU is bound to device %1").arg(device.number);
    }
    return list;
}

} // namespace zendra::scalelink
