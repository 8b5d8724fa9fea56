// The database work of one zendra-cli command on both engines, counted by the
// program itself (ZENDRA_SQL_TRACE=1): the start-up and a command stay within
// the round trips a workstation on a shop's WAN link can afford, and a database
// that lost an index or a column is still repaired at start.
#include "catalogue/schema.h"
#include "support/cli_on_scratch.h"

#include <QRegularExpression>

namespace zendra::test {
namespace {

// Start-up (connection included) and one small command.
constexpr int kRoundTripBound = 15;

// The -1 defaults stay when stderr has no trace summary, so the expectations fail instead of
// passing on zeros.
struct Totals {
    int statements = -1;
    int roundTrips = -1;
    int connections = -1;
};

// Reads the program's summary line from stderr; with no match every total stays -1.
Totals totalsOf(const QString& err) {
    static const QRegularExpression line(QStringLiteral(
        R"(sql trace: total: (\d+) statements, (\d+) round trips on (\d+) connections)"));
    const QRegularExpressionMatch match = line.match(err);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

class CliRoundTripsTest : public CliOnScratchTest {
protected:
    // Builds a department, a group in it and a PLU in that group, passing each printed code to the
    // next command, and returns the PLU's code.
    QString newPlu() {
        const QString department = cli(
            withDatabase({QStringLiteral("dept"), QStringLiteral("add"), QStringLiteral("Fresh")}));
        const QString group = cli(withDatabase(
            {QStringLiteral("group"), QStringLiteral("add"), department, QStringLiteral("Fish")}));
        return cli(withDatabase({QStringLiteral("plu"), QStringLiteral("add"), group}));
    }
};

TEST_P(CliRoundTripsTest, StartAndOneCommandStayWithinTheBound) {
    const QString plu = newPlu();
    // Without tracing the program must print no trace lines.
    const CliResult plain =
        runCli(withDatabase({QStringLiteral("plu"), QStringLiteral("show"), plu}));
    ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    EXPECT_FALSE(plain.err.contains(QStringLiteral("sql trace")));

    // An existing PLU and a missing one (999999) must both stay within the bound; the missing one
    // fails with empty output.
    for (const QStringList& command :
         {QStringList{QStringLiteral("plu"), QStringLiteral("show"), plu},
          QStringList{QStringLiteral("plu"), QStringLiteral("show"), QStringLiteral("999999")}}) {
        const CliResult result = traced(command);
        const Totals totals = totalsOf(result.err);
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString() + "\n" +
                     result.err.toStdString());
        EXPECT_EQ(result.out.isEmpty(), result.exitCode != 0);
        EXPECT_EQ(totals.connections, 1);
        EXPECT_GT(totals.statements, 0);
        // Every statement costs at least one round trip, so there can never be fewer trips than
        // statements.
        EXPECT_GE(totals.roundTrips, totals.statements);
        EXPECT_LE(totals.roundTrips, kRoundTripBound);
    }
}

TEST_P(CliRoundTripsTest, DamagedSchemaIsRepairedAtStart) {
    const QString plu = newPlu();
    // True only when the table has neither an index nor a column of that name. The comparison
    // ignores case because the engines report names in different cases.
    const auto lacks = [this](const QString& table, const QString& name) {
        const auto& dialect = database().dialect();
        for (const QString& index : dialect.indexes(connection().db(), QString(), table))
            if (index.compare(name, Qt::CaseInsensitive) == 0)
                return false;
        for (const auto& column : dialect.columns(connection().db(), QString(), table))
            if (column.name.compare(name, Qt::CaseInsensitive) == 0)
                return false;
        return true;
    };
    struct Damage {
        const char* statement;
        const char* table;
        const char* lost;
    };
    const Damage damages[] = {
        {"DROP INDEX TPLU_Indx3", "TPLU", "TPLU_Indx3"},
        {"ALTER TABLE TPLU2 DROP COLUMN BLOCKLOAD", "TPLU2", "BLOCKLOAD"},
    };
    // Each damage is made directly in the database, confirmed, and then a plain "plu show" must
    // bring back the lost index or column.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.statement);
        sql(QString::fromLatin1(damage.statement));
        ASSERT_TRUE(lacks(QLatin1String(damage.table), QLatin1String(damage.lost)));
        const CliResult result =
            runCli(withDatabase({QStringLiteral("plu"), QStringLiteral("show"), plu}));
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_FALSE(lacks(QLatin1String(damage.table), QLatin1String(damage.lost)));
    }
}

} // namespace

// Both tests run once per database engine.
ZENDRA_ON_BOTH_ENGINES(CliRoundTripsTest);

} // namespace zendra::test
