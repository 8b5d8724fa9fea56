// Record services against the catalogue database on both engines: the PLUs of a
// device's bound groups with their tares, the reference records read from their
// tables, and downloaded records parsed and stored.
#include "scalelink/catalogue_record_source.h"
#include "scalelink/plu_record_loader.h"
#include "scalelink/record_text.h"

#include "localisation/language_convertor.h"
#include "support/database_fixture.h"

#include <QSqlQuery>

using namespace zendra;
using namespace zendra::scalelink;

namespace {

// Every time-dependent record built through this clock comes out the same. The clock record
// expected below carries the day, month and two-digit year of this fixed time, then the hour and
// minute; the seconds are not sent.
class FixedClock final : public core::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)); }
    std::int64_t ticksMs() const override { return 0; }
    void sleepMs(int) const override {}
};

// Record text is a string of hex digits. It is turned into real bytes and shown as space-separated
// lowercase pairs, so expectations can be written byte by byte.
std::string bytesOf(const QByteArray& text) {
    return recordTextToBytes(text).toHex(' ').toStdString();
}

// Each test starts from the tables that DatabaseTest provides and fills only the rows it needs
// through sql().
class RecordLoaders : public test::DatabaseTest {
protected:
    // BAR_TYPE 0, GOODSTYPE 1 and EANDATA are the same for every PLU. nINGRED is number % 3, so
    // PLUs 1 and 4 use ingredient 1 and PLU 2 uses ingredient 2, which the ingredient case depends
    // on.
    void addPlu(int number, int group, double price, const QString& name, int tare = 0) {
        sql(QStringLiteral("insert into TPLU (PLUNUMBER, WGRP, UNITPRICE, EANDATA, GOODSTYPE, "
                           "BAR_TYPE, COMMODITY1, PLUTARE, nINGRED) values (?,?,?,?,?,?,?,?,?)"),
            {number, group, price, QStringLiteral("2012345"), 1, 0, name, tare, number % 3});
    }
    // The tag says what the bound object is. In these tests 10 binds a PLU group, 1 a label format
    // row and 4 a logotype.
    void bind(int device, int object, int tag) {
        sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (?,?,?)"),
            {object, device, tag});
    }

    // A new record source is opened on every call, so rows inserted between calls are seen. An
    // empty optional means the device fails. An empty vector means there is nothing to send.
    std::optional<std::vector<QByteArray>> recordsFor(int kind, int deviceType = 0) {
        auto source = services_.openRecordSource(connection());
        return source->recordsFor(kind, ScaleDevice{1, QStringLiteral("127.0.0.1"), deviceType});
    }

    localisation::TLanguageConvertor language_;
    platform::CollectingErrorSink errors_;
    FixedClock clock_;
    // The settings lambda hands out default catalogue settings on each call. Reports of failures
    // land in errors_.
    CatalogueRecordServices services_{[] { return catalogue::Settings(); }, language_, errors_,
                                      clock_};
};

} // namespace

// Only group 5 is bound to device 1. PLU 2 sits in group 6 and PLU 3 is blocked through TPLU2, so
// only PLUs 1 and 4 yield records, in that order.
TEST_P(RecordLoaders, PlusOfTheBoundGroupsWithTheirTares) {
    addPlu(1, 5, 12.5, QStringLiteral("ABCDEFGHIJ"));
    addPlu(2, 6, 1.0, QStringLiteral("Other group"));
    addPlu(3, 5, 2.0, QStringLiteral("Blocked"));
    addPlu(4, 5, 3.0, QStringLiteral("With tare"), 7);
    sql(QStringLiteral("insert into TPLU2 (PLUNUMBER, BLOCKLOAD) values (?, ?)"), {3, true});
    sql(QStringLiteral("insert into RecR (TareTab, WghTare, Name) values (?,?,?)"),
        {QStringLiteral("7"), QStringLiteral("150"), QStringLiteral("Box")});
    bind(1, 5, 10);

    const auto records = recordsFor(0);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    // The length field 00 36 is 54, the whole record's byte count. The price 12.5 appears as the
    // BCD digits 00 00 12 50. The ten-letter name follows its count 0a.
    EXPECT_EQ(bytesOf((*records)[0]),
              "00 00 00 01 00 36 75 00 9d e0 03 00 00 12 50 00 00 20 12 34 50 00 00 02 "
              "00 01 00 00 00 00 00 01 09 0a 41 42 43 44 45 46 47 48 49 4a 0c "
              "02 01 20 0c 01 01 20 0c 00");
    // Only the key of the second record is checked; it is PLU 4.
    EXPECT_EQ(recordTextKey((*records)[1]), 4);

    // The tare field, when sent, carries the weight of the PLU's tare row.
    catalogue::Settings settings;
    // With bit 0x40 of STAT2B1 set, the tare is sent. PLU 4 names tare row 7, whose WghTare 150
    // shows as BCD 01 50 at bytes 30 and 31. PLU 1 has tare 0 and gets 00 00 there.
    settings.PLU.STAT2B1 |= 0x40;
    const ScaleDevice device{1, QStringLiteral("127.0.0.1"), 0};
    const PluRecordList withTare =
        loadPluRecords(connection().db(), device, pluRecordSettings(settings),
                       ScaleTextEncoder(0, language_.mode()));
    ASSERT_TRUE(withTare.ok()) << withTare.error.toStdString();
    EXPECT_EQ(recordTextToBytes(withTare.records[1]).mid(30, 2).toHex(' ').toStdString(), "01 50");
    EXPECT_EQ(recordTextToBytes(withTare.records[0]).mid(30, 2).toHex(' ').toStdString(), "00 00");
}

