// PLU selection for one scale and record building.
#include "scalelink/plu_record_loader.h"

#include "catalogue/dialect.h"
#include "scalelink/plu_record_batches.h"
#include "scalelink/row_reader.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace zendra::scalelink {
namespace {

// Bound as the ObjTAG parameter, so only WAAGLOAD rows with this tag name the groups (ObjNUM)
// whose products are selected.
constexpr int kGroupTag = 10;

// readRow reads columns by position, so this order must match it exactly. The layout is 17 TPLU
// fields, then 4 + 15 + 8 texts sized like PluRow's arrays, then q.PLUNUMBER, then 12 TPLU2
// fields. The two placeholders take the device number and kGroupTag. The left join keeps products
// that have no TPLU2 row.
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
    // q.PLUNUMBER comes first among the TPLU2 columns and is null after the left join when no
    // TPLU2 row exists. readRow tests it to decide whether to read the rest.
    columns << QStringLiteral("q.PLUNUMBER") << QStringLiteral("q.MULTI1DATA")
            << QStringLiteral("q.MULTI2DATA") << QStringLiteral("q.ITOGMULTI1DATA")
            << QStringLiteral("q.ITOGMULTI2DATA") << QStringLiteral("q.MULTI1TYPE")
            << QStringLiteral("q.MULTI2TYPE") << QStringLiteral("q.ITOGMULTI1TYPE")
            << QStringLiteral("q.ITOGMULTI2TYPE") << QStringLiteral("q.BLOCKLOAD")
            << QStringLiteral("q.APPROVED") << QStringLiteral("q.PERCENTTARE")
            << QStringLiteral("q.PLUPICTS");
    // There is no ORDER BY; loadPluRecords sorts the finished records instead.
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
           QStringLiteral(" from TPLU p left join TPLU2 q on q.PLUNUMBER = p.PLUNUMBER"
                          " where p.WGRP in (select ObjNUM from WAAGLOAD"
                          " where WAGNum = ? and ObjTAG = ?)");
}

} // namespace

// Texts that are no numbers count as 0.
TareWeights loadTareWeights(const QSqlDatabase& db) {
    const auto reader =
        RowReader::open(db, QStringLiteral("select TareTab, WghTare from RecR"), {});
    QHash<int, int> tares;
    while (reader->next()) {
        bool numberOk = false;
        // A row whose tare number is not a number is skipped. For example " 12 " trims to 12.
        // QHash::insert replaces an earlier entry, so a duplicate tare number keeps its last
        // weight.
        const int number = reader->text(0).trimmed().toInt(&numberOk);
        if (!numberOk)
            continue;
        bool weightOk = false;
        const int weight = reader->text(1).trimmed().toInt(&weightOk);
        tares.insert(number, weightOk ? weight : 0);
    }
    return tares;
}

