// The PLU page's record; see plu_page_store.h.
#include "catalogue/tree/plu_page_store.h"

#include "catalogue/dialect.h"
#include "catalogue/operations/plu_number_rules.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/operations/sql_transaction.h"
#include "catalogue/settings.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace zendra::catalogue {

namespace {

// Each picture slot is two characters wide, so PLUPICTS text holds 20 characters.
constexpr int kPictureSlots = 10;
// Index i here belongs to multiBarcodes[i]. Read pairs them by index, and tplu2Columns and
// tplu2Values both walk in this same order, so the TYPE/DATA columns line up with the bound
// values.
const char* const kMultiPrefixes[] = {"MULTI1", "MULTI2", "ITOGMULTI1", "ITOGMULTI2"};

// TPLU columns the page writes, in the order of tpluValues().
QStringList tpluColumns() {
    // Bound by position against tpluValues, so the two lists must keep the same length (24) and
    // order. PLUNUMBER is among them, so an update keyed by an old number also renumbers the row.
    return {
        QStringLiteral("PLUNUMBER"),  QStringLiteral("UNITPRICE"),     QStringLiteral("EANDATA"),
        QStringLiteral("COMMODITY1"), QStringLiteral("COMMODITY2"),    QStringLiteral("COMMODITY3"),
        QStringLiteral("COMMODITY4"), QStringLiteral("SELLDATE"),      QStringLiteral("SELLTIME"),
        QStringLiteral("USEDDATE"),   QStringLiteral("PACKEDDATE"),    QStringLiteral("PLUTARE"),
        QStringLiteral("PriceBase"),  QStringLiteral("GOODSTYPE"),     QStringLiteral("L1Format"),
        QStringLiteral("BAR_TYPE"),   QStringLiteral("MRKR_BAR_TYPE"), QStringLiteral("GLAZE"),
        QStringLiteral("nSPECMESS"),  QStringLiteral("nINGRED"),       QStringLiteral("MAINGRCODE"),
        QStringLiteral("QUANTSYM"),   QStringLiteral("PACKEDTIME"),    QStringLiteral("CHANGED")};
}

// The last four values are fixed rather than taken from the record: MAINGRCODE 1, QUANTSYM "0",
// PACKEDTIME 0, and CHANGED from pluChangeTime().
QVariantList tpluValues(const PluPageRecord& r) {
    return {r.number,
            r.unitPrice,
            r.ean,
            r.names[0],
            r.names[1],
            r.names[2],
            r.names[3],
            r.sellDate,
            r.sellTime,
            r.usedDate,
            r.packedDate,
            r.tare,
            r.priceBase,
            r.goodsType,
            r.labelFormat,
            r.barcodeFormat,
            r.labellerBarcodeFormat,
            r.glaze,
            r.messageNumber,
            r.ingredientNumber,
            1,
            QStringLiteral("0"),
            0,
            pluChangeTime()};
}

// TPLU2 columns bound as values (the booleans are written as literals).
QStringList tplu2Columns() {
    // PLUNUMBER must stay first. Read and the upsert in writeExtended both drop it with mid(1),
    // Read because p1.* already supplies it and the upsert because it is the conflict key. The
    // list holds 2 + 8 + 10 = 20 columns, matching the 20 values of tplu2Values.
    QStringList columns{QStringLiteral("PLUNUMBER"), QStringLiteral("EANDATA2")};
    for (const char* prefix : kMultiPrefixes) {
        columns << QString::fromLatin1(prefix) + QStringLiteral("TYPE")
                << QString::fromLatin1(prefix) + QStringLiteral("DATA");
    }
    columns << QStringLiteral("MINWEIGHT") << QStringLiteral("MAXWEIGHT")
            << QStringLiteral("PERCENTTARE") << QStringLiteral("PACKLABELFORMAT")
            << QStringLiteral("PLUPICTS") << QStringLiteral("HI700ResetValue")
            << QStringLiteral("HI700RestartTime") << QStringLiteral("HI700LabelCopies")
            << QStringLiteral("HI700BarcodeFormat") << QStringLiteral("HI700ResetValue2");
    return columns;
}

QVariantList tplu2Values(const PluPageRecord& r) {
    QVariantList values{r.number, r.ean2};
    for (const PluMultiBarcode& barcode : r.multiBarcodes)
        values << barcode.type << barcode.data;
    values << r.minWeight << r.maxWeight << r.percentTare << r.packLabelFormat
           << formatPluPictures(r.pictures) << r.hi700.resetValue << r.hi700.restartTime
           << r.hi700.labelCopies << r.hi700.barcodeFormat << r.hi700.resetValue2;
    return values;
}

// Paired by index with tplu2Booleans. These four are written into the SQL text as dialect literals
// instead of being bound.
QStringList tplu2BooleanColumns() {
    return {QStringLiteral("BLOCKLOAD"), QStringLiteral("APPROVED"),
            QStringLiteral("FILIAXDELETED"), QStringLiteral("HI700ResetOnCount")};
}

QList<bool> tplu2Booleans(const PluPageRecord& r) {
    return {r.blockLoad, r.approved, r.deletedAtBranches, r.hi700.resetOnCount};
}

// Produces one placeholder per column, e.g. {"A","B"} gives "A=?, B=?". The caller appends the
// matching values in the same order.
QString assignments(const QStringList& columns) {
    QStringList parts;
    for (const QString& column : columns)
        parts << column + QStringLiteral("=?");
    return parts.join(QStringLiteral(", "));
}

// Writes column i with the dialect's literal for values[i]. The two lists come from
// tplu2BooleanColumns and tplu2Booleans, which have the same length.
QString booleanAssignments(const Dialect& dialect, const QStringList& columns,
                           const QList<bool>& values) {
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts << columns[i] + QLatin1Char('=') + dialect.boolLiteral(values[i]);
    return parts.join(QStringLiteral(", "));
}

// The TPLU2 row of `number` takes the record's fields (and its number).
void writeExtended(const QSqlDatabase& db, const Dialect& dialect, qint64 number,
                   const PluPageRecord& record) {
    // Unchanged number: one insert with all 24 columns (20 placeholders, then 4 boolean literals).
    // On a PLUNUMBER conflict it updates every other column from excluded, so the same statement
    // covers both a missing and an existing row.
    if (record.number == number) {
        // One statement whether the row exists or not.
        QStringList values;
        for (qsizetype i = 0; i < tplu2Columns().size(); ++i)
            values << QStringLiteral("?");
        for (const bool value : tplu2Booleans(record))
            values << dialect.boolLiteral(value);
        QStringList updates;
        const QStringList columns = tplu2Columns() + tplu2BooleanColumns();
        for (const QString& column : columns.mid(1))
            updates << QStringLiteral("%1 = excluded.%1").arg(column);
        runSql(db,
               QStringLiteral("insert into TPLU2 (%1) values (%2) on conflict (PLUNUMBER) do "
                              "update set %3")
                   .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                        updates.join(QStringLiteral(", "))),
               tplu2Values(record));
        return;
    }
    // Changed number: a row under the old number is created if absent and then updated. Because
    // the first assigned column is PLUNUMBER, the update renames the row; for example, original
    // 100 and record 105 leave the TPLU2 row keyed 105. The old number is bound last, for the
    // where clause.
    if (!hasRow(db, QStringLiteral("Select PLUNUMBER from TPLU2 where PLUNUMBER=?"), {number}))
        insertRow(db, QStringLiteral("TPLU2"), {QStringLiteral("PLUNUMBER")}, {number});
    QVariantList values = tplu2Values(record);
    values << number;
    runSql(db,
           QStringLiteral("update TPLU2 set ") + assignments(tplu2Columns()) +
               QStringLiteral(", ") +
               booleanAssignments(dialect, tplu2BooleanColumns(), tplu2Booleans(record)) +
               QStringLiteral(" where PLUNUMBER=?"),
           values);
}

} // namespace

