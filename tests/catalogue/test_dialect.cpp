// The SQL pieces that differ between the engines, run on both: date parts,
// concatenation with empty lines (the derived PLU name), upserts, booleans, and
// the database URL forms.
#include "catalogue/dialect.h"
#include "catalogue/schema_codes.h"
#include "localisation/language_convertor.h"
#include "support/database_fixture.h"

namespace zendra::catalogue {
namespace {

class DialectTest : public test::DatabaseTest {
protected:
    QVariant value(const QString& query, const QVariantList& params = {}) {
        QSqlQuery q = sql(query, params);
        return q.next() ? q.value(0) : QVariant();
    }
};

TEST_P(DialectTest, DateParts) {
    sql(QStringLiteral("INSERT INTO PLUTotal (ScaleID, LogDateTime) VALUES (1, ?)"),
        {QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7))});
    sql(QStringLiteral(
            "INSERT INTO Log (UPLDDate, UPLDTime, Scale, UPLDObject) VALUES (?, ?, 1, 0)"),
        {QDate(2025, 12, 31), QTime(23, 59, 58)});
    const Dialect& d = database().dialect();
    const struct {
        DatePart part;
        const char* column;
        const char* table;
        int expected;
    } cases[] = {
        {DatePart::Year, "LogDateTime", "PLUTotal", 2026},
        {DatePart::Month, "LogDateTime", "PLUTotal", 3},
        {DatePart::Day, "LogDateTime", "PLUTotal", 9},
        {DatePart::Hour, "LogDateTime", "PLUTotal", 14},
        {DatePart::Minute, "LogDateTime", "PLUTotal", 5},
        {DatePart::Second, "LogDateTime", "PLUTotal", 7},
        {DatePart::Year, "UPLDDate", "Log", 2025},
        {DatePart::Day, "UPLDDate", "Log", 31},
        {DatePart::Hour, "UPLDTime", "Log", 23},
        {DatePart::Second, "UPLDTime", "Log", 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + std::to_string(static_cast<int>(c.part)));
        EXPECT_EQ(
            value(QStringLiteral("SELECT %1 FROM %2")
                      .arg(d.datePart(c.part, QLatin1String(c.column)), QLatin1String(c.table)))
                .toInt(),
            c.expected);
    }
}

TEST_P(DialectTest, PluNameJoinsTheLinesAndSkipsEmptyOnes) {
    sql(QStringLiteral("INSERT INTO TPLU (PLUNUMBER, COMMODITY1, BAR_TYPE) VALUES (1, 'Сыр ', 0)"));
    sql(QStringLiteral("INSERT INTO TPLU (PLUNUMBER, COMMODITY1, COMMODITY2, COMMODITY4, BAR_TYPE) "
                       "VALUES (2, 'a', 'b', 'd', 0)"));
    const QString name = pluNameExpression(database().dialect());
    EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM TPLU WHERE PLUNUMBER = 1").arg(name)).toString(),
              QStringLiteral("Сыр "));
    EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM TPLU WHERE PLUNUMBER = 2").arg(name)).toString(),
              QStringLiteral("abd"));
    EXPECT_EQ(pluName(QStringLiteral("a"), QString(), QStringLiteral("c"), QString()),
              QStringLiteral("ac"));
}

TEST_P(DialectTest, UpsertInsertsThenUpdates) {
    const QString upsert = database().dialect().upsert(
        QStringLiteral("USERCNF"),
        {QStringLiteral("USERID"), QStringLiteral("ScaleNUM"), QStringLiteral("UPLDActive")},
        {QStringLiteral("USERID"), QStringLiteral("ScaleNUM")});
    sql(upsert, {1, 2, false});
    sql(upsert, {1, 2, true});
    sql(upsert, {1, 3, false});
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM USERCNF")).toInt(), 2);
    EXPECT_TRUE(
        value(QStringLiteral("SELECT UPLDActive FROM USERCNF WHERE ScaleNUM = 2")).toBool());
    const QString boolean = database().dialect().boolLiteral(true);
    EXPECT_EQ(
        value(QStringLiteral("SELECT count(*) FROM USERCNF WHERE UPLDActive = %1").arg(boolean))
            .toInt(),
        1);
}