// PLUs are inserted out of order and group 6 is bound before group 5. The keys still come out as
// 2, 5, 7, 9, so records follow the PLU number, not the group or the insertion order.
TEST_P(RecordLoaders, RecordsComeInPluOrderAcrossTheBoundGroups) {
    addPlu(9, 6, 1.0, QStringLiteral("Nine"));
    addPlu(2, 5, 1.0, QStringLiteral("Two"));
    addPlu(5, 6, 1.0, QStringLiteral("Five"));
    addPlu(7, 5, 1.0, QStringLiteral("Seven"));
    bind(1, 6, 10);
    bind(1, 5, 10);
    const auto records = recordsFor(0);
    ASSERT_TRUE(records);
    std::vector<std::int64_t> keys;
    for (const QByteArray& record : *records)
        keys.push_back(recordTextKey(record).value_or(-1));
    EXPECT_EQ(keys, (std::vector<std::int64_t>{2, 5, 7, 9}));
}

// The device fails in three cases: no bound group, a bound group with no PLUs, and one PLU whose
// price of 1000000.0 does not fit, even though PLU 1 alone would build.
TEST_P(RecordLoaders, NoPluOrAValueThatDoesNotFitFailsTheDevice) {
    EXPECT_FALSE(recordsFor(0)) << "no group bound";
    bind(1, 5, 10);
    EXPECT_FALSE(recordsFor(0)) << "a bound group without PLUs";
    addPlu(1, 5, 12.5, QStringLiteral("Fine"));
    addPlu(2, 5, 1000000.0, QStringLiteral("Too dear"));
    EXPECT_FALSE(recordsFor(0));
}

TEST_P(RecordLoaders, ReferenceRecordsFromTheirTables) {
    // The department record is made even with empty tables. Its first six bytes are key 1 and
    // length 0x17 = 23; 17 characters of the hex string cover exactly six bytes.
    const auto department = recordsFor(11);
    ASSERT_TRUE(department);
    ASSERT_EQ(department->size(), 1u);
    EXPECT_EQ(bytesOf(department->front()).substr(0, 17), "00 00 00 01 00 17");

    // Ingredients: only those used by PLUs of the device's groups, each once.
    addPlu(1, 5, 1, QStringLiteral("A")); // nINGRED 1
    addPlu(4, 5, 1, QStringLiteral("B")); // nINGRED 1
    addPlu(2, 6, 1, QStringLiteral("C")); // nINGRED 2, group not bound
    bind(1, 5, 10);
    for (int number : {1, 2})
        sql(QStringLiteral("insert into TINGR (INGRNUMBER, INGRNAME1) values (?, ?)"),
            {number, QStringLiteral("Salt")});
    const auto ingredients = recordsFor(9);
    ASSERT_TRUE(ingredients);
    ASSERT_EQ(ingredients->size(), 1u);
    EXPECT_EQ(bytesOf(ingredients->front()), "00 00 00 01 00 0f 00 11 00 04 53 61 6c 74 0c");

    // The operator record begins with 00 15 and then the ID 7 as 00 07, not with the usual
    // four-byte key.
    sql(QStringLiteral("insert into ScaleOpers (ID, NAME, PASSWD, STARTPLU, ENDPLU) values "
                       "(?,?,?,?,?)"),
        {7, QStringLiteral("Anna"), QStringLiteral("12"), 500, 20});
    const auto operators = recordsFor(18);
    ASSERT_TRUE(operators);
    EXPECT_EQ(bytesOf(operators->front()).substr(0, 11), "00 15 00 07");

    // Label format of the bound row, split into its records.
    sql(QStringLiteral("insert into LFormat (ID, Name, LFormat34Text, LFormat38Text) values "
                       "(?,?,?,?)"),
        {3, QStringLiteral("T"), QStringLiteral("000000010007AA000000020007BB\r\n"),
         QStringLiteral("000000010006\r\n")});
    // Kind 1 takes the two records split from LFormat34Text, and kind 6 the one record from
    // LFormat38Text. Both are read only from the label format row bound with tag 1.
    EXPECT_TRUE(recordsFor(1)->empty()) << "no label format bound";
    bind(1, 3, 1);
    EXPECT_EQ(recordsFor(1)->size(), 2u);
    EXPECT_EQ(recordsFor(6)->size(), 1u);

    // Missing rows: nothing to send; a scale without a keyboard row: an error.
    EXPECT_TRUE(recordsFor(4)->empty());
    EXPECT_TRUE(recordsFor(21)->empty());
    EXPECT_TRUE(recordsFor(2)->empty());
    EXPECT_FALSE(recordsFor(5).has_value());

    // The clock record of device type 10 has the length field 00 0e after the key, and carries the
    // fixed clock's time without its seconds.
    const auto clock = recordsFor(25, 10);
    ASSERT_TRUE(clock);
    EXPECT_EQ(bytesOf(clock->front()), "00 00 00 ff 00 0e 00 05 03 24 00 00 14 07");
}