// Slot k reads characters 2k and 2k+1, trimmed. For example, "12 3" gives 12 and 3. Text that is
// too short, non-numeric or outside 0..99 leaves the slot 0.
std::array<int, 10> parsePluPictures(const QString& text) {
    std::array<int, 10> pictures{};
    for (int slot = 0; slot < kPictureSlots; ++slot) {
        bool ok = false;
        const int value = text.mid(slot * 2, 2).trimmed().toInt(&ok);
        pictures[std::size_t(slot)] = ok && value >= 0 && value <= 99 ? value : 0;
    }
    return pictures;
}

// Clamps each slot to 0..99 and right-justifies it to width 2, so {5, 12, 0, ...} gives " 512
// 0..." and the result is always 20 characters that parsePluPictures reads back.
QString formatPluPictures(const std::array<int, 10>& pictures) {
    QString text;
    for (const int picture : pictures)
        text += QString::number(std::clamp(picture, 0, 99)).rightJustified(2, QLatin1Char(' '));
    return text;
}

int glazeHundredths(double percent) {
    if (!(percent >= 0 && percent < 100))
        return 0;
    return int(std::lround(percent * 100));
}

// Left join, so a PLU without a TPLU2 row still reads; its TPLU2 fields then come back null and
// convert to 0, false or empty. The p2 list is built by joining with ", p2." and prefixing "p2.",
// so {EANDATA2, MULTI1TYPE} gives "p2.EANDATA2, p2.MULTI1TYPE".
std::optional<PluPageRecord> PluPageStore::Read(qint64 number) const {
    try {
        QSqlQuery query = runSql(
            context_.db(),
            QStringLiteral("Select p1.*, ") +
                tplu2Columns().mid(1).join(QStringLiteral(", p2.")).prepend(QStringLiteral("p2.")) +
                QStringLiteral(", p2.BLOCKLOAD, p2.APPROVED, p2.FILIAXDELETED, "
                               "p2.HI700ResetOnCount from TPLU p1 left join TPLU2 p2 on "
                               "p1.PLUNUMBER = p2.PLUNUMBER Where p1.PLUNUMBER=?"),
            {number});
        if (!query.next())
            return std::nullopt;
        const QSqlRecord row = query.record();
        // Both helpers look columns up by name in the joined row, so the order of the select list
        // does not matter here.
        auto value = [&row](const QString& name) { return row.value(name); };
        auto field = [&value](const char* name) { return value(QString::fromLatin1(name)); };
        PluPageRecord record;
        // Only p1 supplies PLUNUMBER, since the p2 list skips it, so the name is unambiguous.
        record.number = field("PLUNUMBER").toLongLong();
        record.group = field("WGRP").toInt();
        record.unitPrice = field("UNITPRICE").toDouble();
        record.ean = field("EANDATA").toString();
        record.article = field("ARTNR").toString();
        for (int i = 0; i < 4; ++i)
            record.names[std::size_t(i)] =
                value(QStringLiteral("COMMODITY%1").arg(i + 1)).toString();
        record.sellDate = field("SELLDATE").toInt();
        record.sellTime = field("SELLTIME").toInt();
        record.usedDate = field("USEDDATE").toInt();
        record.packedDate = field("PACKEDDATE").toInt();
        record.tare = field("PLUTARE").toInt();
        record.ean2 = field("EANDATA2").toString();
        record.priceBase = field("PriceBase").toInt();
        record.goodsType = field("GOODSTYPE").toInt();
        record.labelFormat = field("L1Format").toInt();
        record.packLabelFormat = field("PACKLABELFORMAT").toInt();
        record.barcodeFormat = field("BAR_TYPE").toInt();
        record.labellerBarcodeFormat = field("MRKR_BAR_TYPE").toInt();
        for (std::size_t i = 0; i < record.multiBarcodes.size(); ++i) {
            const QString prefix = QString::fromLatin1(kMultiPrefixes[i]);
            const QVariant type = value(prefix + QStringLiteral("TYPE"));
            // A missing type is the default symbology.
            if (!type.isNull())
                record.multiBarcodes[i].type = type.toInt();
            record.multiBarcodes[i].data = value(prefix + QStringLiteral("DATA")).toString();
        }
        record.messageNumber = field("nSPECMESS").toInt();
        record.ingredientNumber = field("nINGRED").toInt();
        record.minWeight = field("MINWEIGHT").toDouble();
        record.maxWeight = field("MAXWEIGHT").toDouble();
        record.percentTare = field("PERCENTTARE").toDouble();
        record.glaze = field("GLAZE").toInt();
        record.uploadToLabeller = field("UPLDMKR").toBool();
        record.blockLoad = field("BLOCKLOAD").toBool();
        record.deletedAtBranches = field("FILIAXDELETED").toBool();
        record.pictures = parsePluPictures(field("PLUPICTS").toString());
        record.approved = field("APPROVED").toBool();
        record.hi700.resetOnCount = field("HI700ResetOnCount").toBool();
        record.hi700.resetValue = field("HI700ResetValue").toDouble();
        record.hi700.restartTime = field("HI700RestartTime").toInt();
        const QVariant copies = field("HI700LabelCopies");
        // A null count, such as when no TPLU2 row exists, keeps the default of 1; a stored 0 stays
        // 0.
        record.hi700.labelCopies = copies.isNull() ? 1 : copies.toInt();
        record.hi700.barcodeFormat = field("HI700BarcodeFormat").toInt();
        record.hi700.resetValue2 = field("HI700ResetValue2").toInt();
        return record;
    } catch (const DatabaseError& error) {
        // An error is reported and then returned as nullopt, just like a missing PLU; only the
        // report tells the two apart.
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return std::nullopt;
    }
}