namespace {

// c advances one column per read, so every read here must follow pluQueryText's column order. The
// integer lambda narrows each value to int.
void readRow(RowReader& r, const QHash<int, int>& tares, PluRow& row) {
    int c = 0;
    auto integer = [&]() { return static_cast<int>(r.integer(c++)); };
    row.pluNumber = r.integer(c++);
    row.unitPrice = r.real(c++);
    row.eanData = r.text(c++);
    row.barType = integer();
    row.goodsType = integer();
    row.priceBase = integer();
    row.l1Format = integer();
    row.sellDate = integer();
    row.sellTime = integer();
    row.usedDate = integer();
    row.packedDate = integer();
    row.packedTime = integer();
    row.glaze = integer();
    row.quantSym = r.text(c++);
    // PLUTARE is used only as a key here: a tare number not found in RecR gives 0 grams.
    row.tareGrams = tares.value(integer(), 0);
    row.nSpecMess = integer();
    row.nIngred = integer();
    for (QString& line : row.commodity)
        line = r.text(c++);
    for (QString& line : row.ingredientLines)
        line = r.text(c++);
    for (QString& line : row.messageLines)
        line = r.text(c++);
    // With no TPLU2 row, plu2 stays empty and the 12 remaining columns are not read.
    if (r.isNull(c++)) {
        row.plu2.reset();
        return;
    }
    Plu2Row& plu2 = row.plu2.emplace();
    plu2.multi1Data = r.text(c++);
    plu2.multi2Data = r.text(c++);
    plu2.itogMulti1Data = r.text(c++);
    plu2.itogMulti2Data = r.text(c++);
    plu2.multi1Type = integer();
    plu2.multi2Type = integer();
    plu2.itogMulti1Type = integer();
    plu2.itogMulti2Type = integer();
    plu2.blockLoad = r.boolean(c++);
    plu2.approved = r.boolean(c++);
    plu2.percentTare = r.real(c++);
    plu2.pluPicts = r.text(c++);
}

// Font sizes are asked for at 1-based positions, so codes[0] holds fontSize(1).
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
    // All 15 ingredient and 8 message codes come from the settings, replacing the struct defaults.
    s.ingredientFonts = fontsOf<15>(settings.PLU_INGRIDIENT);
    s.messageFonts = fontsOf<8>(settings.PLU_SPECMESS);
    s.groupToDvc = settings.Communication.GroupToDVC;
    s.confirmNewPlu = settings.Communication.ConfirmNewPlu;
    s.dontUploadZeroPrice = settings.Communication.DontUploadZeroPrice;
    return s;
}

PluRecordList loadPluRecords(const QSqlDatabase& db, const ScaleDevice& device,
                             const PluRecordSettings& settings, const ScaleTextEncoder& encoder,
                             const TareWeights* readTares) {
    PluRecordList list;
    try {
        // Given tares are copied, so a job serving several scales queries RecR only once.
        const TareWeights tares = readTares ? *readTares : loadTareWeights(db);
        const auto reader = RowReader::open(db, pluQueryText(), {device.number, kGroupTag});
        const PluStatusBytes deviceBytes = deviceStatusBytes(settings.status, device.type);
        // This counts rows read, not records built. A device whose products are all skipped is
        // therefore not reported as having no PLU.
        bool anyPlu = false;
        // If a DatabaseError is thrown mid-loop, this object's destructor stops and joins the
        // helper while the stack unwinds.
        PluRecordBatches batches(settings, deviceBytes, encoder);
        while (reader->next()) {
            anyPlu = true;
            // The row is read straight into the slot the batch holds for it.
            readRow(*reader, tares, batches.next());
        }
        PluRecordBatches::Built built = batches.finish();
        if (!built.error.isEmpty()) {
            // errorPlu is 0 when building threw an exception rather than returning an error.
            list.error = QStringLiteral("PLU %1: %2").arg(built.errorPlu).arg(built.error);
            return list;
        }
        // Put in PLU order once built: cheaper than letting the database sort
        // whole rows. Stable, so a number that comes twice keeps its read order.
        auto& records = built.records;
        const auto byPlu = [](const auto& a, const auto& b) { return a.first < b.first; };
        // The sort is skipped when rows already arrived in order. For example 5, 3, 5a becomes 3,
        // 5a, 5 with the two 5s in read order.
        if (!std::is_sorted(records.begin(), records.end(), byPlu))
            std::stable_sort(records.begin(), records.end(), byPlu);
        list.records.reserve(records.size());
        for (auto& entry : records)
            list.records.push_back(std::move(entry.second));
        // Reached only with an empty record list, since no row was read.
        if (!anyPlu)
            list.error = QStringLiteral("no PLU is bound to device %1").arg(device.number);
    } catch (const catalogue::DatabaseError& error) {
        // Records are cleared so that a partly built list is never returned alongside an error.
        list.records.clear();
        list.error = error.message();
    }
    return list;
}

} // namespace zendra::scalelink
