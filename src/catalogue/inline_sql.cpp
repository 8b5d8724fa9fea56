// Statements with their values in the text; see inline_sql.h.
#include "catalogue/inline_sql.h"

#include "catalogue/dialect.h"
#include "catalogue/sql_literal.h"

#include <QSqlDriver>

namespace zendra::catalogue {

// True only when the connection has a driver and that driver reports PostgreSQL; a connection
// without a driver keeps its values bound.
bool inlinesValues(const QSqlDatabase& db) {
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
}

QString withLiterals(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    QString text;
    // Eight extra characters per value is only a size guess for the reserve; longer literals just
    // grow the string.
    text.reserve(sql.size() + params.size() * 8);
    qsizetype next = 0;
    // A null QChar means the scan is outside quotes; otherwise it holds the quote character that
    // opened the current run.
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // The run ends at the next matching quote, so a doubled '' closes and reopens it and
            // the state still comes out right. Example: "a = ? and b = '?'" with {5} gives "a = "
            // + literal(5) + " and b = '?'".
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?') && next < params.size()) {
            text += sqlLiteral(db, params[next++]);
            continue;
        }
        text += c;
    }
    return text;
}

QSqlQuery runSqlOnce(const QSqlDatabase& db, const QString& sql, const QVariantList& params) {
    // Empty values or a non-PostgreSQL engine keep the bound path; only PostgreSQL with values
    // gets the inlined text.
    if (params.isEmpty() || !inlinesValues(db))
        return runSql(db, sql, params);
    return runSql(db, withLiterals(db, sql, params));
}

} // namespace zendra::catalogue
