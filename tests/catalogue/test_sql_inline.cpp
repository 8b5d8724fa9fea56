// Statements with values through runSql on both engines: on PostgreSQL the
// values go inside the statement's text, and what is stored and found must be
// what a bound value stores and finds (NULL against an empty text, quotes and
// question marks inside values and inside the statement, whole numbers against
// text columns, fractions, times).
#include "catalogue/dialect.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/sql_inline.h"
#include "support/database_fixture.h"

#include <QDateTime>
#include <QSqlError>

namespace zendra::catalogue {
namespace {

class SqlInlineTest : public test::DatabaseTest {};

TEST_P(SqlInlineTest, ValuesAreStoredAndFoundAsBound) {
    const QSqlDatabase db = connection().db();
    struct Case {
        const char* column;
        QVariant value;
        QVariant expected; // read back; invalid: NULL
    };
    // A null QString is stored as NULL while an empty literal stays an empty text. A whole number
    // in the text column EANDATA reads back as its digits, and the text "12" in SELLDATE reads
    // back as the number 12.
    const Case cases[] = {
        {"COMMODITY1", QStringLiteral("it's a ? and a \\ and \"this\""),
         QStringLiteral("it's a ? and a \\ and \"this\"")},
        {"COMMODITY2", QString(), QVariant()},
        {"COMMODITY3", QStringLiteral(""), QStringLiteral("")},
        {"EANDATA", 2300042, QStringLiteral("2300042")},
        {"UNITPRICE", 1234.5678, 1234.5678},
        {"SELLDATE", QStringLiteral("12"), 12},
        {"PLUTARE", QVariant(QMetaType(QMetaType::Int)), QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QString column = QString::fromLatin1(c.column);
        // Clearing the table before each case keeps PLUNUMBER 7 to one row, so the select reads
        // this case's value.
        runSql(db, QStringLiteral("delete from TPLU"));
        // The column name goes into the text through arg and the values through marks. BAR_TYPE is
        // a literal 0, so only three values are passed.
        runSql(
            db,
            QStringLiteral("insert into TPLU (PLUNUMBER, WGRP, BAR_TYPE, %1) values (?, ?, 0, ?)")
                .arg(column),
            {qint64(7), 1, c.value});
        QSqlQuery read =
            runSql(db, QStringLiteral("select %1 from TPLU where PLUNUMBER = ?").arg(column), {7});
        ASSERT_TRUE(read.next());
        // NULL cases stop here, because "where column = ?" with a NULL value matches no row.
        if (!c.expected.isValid()) {
            EXPECT_TRUE(read.value(0).isNull());
            continue;
        }
        EXPECT_FALSE(read.value(0).isNull());
        // Fractions are compared as doubles and everything else by its text, so 12 and "12" count
        // as equal.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(read.value(0).toDouble(), c.expected.toDouble());
        else
            EXPECT_EQ(read.value(0).toString(), c.expected.toString());
        // The value finds its row again.
        if (c.value.typeId() != QMetaType::Double) {
            // Finding the row again by the original value shows that the inlined value compares as
            // a bound one would, for example 2300042 against the text "2300042". Fractions are not
            // searched for by equality.
            EXPECT_TRUE(hasRow(db, QStringLiteral("select 1 from TPLU where %1 = ?").arg(column),
                               {c.value}));
        }
    }
}

TEST_P(SqlInlineTest, MarksInQuotesAndCommentsAreNoValues) {
    const QSqlDatabase db = connection().db();
    // Only three marks are real: after ||, in the inner select, and in "1 = ?". Those in the
    // literal, the quoted identifier, the block comment, the alias and the line comment must stay
    // text.
    QSqlQuery query = runSql(db,
                             QStringLiteral("select 'a?''?' || ?, \"?\" /* ? */ from (select ? as "
                                            "\"?\") t -- ?\n where 1 = ?"),
                             {QStringLiteral("b"), 5, 1});
    ASSERT_TRUE(query.next());
    // The doubled quote in 'a?''?' is one quote, and b is appended, giving a?'?b.
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("a?'?b"));
    // The column "?" is the inner select's alias, which holds the second value, 5.
    EXPECT_EQ(query.value(1).toInt(), 5);

    // More or fewer marks than values: the statement is left to the driver.
    EXPECT_FALSE(withInlineValues(db, QStringLiteral("select ?, ?"), {1}).has_value());
    EXPECT_FALSE(withInlineValues(db, QStringLiteral("select ?"), {1, 2}).has_value());
    // The only mark sits inside an unterminated literal, so no inlined text is produced for this
    // statement either.
    EXPECT_FALSE(withInlineValues(db, QStringLiteral("select '?"), {1}).has_value());
}

TEST_P(SqlInlineTest, TimesAreStoredAsBound) {
    const QSqlDatabase db = connection().db();
    // The time carries seconds, so the read-back must match to the second. Dates and times kept in
    // separate columns are checked as well.
    const QDateTime when(QDate(2026, 3, 9), QTime(14, 5, 7));
    runSql(db, QStringLiteral("insert into PLUTotal (ScaleID, LogDateTime) values (?, ?)"),
           {1, when});
    runSql(db,
           QStringLiteral("insert into Log (UPLDDate, UPLDTime, Scale, UPLDObject) values "
                          "(?, ?, 1, 0)"),
           {QDate(2025, 12, 31), QTime(23, 59, 58)});
    QSqlQuery total =
        runSql(db, QStringLiteral("select LogDateTime from PLUTotal where ScaleID = ?"), {1});
    ASSERT_TRUE(total.next());
    EXPECT_EQ(total.value(0).toDateTime(), when);
    // The date also serves as the where value, so an inlined date must compare equal to the stored
    // one.
    QSqlQuery log = runSql(db,
                           QStringLiteral("select UPLDDate, UPLDTime from Log where "
                                          "UPLDDate = ?"),
                           {QDate(2025, 12, 31)});
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.value(0).toDate(), QDate(2025, 12, 31));
    EXPECT_EQ(log.value(1).toTime(), QTime(23, 59, 58));
}

// A statement prepared with its values bound, as the driver runs it without
// the values in the text.
QSqlQuery boundQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Failures are recorded with the driver's message, but the query is still returned, so the
    // caller's later next() fails as well.
    EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
    // Values are bound in order, one for each mark.
    for (const QVariant& value : values)
        query.addBindValue(value);
    EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
    return query;
}

