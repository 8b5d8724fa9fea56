// The PLU page's record; see plu_page_store.h.
#include "catalogue/tree/plu_page_store.h"

#include "catalogue/dialect.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/operations/sql_transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zendra::catalogue {

std::optional<PluPageRecord> PluPageStore::Read(qint64 number) const {
    try {
        QSqlQuery query = runSql(
            context_.db(),
            QStringLiteral("Select p1.*, p2.EANDATA2, p2.BLOCKLOAD, p2.APPROVED from TPLU p1 left "
                           "join TPLU2 p2 on p1.PLUNUMBER = p2.PLUNUMBER Where p1.PLUNUMBER=?"),
            {number});
        if (!query.next())
            return std::nullopt;
        const QSqlRecord row = query.record();
        auto value = [&row](const char* name) { return row.value(QString::fromLatin1(name)); };
        PluPageRecord record;
        record.number = value("PLUNUMBER").toLongLong();
        record.group = value("WGRP").toInt();
        record.unitPrice = value("UNITPRICE").toDouble();
        record.ean = value("EANDATA").toString();
        record.article = value("ARTNR").toString();
        for (int i = 0; i < 4; ++i)
            record.names[std::size_t(i)] =
                row.value(QStringLiteral("COMMODITY%1").arg(i + 1)).toString();
        record.sellDate = value("SELLDATE").toInt();
        record.sellTime = value("SELLTIME").toInt();
        record.usedDate = value("USEDDATE").toInt();
        record.packedDate = value("PACKEDDATE").toInt();
        record.tare = value("PLUTARE").toInt();
        record.ean2 = value("EANDATA2").toString();
        record.priceBase = value("PriceBase").toInt();
        record.goodsType = value("GOODSTYPE").toInt();
        record.labelFormat = value("L1Format").toInt();
        record.messageNumber = value("nSPECMESS").toInt();
        record.ingredientNumber = value("nINGRED").toInt();
        record.uploadToLabeller = value("UPLDMKR").toBool();
        record.blockLoad = value("BLOCKLOAD").toBool();
        record.approved = value("APPROVED").toBool();
        return record;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return std::nullopt;
    }
}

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
    return neighbour("Select min(PLUNUMBER) from TPLU where PLUNUMBER > ?", -1);
}

bool PluPageStore::Write(qint64 original, const PluPageRecord& record) const {
    const Dialect& dialect = context_.connection.dialect();
    try {
        QSqlDatabase db = context_.db();
        SqlTransaction transaction(db);
        runSql(db,
               QStringLiteral("update TPLU set PLUNUMBER=?, UNITPRICE=?, EANDATA=?, COMMODITY1=?, "
                              "COMMODITY2=?, COMMODITY3=?, COMMODITY4=?, SELLDATE=?, SELLTIME=?, "
                              "USEDDATE=?, PACKEDDATE=?, PLUTARE=?, PriceBase=?, GOODSTYPE=?, "
                              "L1Format=?, nSPECMESS=?, nINGRED=?, UPLDMKR=") +
                   dialect.boolLiteral(record.uploadToLabeller) +
                   QStringLiteral(", MAINGRCODE=1, QUANTSYM='0', PACKEDTIME=0, MRKR_STATUS=") +
                   dialect.boolLiteral(false) + QStringLiteral(" where PLUNUMBER=?"),
               {record.number, record.unitPrice, record.ean, record.names[0], record.names[1],
                record.names[2], record.names[3], record.sellDate, record.sellTime, record.usedDate,
                record.packedDate, record.tare, record.priceBase, record.goodsType,
                record.labelFormat, record.messageNumber, record.ingredientNumber, original});
        if (!hasRow(db, QStringLiteral("Select PLUNUMBER from TPLU2 where PLUNUMBER=?"),
                    {original}))
            insertRow(db, QStringLiteral("TPLU2"), {QStringLiteral("PLUNUMBER")}, {original});
        runSql(db,
               QStringLiteral("update TPLU2 set PLUNUMBER=?, EANDATA2=?, BLOCKLOAD=") +
                   dialect.boolLiteral(record.blockLoad) + QStringLiteral(", APPROVED=") +
                   dialect.boolLiteral(record.approved) + QStringLiteral(" where PLUNUMBER=?"),
               {record.number, record.ean2, original});
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(46, "Working with PLU table", error.message());
        return false;
    }
}

} // namespace zendra::catalogue