// Runs a one-value query with `number` bound. An empty result passes through as nullopt, and a
// value is converted with toLongLong.
std::optional<qint64> PluPageStore::neighbour(const char* sql, qint64 number) const {
    try {
        const auto value = singleValue(context_.db(), QString::fromLatin1(sql), {number});
        if (!value)
            return std::nullopt;
        return value->toLongLong();
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return std::nullopt;
    }
}

std::optional<qint64> PluPageStore::Previous(qint64 number) const {
    return neighbour("Select max(PLUNUMBER) from TPLU where PLUNUMBER < ?", number);
}

std::optional<qint64> PluPageStore::Next(qint64 number) const {
    return neighbour("Select min(PLUNUMBER) from TPLU where PLUNUMBER > ?", number);
}

std::optional<qint64> PluPageStore::First() const {
    // Uses -1 as the lower bound, so the smallest PLU number from 0 upward counts.
    return neighbour("Select min(PLUNUMBER) from TPLU where PLUNUMBER > ?", -1);
}

PluWriteResult PluPageStore::Write(qint64 original, const PluPageRecord& record) const {
    const Dialect& dialect = context_.connection.dialect();
    // Starts as PluFailed and switches to ExtendedFailed once the TPLU update has run, so the
    // catch reports which of the two statements threw.
    PluWriteResult failure = PluWriteResult::PluFailed;
    try {
        QSqlDatabase db = context_.db();
        // commit() is reached only after both the TPLU and TPLU2 writes. An exception leaves the
        // transaction uncommitted.
        SqlTransaction transaction(db);
        QVariantList values = tpluValues(record);
        values << original;
        runSql(db,
               QStringLiteral("update TPLU set ") + assignments(tpluColumns()) +
                   QStringLiteral(", UPLDMKR=") + dialect.boolLiteral(record.uploadToLabeller) +
                   QStringLiteral(", MRKR_STATUS=") + dialect.boolLiteral(false) +
                   QStringLiteral(" where PLUNUMBER=?"),
               values);
        failure = PluWriteResult::ExtendedFailed;
        // Passes `original`, not record.number, so writeExtended can tell whether the PLU was
        // renumbered and must rename its TPLU2 row.
        writeExtended(db, dialect, original, record);
        transaction.commit();
        return PluWriteResult::Written;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return failure;
    }
}