TEST_P(SqlInlineTest, EveryKindOfValueReadsBackAsABoundOne) {
    const QSqlDatabase db = connection().db();
    // The table has one column for each kind of value: integer, text, boolean, double, date and
    // timestamp.
    runSql(db, QStringLiteral("create table Probe (Id integer, Txt varchar(80), Flag boolean, "
                              "Amount double precision, Day date, At timestamp)"));
    struct Case {
        const char* name;
        QVariantList values;
    };
    // The timestamps carry milliseconds. The third case pairs typed nulls with non-Latin text that
    // holds a question mark.
    const Case cases[] = {
        {"plain",
         {1, QStringLiteral("Apples"), true, 2.5, QDate(2026, 5, 4),
          QDateTime(QDate(2026, 5, 4), QTime(9, 30, 1, 250))}},
        {"quotes, backslash and question mark",
         {2, QStringLiteral("It's 5\\6 \"kg\"?"), false, -0.125, QDate(2000, 1, 1),
          QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999))}},
        {"nulls and Cyrillic",
         {3, QStringLiteral("Сыр ?"), QVariant(QMetaType(QMetaType::Bool)),
          QVariant(QMetaType(QMetaType::Double)), QVariant(QMetaType(QMetaType::QDate)),
          QVariant(QMetaType(QMetaType::QDateTime))}},
    };
    const QString insert = QStringLiteral(
        "insert into Probe (Id, Txt, Flag, Amount, Day, At) values (?, ?, ?, ?, ?, ?)");
    // The literal '?' in the select list is no mark, so only the Id mark takes a value.
    const QString select = QStringLiteral("select Txt, Flag, Amount, Day, At, '?' from Probe "
                                          "where Id = ?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runSql(db, insert, c.values);
        // The bound copy gets Id + 100 (for example, 1 becomes 101), so both rows sit in the table
        // side by side.
        QVariantList bound = c.values;
        bound[0] = c.values[0].toInt() + 100;
        boundQuery(db, insert, bound);

        QSqlQuery once = runSql(db, select, {c.values[0]});
        QSqlQuery plain = boundQuery(db, select, {bound[0]});
        ASSERT_TRUE(once.next());
        ASSERT_TRUE(plain.next());
        // Columns 0 to 4 of the two rows must agree in nullness and in text. Column 5 is the
        // literal.
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(column);
            EXPECT_EQ(once.isNull(column), plain.isNull(column));
            EXPECT_EQ(once.value(column).toString(), plain.value(column).toString());
        }
        // The text read back is exactly the text written.
        EXPECT_EQ(once.value(0).toString(), c.values[1].toString());
        EXPECT_EQ(once.value(5).toString(), QStringLiteral("?"));
    }
}

} // namespace

ZENDRA_ON_BOTH_ENGINES(SqlInlineTest);

} // namespace zendra::catalogue
