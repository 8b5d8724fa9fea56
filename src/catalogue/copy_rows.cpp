// Rows written with COPY; see copy_rows.h.
#include "catalogue/copy_rows.h"

#include "catalogue/transient_retry.h"

#include <QSqlDriver>
#include <QSqlError>

#include <cmath>
#include <memory>

#include <libpq-fe.h>

namespace zendra::catalogue {
namespace {

PGconn* libpqHandle(const QSqlDatabase& db) {
    if (db.driverName() != QLatin1String("QPSQL") || !db.driver())
        return nullptr;
    // The driver's metatype names the struct behind libpq's typedef.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// A text in COPY's text format: backslash, tab and line ends escaped.
void appendEscaped(QByteArray& out, QByteArrayView utf8) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const char* escape = c == '\\'   ? "\\\\"
                             : c == '\t' ? "\\t"
                             : c == '\n' ? "\\n"
                             : c == '\r' ? "\\r"
                                         : nullptr;
        if (!escape)
            continue;
        out.append(utf8.sliced(from, i - from));
        out.append(escape);
        from = i + 1;
    }
    out.append(utf8.sliced(from));
}

void appendValue(QByteArray& out, const ArrayValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append("\\N");
            } else if constexpr (std::is_same_v<T, qint64>) {
                out.append(QByteArray::number(v));
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(v))
                    out.append("NaN");
                else if (std::isinf(v))
                    out.append(v < 0 ? "-Infinity" : "Infinity");
                else
                    out.append(QByteArray::number(v, 'g', QLocale::FloatingPointShortest));
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(v ? 't' : 'f');
            } else if constexpr (std::is_same_v<T, QString>) {
                if (v.isNull())
                    out.append("\\N");
                else
                    appendEscaped(out, v.toUtf8());
            } else {
                throw DatabaseError(QStringLiteral("dates and times are not written by COPY"));
            }
        },
        value);
}

} // namespace

bool CopyRows::available(const QSqlDatabase& db) {
    return libpqHandle(db) != nullptr;
}

std::optional<QByteArray> CopyRows::constantText(QStringView sqlLiteral) {
    const QStringView literal = sqlLiteral.trimmed();
    if (literal.size() >= 2 && literal.front() == QLatin1Char('\'') &&
        literal.back() == QLatin1Char('\'')) {
        QString inner = literal.sliced(1, literal.size() - 2).toString();
        inner.replace(QLatin1String("''"), QLatin1String("'"));
        QByteArray text;
        appendEscaped(text, inner.toUtf8());
        return text;
    }
    if (literal.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QByteArray("t");
    if (literal.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QByteArray("f");
    if (literal.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return QByteArray("\\N");
    bool digits = false;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        const QChar c = literal[i];
        if (c.isDigit())
            digits = true;
        else if (!(c == QLatin1Char('.') || (i == 0 && c == QLatin1Char('-'))))
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    return literal.toLatin1();
}

CopyRows::CopyRows(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                   std::vector<Source> sources)
    : db_(db), sources_(std::move(sources)) {
    if (!available(db))
        throw DatabaseError(QStringLiteral("COPY needs a PostgreSQL connection"));
    if (std::size_t(columns.size()) != sources_.size())
        throw DatabaseError(QStringLiteral("COPY into %1: columns and values differ").arg(table));
    command_ = QStringLiteral("COPY %1 (%2) FROM STDIN")
                   .arg(table, columns.join(QStringLiteral(", ")))
                   .toUtf8();
}

void CopyRows::append(const ArrayColumns& values) {
    const qsizetype start = text_.size();
    try {
        for (std::size_t i = 0; i < sources_.size(); ++i) {
            if (i > 0)
                text_.append('\t');
            const Source& source = sources_[i];
            if (source.bound < 0)
                text_.append(source.constant);
            else
                appendValue(text_, values.value(source.bound));
        }
    } catch (const DatabaseError&) {
        text_.truncate(start);
        throw;
    }
    text_.append('\n');
    starts_.push_back(start);
}

void CopyRows::clear() {
    text_.resize(0); // keeps the capacity for the next rows
    starts_.clear();
}

void CopyRows::exec() {
    if (!starts_.empty())
        copy(text_.constData(), text_.size());
}

void CopyRows::execRow(int row) {
    const std::size_t r = std::size_t(row);
    const qsizetype start = starts_.at(r);
    const qsizetype end = r + 1 < starts_.size() ? starts_[r + 1] : text_.size();
    copy(text_.constData() + start, end - start);
}

void CopyRows::copy(const char* data, qsizetype size) {
    PGconn* connection = libpqHandle(db_);
    if (!connection)
        throw DatabaseError(QStringLiteral("the connection is closed"));
    QString message;
    QString state;
    const auto keepError = [&](const PGresult* result) {
        if (!message.isEmpty())
            return;
        message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        if (message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    };
    {
        const Result start(PQexec(connection, command_.constData()), &PQclear);
        if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
            keepError(start.get());
        } else {
            const bool sent = PQputCopyData(connection, data, int(size)) == 1;
            if (!sent)
                message = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
            PQputCopyEnd(connection, sent ? nullptr : "the rows could not be sent");
            // Every result of the COPY is read, so the connection is idle after it.
            while (PGresult* raw = PQgetResult(connection)) {
                const Result result(raw, &PQclear);
                if (PQresultStatus(raw) != PGRES_COMMAND_OK)
                    keepError(raw);
            }
        }
    }
    if (message.isEmpty())
        return;
    noteFailedStatement(db_, QSqlError(QString(), message, QSqlError::StatementError, state));
    throw DatabaseError(message, state);
}

} // namespace zendra::catalogue