// A logotype row that is bound but is not a bitmap fails the device. A missing logotype only gives
// an empty list.
TEST_P(RecordLoaders, BrokenLogotypeIsAnError) {
    sql(QStringLiteral("insert into LOGOTYPE (ID, IMAGE) values (?, ?)"),
        {2, QByteArray("not a bitmap")});
    bind(1, 2, 4);
    EXPECT_FALSE(recordsFor(4).has_value());
}

// The 70-byte report record has PLU 42 at offset 0. Its first block, at 24, holds quantity 3,
// weight 1250 and price 19.99; its second block, at 60, holds quantity 1, weight 0 and price 5.00.
// The 3 passed to take is the scale number stored in the row.
TEST_P(RecordLoaders, DownloadedRecordsAreParsedAndStored) {
    auto sink = services_.openDownloadSink(connection(), false);
    QByteArray report(70, '\0');
    auto put = [&report](int at, const char* hex) {
        const QByteArray value = QByteArray::fromHex(hex);
        report.replace(at, value.size(), value);
    };
    put(0, "00000042");
    put(24, "0003");
    put(26, "00001250");
    put(30, "00001999");
    put(60, "0001");
    put(66, "00000500");
    EXPECT_EQ(sink->take(8, 3, report), DownloadSink::Result::Stored);
    // A record one byte short is refused and stores nothing, which is why exactly one Report row
    // is found below.
    EXPECT_EQ(sink->take(8, 3, report.left(69)), DownloadSink::Result::Unreadable);

    QSqlQuery rows = sql(QStringLiteral("select Quantity, Weight, Price, Scale, PLU from Report"));
    ASSERT_TRUE(rows.next());
    // The stored row sums the two blocks: quantity 3 + 1 = 4, weight 1250 / 1000 = 1.25, price
    // 19.99 + 5.00 = 24.99.
    EXPECT_EQ(rows.value(0).toInt(), 4);
    EXPECT_DOUBLE_EQ(rows.value(1).toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(rows.value(2).toDouble(), 24.99);
    EXPECT_EQ(rows.value(3).toInt(), 3);
    EXPECT_EQ(rows.value(4).toInt(), 42);
    EXPECT_FALSE(rows.next());

    // The sale record of kind 23 holds PLU 42 at offset 6 and five BCD bytes of date and time at
    // 24: day, month, year, hour, minute.
    QByteArray sale(29, '\0');
    sale.replace(6, 4, QByteArray::fromHex("00000042"));
    sale.replace(24, 5, QByteArray::fromHex("0503241407"));
    EXPECT_EQ(sink->take(23, 3, sale), DownloadSink::Result::Stored);
    sale[25] = '\x13'; // month 13
    EXPECT_EQ(sink->take(23, 3, sale), DownloadSink::Result::Unreadable);
    QSqlQuery sales = sql(QStringLiteral("select count(*) from PLUTotal"));
    ASSERT_TRUE(sales.next());
    // The sale with month 13 was refused, so only the first one is counted.
    EXPECT_EQ(sales.value(0).toInt(), 1);
}

// Every RecordLoaders test runs once on each database engine.
ZENDRA_ON_BOTH_ENGINES(RecordLoaders);