ZENDRA_ON_BOTH_ENGINES(DialectTest);

TEST(DatabaseLocationTest, UrlForms) {
    const struct {
        const char* url;
        bool valid;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* database;
    } cases[] = {
        {"postgresql://postgres@127.0.0.1:54329/postgres", true, "postgres", "", "127.0.0.1", 54329,
         "postgres"},
        {"postgres://shop:s%40cret@127.0.0.2/orvane", true, "shop", "s@cret", "127.0.0.2", 5432,
         "orvane"},
        {"postgresql://127.0.0.1:5432/", false, "", "", "", 0, ""},
        {"postgresql:///orvane", false, "", "", "", 0, ""},
        {"sqlite:///tmp/x.db", false, "", "", "", 0, ""},
        {"", false, "", "", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        QString error;
        const auto location = DatabaseLocation::fromUrl(QString::fromLatin1(c.url), &error);
        ASSERT_EQ(location.has_value(), c.valid) << error.toStdString();
        if (!c.valid) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(location->user, QLatin1String(c.user));
        EXPECT_EQ(location->password, QLatin1String(c.password));
        EXPECT_EQ(location->host, QLatin1String(c.host));
        EXPECT_EQ(location->port, c.port);
        EXPECT_EQ(location->databaseName, QLatin1String(c.database));
        EXPECT_FALSE(
            location->describe().contains(QStringLiteral("cret"))); // never shows the password
    }
}

TEST(CodeListTest, ShownNamesAndKeys) {
    const localisation::TLanguageConvertor texts; // English defaults
    EXPECT_EQ(showType(0, texts), QStringLiteral("Pole"));
    EXPECT_EQ(showType(14, texts), QStringLiteral("SM500(1793)"));
    EXPECT_EQ(showType(15, texts), QString());
    EXPECT_EQ(showType(-1, texts), QString());
    EXPECT_EQ(uploadObjectName(16, texts), QStringLiteral("purgeing all files"));
    EXPECT_EQ(uploadObjectName(19, texts), QStringLiteral(" "));
    EXPECT_EQ(shownGrants(0, texts), QStringLiteral("User"));
    EXPECT_EQ(shownGrants(2, texts), QStringLiteral("Administrator"));
    const struct {
        int code;
        const char* name;
    } labels[] = {{1, "T1"},  {12, "T12"},  {13, "S"}, {16, "C"},
                  {17, "F1"}, {115, "F99"}, {116, ""}, {255, ""}};
    for (const auto& l : labels)
        EXPECT_EQ(labelFormatName(l.code), QLatin1String(l.name)) << l.code;
    EXPECT_EQ(packLabelFormatName(50), QStringLiteral("T20"));
    EXPECT_EQ(packLabelFormatName(59), QStringLiteral("T29"));
    EXPECT_EQ(packLabelFormatName(13), QString());
    EXPECT_EQ(scaleBarcodeFormats().size(), 22);
    EXPECT_EQ(labellerBarcodeFormats().size(), 11);
    EXPECT_EQ(goodsKindShortName(3), QStringLiteral("Штучный"));
    EXPECT_FALSE(isScaleLinkType(12));
    EXPECT_TRUE(isScaleLinkType(7 + 1));
    EXPECT_TRUE(isScaleListType(7));
    EXPECT_TRUE(isFunctionKey(10000007));
    EXPECT_EQ(functionOfKey(10000007), 7);
    EXPECT_EQ(keyText(10000007), QStringLiteral("f7"));
    EXPECT_FALSE(isFunctionKey(1234));
    EXPECT_EQ(keyText(1234), QStringLiteral("1234"));
}

} // namespace
} // namespace zendra::catalogue
