// Rows as PostgreSQL arrays; see array_rows.h.
#include "catalogue/array_rows.h"

#include "catalogue/schema.h"
#include "catalogue/transient_retry.h"

#include <QSqlError>

#include <cmath>

namespace zendra::catalogue {
namespace {

// Writes the decimal digits backwards from the end of a local buffer, so nothing needs reversing;
// 24 characters hold the 19 digits and the sign of any qint64. For -305, the magnitude is 305, the
// digits '5', '0', '3' are written, then '-', and the tail "-305" is appended.
void appendInteger(QString& text, qint64 value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* p = end;
    // Negated as unsigned, so the smallest value has a magnitude too.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    text.append(QLatin1StringView(p, end - p));
}

// NaN and the infinities get the spellings PostgreSQL reads for float8. Finite values get the
// shortest text that reads back as the same double.
void appendDouble(QString& text, double value) {
    if (std::isnan(value))
        text += QLatin1StringView("NaN");
    else if (std::isinf(value))
        text += value < 0 ? QLatin1StringView("-Infinity") : QLatin1StringView("Infinity");
    else
        text += QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// A quoted element: inside the quotes only '"' and '\' need a backslash.
void appendQuoted(QString& text, QStringView value) {
    text += QLatin1Char('"');
    // Copies runs of plain characters in one piece. At a quote or backslash it flushes the run
    // before it and adds a backslash. The next run then starts at that character, so the character
    // follows its escape: a"b becomes "a\"b".
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            text += value.mid(from, i - from);
            text += QLatin1Char('\\');
            from = i;
        }
    }
    text += value.mid(from);
    text += QLatin1Char('"');
}

void appendElement(QString& text, const ArrayValue& value) {
    // The bare word NULL is the array's null element, while a quoted "NULL" would be the text
    // NULL.
    static const QLatin1StringView null("NULL");
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                text += null;
            } else if constexpr (std::is_same_v<T, qint64>) {
                appendInteger(text, v);
            } else if constexpr (std::is_same_v<T, double>) {
                appendDouble(text, v);
            } else if constexpr (std::is_same_v<T, bool>) {
                text += QLatin1Char(v ? 't' : 'f');
            } else if constexpr (std::is_same_v<T, QString>) {
                // A null QString becomes the array's NULL; any other string, an empty one
                // included, is quoted.
                if (v.isNull())
                    text += null;
                else
                    appendQuoted(text, v);
            } else if constexpr (std::is_same_v<T, QDate>) {
                if (v.isValid())
                    appendQuoted(text, v.toString(Qt::ISODate));
                else
                    text += null;
            } else if constexpr (std::is_same_v<T, QTime>) {
                // The milliseconds are written too, so fractions of a second reach the time
                // column.
                if (v.isValid())
                    appendQuoted(text, v.toString(QStringLiteral("hh:mm:ss.zzz")));
                else
                    text += null;
            } else {
                // As the driver binds a date-time: the UTC instant, which the
                // server turns into the column's wall time by its time zone.
                if (v.isValid())
                    appendQuoted(text, v.toUTC().toString(Qt::ISODateWithMs));
                else
                    text += null;
            }
        },
        value);
}

} // namespace

// A null variant of any type becomes NULL before the switch. Every other type is mapped by its
// type id: unsigned and short integers widen to qint64. Types not listed, such as qulonglong or
// byte arrays, fall back to their toString() text.
ArrayValue arrayValueOf(const QVariant& value) {
    if (value.isNull())
        return std::monostate{};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QTime:
        return value.toTime();
    case QMetaType::QDateTime:
        return value.toDateTime();
    default:
        return value.toString();
    }
}

// All integer kinds widen to bigint and both text kinds map to text, so the target column's own
// type does the range and length checks when the row is stored. The return after the switch covers
// a value outside the enumerators.
QString arrayElementType(FieldType type) {
    switch (type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::AutoInc:
        return QStringLiteral("bigint");
    case FieldType::Float:
        return QStringLiteral("float8");
    case FieldType::Boolean:
        return QStringLiteral("boolean");
    case FieldType::Text:
    case FieldType::Memo:
        return QStringLiteral("text");
    case FieldType::Date:
        return QStringLiteral("date");
    case FieldType::Time:
        return QStringLiteral("time");
    case FieldType::DateTime:
        return QStringLiteral("timestamptz");
    case FieldType::Graphic:
        return QStringLiteral("bytea");
    }
    return QStringLiteral("text");
}

// Throws at the first unknown column. The types come back in the order of `columns`, which is the
// order of the placeholders unnestSource() writes from them.
std::vector<QString> arrayElementTypes(const QString& table, const QStringList& columns) {
    const TableDef* definition = findTable(table);
    if (!definition)
        throw DatabaseError(QStringLiteral("unknown table %1").arg(table));
    std::vector<QString> types;
    types.reserve(std::size_t(columns.size()));
    for (const QString& column : columns) {
        const FieldDef* field = definition->field(column);
        if (!field)
            throw DatabaseError(QStringLiteral("unknown column %1.%2").arg(table, column));
        types.push_back(arrayElementType(field->type));
    }
    return types;
}