std::optional<qint64> PluPageStore::Insert(const PluPageRecord& fields) const {
    const Dialect& dialect = context_.connection.dialect();
    try {
        QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        // An unknown group returns nullopt before any insert, without a report, and the
        // transaction is not committed.
        const auto department =
            singleValue(db, QStringLiteral("Select LNKDEPCODE from TMGROUP where MGROUPCODE=?"),
                        {fields.group});
        if (!department)
            return std::nullopt;
        // An empty table counts as highest 0. The new number comes from nextPluNumberAfter with
        // the GroupToDVC setting, and the article from articleNumberFor.
        const qint64 highest = singleValue(db, QStringLiteral("Select MAX(PLUNUMBER) from TPLU"))
                                   .value_or(QVariant(0))
                                   .toLongLong();
        PluPageRecord record = fields;
        record.number = nextPluNumberAfter(highest, context_.settings.Communication.GroupToDVC);
        record.article = articleNumberFor(record.number);

        QStringList columns = tpluColumns();
        QVariantList values = tpluValues(record);
        // Extends the 24 page columns with ARTNR, WGRP, the group's DEP, QUANTITY 1, and fifteen
        // ingredient and eight message lines set to emptyText(), for 51 columns in all.
        columns << QStringLiteral("ARTNR") << QStringLiteral("WGRP") << QStringLiteral("DEP")
                << QStringLiteral("QUANTITY");
        values << record.article << record.group << *department << 1;
        for (int line = 1; line <= 15; ++line) {
            columns << QStringLiteral("INGRNAME%1").arg(line);
            values << emptyText();
        }
        for (int line = 1; line <= 8; ++line) {
            columns << QStringLiteral("MESSNAME%1").arg(line);
            values << emptyText();
        }
        insertRow(db, QStringLiteral("TPLU"), columns, values);
        // The two flags are set in a separate update because they are written as dialect literals,
        // not bound values.
        runSql(db,
               QStringLiteral("update TPLU set UPLDMKR=") +
                   dialect.boolLiteral(record.uploadToLabeller) + QStringLiteral(", MRKR_STATUS=") +
                   dialect.boolLiteral(false) + QStringLiteral(" where PLUNUMBER=?"),
               {record.number});
        // record.number equals the number passed, so writeExtended takes its single-upsert path.
        writeExtended(db, dialect, record.number, record);
        transaction.commit();
        return record.number;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return std::nullopt;
    }
}

} // namespace zendra::catalogue
