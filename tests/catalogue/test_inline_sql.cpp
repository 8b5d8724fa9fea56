// Statements whose values are written into the text on a server: every kind of
// value a job writes reads back as the same statement with bound values gives
// it, on both engines, and a question mark inside a quoted text stays text.
#include "catalogue/inline_sql.h"

#include "catalogue/dialect.h"
#include "support/database_fixture.h"

namespace zendra::test {
namespace {

class InlineSqlTest : public DatabaseTest {};

TEST_P(InlineSqlTest, ValuesReadBackAsWhenBound) {
    sql(QStringLiteral("create table Probe (Id integer, Txt varchar(80), Flag boolean, "
                       "Amount double precision, Day date, At timestamp)"));
    struct Case {
        const char* name;
        QVariantList values;
    };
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
    const QString select = QStringLiteral("select Txt, Flag, Amount, Day, At, '?' from Probe "
                                          "where Id = ?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue::runSqlOnce(connection().db(), insert, c.values);
        QVariantList bound = c.values;
        bound[0] = c.values[0].toInt() + 100;
        catalogue::runSql(connection().db(), insert, bound);

        QSqlQuery once = catalogue::runSqlOnce(connection().db(), select, {c.values[0]});
        QSqlQuery plain = catalogue::runSql(connection().db(), select, {bound[0]});
        ASSERT_TRUE(once.next());
        ASSERT_TRUE(plain.next());
        for (int column = 0; column < 5; ++column) {
            SCOPED_TRACE(column);
            EXPECT_EQ(once.isNull(column), plain.isNull(column));
            EXPECT_EQ(once.value(column).toString(), plain.value(column).toString());
        }
        EXPECT_EQ(once.value(0).toString(), c.values[1].toString());
        EXPECT_EQ(once.value(5).toString(), QStringLiteral("?"));
    }
}

} // namespace

ZENDRA_ON_BOTH_ENGINES(InlineSqlTest);

} // namespace zendra::test