// For types {bigint, text} and alias u this gives "unnest(?::bigint[], ?::text[]) AS u(c0, c1)".
// ArrayStatement binds column c of an ArrayColumns at position c, so the types must follow the
// same column order.
QString unnestSource(const std::vector<QString>& types, const QString& alias) {
    QStringList arrays;
    QStringList names;
    for (std::size_t i = 0; i < types.size(); ++i) {
        arrays << QStringLiteral("?::%1[]").arg(types[i]);
        names << QStringLiteral("c%1").arg(i);
    }
    return QStringLiteral("unnest(%1) AS %2(%3)")
        .arg(arrays.join(QStringLiteral(", ")), alias, names.join(QStringLiteral(", ")));
}

// A negative count gives no columns.
ArrayColumns::ArrayColumns(int columns) : columns_(std::size_t(std::max(columns, 0))) {}

// Only replaces the column's current value; nothing joins the arrays until endRow().
void ArrayColumns::set(int column, ArrayValue value) {
    if (column < 0 || column >= columns())
        throw DatabaseError(QStringLiteral("array column %1 out of range").arg(column));
    columns_[std::size_t(column)].current = std::move(value);
}

// at() throws std::out_of_range, not DatabaseError, for a bad column.
const ArrayValue& ArrayColumns::value(int column) const {
    return columns_.at(std::size_t(column)).current;
}

// Before writing its element, each column records where the element begins, just after the comma,
// so truncate() and rowLiteral() can find any row later. Every column gains exactly one element
// per call, so all columns keep the same row count.
void ArrayColumns::endRow() {
    for (Column& column : columns_) {
        if (rows_ > 0)
            column.text += QLatin1Char(',');
        column.starts.push_back(int(column.text.size()));
        appendElement(column.text, column.current);
    }
    ++rows_;
}

void ArrayColumns::clear() {
    for (Column& column : columns_) {
        column.text.resize(0); // keeps the capacity for the next rows
        column.starts.clear();
    }
    rows_ = 0;
}

// Cuts every column back to its first `rows` elements. With text "1,2,3" and starts {0,2,4},
// truncate(2) cuts at 4-1 = 3, leaving "1,2". A count at or above rows_ changes nothing.
void ArrayColumns::truncate(int rows) {
    if (rows <= 0) {
        clear();
        return;
    }
    if (rows >= rows_)
        return;
    for (Column& column : columns_) {
        column.text.truncate(column.starts[std::size_t(rows)] - 1); // and its comma
        column.starts.resize(std::size_t(rows));
    }
    rows_ = rows;
}

// Wraps the comma-separated elements in braces; with no rows the result is "{}", an empty array.
QString ArrayColumns::literal(int column) const {
    const QString& text = columns_.at(std::size_t(column)).text;
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('{');
    literal += text;
    literal += QLatin1Char('}');
    return literal;
}

// A row's element ends one character before the next row's start, which leaves out the comma, or
// at the end of the text for the last row. In "1,2,3", row 1 starts at 2 and ends at 4-1 = 3,
// giving "{2}".
QString ArrayColumns::rowLiteral(int column, int row) const {
    const Column& c = columns_.at(std::size_t(column));
    const qsizetype start = c.starts.at(std::size_t(row));
    const qsizetype end =
        row + 1 < rows_ ? c.starts[std::size_t(row) + 1] - 1 : qsizetype(c.text.size());
    QString literal;
    literal.reserve(end - start + 2);
    literal += QLatin1Char('{');
    literal += QStringView(c.text).mid(start, end - start);
    literal += QLatin1Char('}');
    return literal;
}

// Forward-only spares QtSql from keeping rows it has read. A failed prepare throws with the
// driver's message.
ArrayStatement::ArrayStatement(const QSqlDatabase& db, const QString& sql) : query_(db) {
    query_.setForwardOnly(true);
    if (!query_.prepare(sql))
        throw DatabaseError(query_.lastError().text());
}

void ArrayStatement::exec(const ArrayColumns& rows) {
    // Each literal is bound as text at its column's position and cast there by the ?::type[] that
    // unnestSource() wrote for that column.
    for (int c = 0; c < rows.columns(); ++c)
        query_.bindValue(c, rows.literal(c));
    run();
}

void ArrayStatement::execRow(const ArrayColumns& rows, int row) {
    for (int c = 0; c < rows.columns(); ++c)
        query_.bindValue(c, rows.rowLiteral(c, row));
    run();
}

// Records the failed statement before throwing. The server's trimmed message is preferred and the
// QtSql text is used only when the server gave none.
void ArrayStatement::run() {
    if (query_.exec())
        return;
    const QSqlError error = query_.lastError();
    noteFailedStatement(query_); // a lost race is run again by the step's retry
    const QString text = error.databaseText().trimmed();
    throw DatabaseError(text.isEmpty() ? error.text() : text);
}

} // namespace zendra::catalogue
