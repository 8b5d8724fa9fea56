// The catalogue schema on both engines: tables, fields, types and indexes.
#include "catalogue/schema.h"
#include "support/database_fixture.h"

#include <QSet>

namespace zendra::catalogue {
namespace {

class SchemaTest : public test::DatabaseTest {};

TEST_P(SchemaTest, EveryTableHasItsFieldsAndIndexes) {
    const Dialect& dialect = database().dialect();
    const QSqlDatabase db = connection().db();
    EXPECT_EQ(dialect.tables(db, QString()).size(), 28);
    for (const TableDef& table : catalogueTables()) {
        SCOPED_TRACE(table.name.toStdString());
        ASSERT_TRUE(dialect.tableExists(db, QString(), table.name));
        const auto columns = dialect.columns(db, QString(), table.name);
        ASSERT_EQ(columns.size(), table.fields.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].name.toLower(), table.fields[i].name.toLower());
            EXPECT_EQ(columns[i].family, Dialect::familyOf(table.fields[i].type))
                << columns[i].name.toStdString() << " " << columns[i].declaredType.toStdString();
        }
        EXPECT_EQ(dialect.indexes(db, QString(), table.name).size(), table.indexes.size());
    }
}

ZENDRA_ON_BOTH_ENGINES(SchemaTest);

} // namespace
} // namespace zendra::catalogue
