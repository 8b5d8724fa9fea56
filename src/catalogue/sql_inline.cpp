// Values written into a statement's text; see sql_inline.h.
#include "catalogue/sql_inline.h"

#include "catalogue/sql_literal.h"

#include <QDateTime>

namespace zendra::catalogue {

namespace {

// What the driver binds as NULL: a null variant and the null values of texts,
// byte arrays and times.
bool boundAsNull(const QVariant& value) {
    // A null variant of any type is caught here; the switch then catches typed values such as an
    // empty-constructed QString or an invalid QDateTime.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDate:
        return value.toDate().isNull();
    case QMetaType::QTime:
        return value.toTime().isNull();
    case QMetaType::QDateTime:
        return value.toDateTime().isNull();
    default:
        return false;
    }
}

// True for every integer type. Doubles, bools and all other types go through the driver's own
// formatting instead.
bool wholeNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A value the driver would bind as null becomes NULL. A whole number becomes its digits in quotes,
// so 42 becomes '42'. Anything else becomes the driver's literal.
QString literal(const QSqlDatabase& db, const QVariant& value) {
    if (boundAsNull(value))
        return QStringLiteral("NULL");
    if (wholeNumber(value))
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    return sqlLiteral(db, value);
}

} // namespace

std::optional<QString> withInlineValues(const QSqlDatabase& db, const QString& sql,
                                        const QVariantList& values) {
    QString text;
    // Leaves room for about eight characters per value, so short literals need no further growth.
    text.reserve(sql.size() + values.size() * 8);
    qsizetype next = 0;
    const qsizetype size = sql.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = sql.at(i);
        // For a doubled quote such as 'it''s', indexOf stops at the first quote and the next one
        // opens a new run. The two runs copy out to the same text.
        if (c == u'\'' || c == u'"') {
            // A quoted text or name, up to its closing quote (a doubled one
            // closes and opens again).
            const qsizetype end = sql.indexOf(c, i + 1);
            // An unclosed quote gives nothing, since marks after it cannot be told from quoted
            // text.
            if (end < 0)
                return std::nullopt;
            text += QStringView(sql).mid(i, end - i + 1);
            i = end;
        } else if (c == u'-' && i + 1 < size && sql.at(i + 1) == u'-') {
            // A line comment is copied with its newline. With no newline it runs to the end of the
            // text (end = size - 1).
            qsizetype end = sql.indexOf(u'\n', i);
            if (end < 0)
                end = size - 1;
            text += QStringView(sql).mid(i, end - i + 1);
            i = end;
        } else if (c == u'/' && i + 1 < size && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                return std::nullopt;
            text += QStringView(sql).mid(i, end + 2 - i);
            i = end + 1;
        } else if (c == u'?') {
            // More marks than values gives nothing.
            if (next >= values.size())
                return std::nullopt;
            text += literal(db, values.at(next++));
        } else {
            text += c;
        }
    }
    // Fewer marks than values also gives nothing, so no value is silently dropped.
    if (next != values.size())
        return std::nullopt;
    return text;
}

bool inlinesValues(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL");
}

bool execWithValues(QSqlQuery& query, const QSqlDatabase& db, const QString& sql,
                    const QVariantList& values) {
    // With no values the text runs as it stands on every driver, and a ? in it stays untouched.
    if (values.isEmpty())
        return query.exec(sql);
    if (inlinesValues(db)) {
        // If marks and values do not pair up, this falls through to the prepared path below.
        if (const auto text = withInlineValues(db, sql, values))
            return query.exec(*text);
    }
    // A prepare failure leaves its error on the query.
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace zendra::catalogue
