// Rows written with COPY; see copy_rows.h.
#include "catalogue/copy_rows.h"

#include "catalogue/pg_client.h"
#include "catalogue/transient_retry.h"

#include <QSqlError>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace zendra::catalogue {
namespace {

using Result = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// A text in COPY's text format: backslash, tab and line ends escaped.
void appendEscaped(QByteArray& out, QByteArrayView utf8) {
    // Copies the runs between special bytes in one piece; `from` skips the escaped byte because
    // the escape replaces it, so a<TAB>b becomes a\tb. UTF-8 multibyte sequences are all at or
    // above 0x80, so they never match.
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

// Plain ASCII without characters to escape, the common case, goes in byte by
// byte without an intermediate UTF-8 copy.
void appendText(QByteArray& out, const QString& text) {
    // Scans the UTF-16 units. Any non-ASCII unit or character to escape sends the whole text down
    // the UTF-8 path instead.
    const qsizetype size = text.size();
    const char16_t* source = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = source[i];
        if (c >= 0x80 || c == u'\\' || c == u'\t' || c == u'\n' || c == u'\r') {
            appendEscaped(out, text.toUtf8());
            return;
        }
    }
    // Grows the buffer once and stores each unit, all below 0x80 here, as one byte.
    const qsizetype at = out.size();
    out.resize(at + size);
    char* target = out.data() + at;
    for (qsizetype i = 0; i < size; ++i)
        target[i] = char(source[i]);
}

// to_chars writes no terminator, so the length is result.ptr - digits. For a double without a
// format it gives the shortest text that reads back the same, and 32 characters hold any double or
// qint64.
template <typename Number> void appendNumber(QByteArray& out, Number value) {
    char digits[32];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    const qsizetype at = out.size();
    out.resize(at + (result.ptr - digits));
    std::memcpy(out.data() + at, digits, std::size_t(result.ptr - digits));
}

void appendValue(QByteArray& out, const ArrayValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // \N is COPY's NULL marker.
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append("\\N");
            } else if constexpr (std::is_same_v<T, qint64>) {
                appendNumber(out, v);
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(v))
                    out.append("NaN");
                else if (std::isinf(v))
                    out.append(v < 0 ? "-Infinity" : "Infinity");
                else
                    appendNumber(out, v); // the shortest text that reads back the same
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(v ? 't' : 'f');
            } else if constexpr (std::is_same_v<T, QString>) {
                if (v.isNull())
                    out.append("\\N");
                else
                    appendText(out, v);
            } else {
                // Callers must not bind dates or times to a CopyRows, since any such value throws
                // here.
                throw DatabaseError(QStringLiteral("dates and times are not written by COPY"));
            }
        },
        value);
}

} // namespace

// COPY goes through the libpq handle under the QtSql connection and needs the client library to be
// loaded.
bool CopyRows::available(const QSqlDatabase& db) {
    return pgConnection(db) != nullptr && pgClient() != nullptr;
}

// Returns the COPY text of an SQL constant, or nullopt for a shape not handled. The shapes are a
// quoted string with '' undoubled and then escaped, true, false, null, and numbers of digits, dots
// and a leading minus: 'it''s' gives it's, -1.5 stays -1.5, 1e3 gives nullopt.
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
    // At least one digit is needed, so "-" or "." alone is refused.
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

void CopyRows::Lines::clear() {
    text.resize(0); // keeps the capacity for the next rows
    starts.clear();
}

// A source with a negative bound index is a constant; any other source must name a value below
// `bound`. Unset values start as NULL.
CopyRows::CopyRows(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                   std::vector<Source> sources, int bound)
    : db_(db), sources_(std::move(sources)), values_(std::size_t(std::max(bound, 0))) {
    if (!available(db))
        throw DatabaseError(QStringLiteral("COPY needs a PostgreSQL connection"));
    if (std::size_t(columns.size()) != sources_.size())
        throw DatabaseError(QStringLiteral("COPY into %1: columns and values differ").arg(table));
    for (const Source& source : sources_) {
        if (source.bound >= bound)
            throw DatabaseError(
                QStringLiteral("COPY into %1: bound value out of range").arg(table));
    }
    for (QByteArray& value : values_)
        value = "\\N"; // a value never set is NULL
    // A line is the constants with their tabs between the bound values, so the
    // constants around each value are copied as one piece.
    QByteArray constant;
    // Constants are joined with their tabs between bound values. Sources 'x', value 0, 5, value 1
    // give the pieces "x\t", [0], "\t5\t", [1], "\n".
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        if (i > 0)
            constant.append('\t');
        if (sources_[i].bound < 0) {
            constant.append(sources_[i].constant);
            continue;
        }
        if (!constant.isEmpty())
            pieces_.push_back({-1, constant});
        pieces_.push_back({sources_[i].bound, {}});
        constant.clear();
    }
    // The last piece always exists, so every line ends in a newline.
    constant.append('\n');
    pieces_.push_back({-1, constant});
    // COPY FROM STDIN uses the default text format, whose escapes appendEscaped writes.
    command_ = QStringLiteral("COPY %1 (%2) FROM STDIN")
                   .arg(table, columns.join(QStringLiteral(", ")))
                   .toUtf8();
}

// Replaces the value's text; it stays for the following lines until set again.
void CopyRows::set(int bound, const ArrayValue& value) {
    if (bound < 0 || std::size_t(bound) >= values_.size())
        throw DatabaseError(QStringLiteral("COPY value %1 out of range").arg(bound));
    QByteArray& text = values_[std::size_t(bound)];
    text.resize(0);
    appendValue(text, value);
}

// First sums the pieces' sizes, then resizes once and copies each piece in. The line's start
// offset is recorded for execRow().
void CopyRows::append() {
    qsizetype size = 0;
    for (const Piece& piece : pieces_)
        size += piece.bound < 0 ? piece.text.size() : values_[std::size_t(piece.bound)].size();
    QByteArray& text = lines_.text;
    const qsizetype start = text.size();
    lines_.starts.push_back(start);
    text.resize(start + size);
    char* at = text.data() + start;
    for (const Piece& piece : pieces_) {
        const QByteArray& part = piece.bound < 0 ? piece.text : values_[std::size_t(piece.bound)];
        std::memcpy(at, part.constData(), std::size_t(part.size()));
        at += part.size();
    }
}

// With no lines nothing is sent.
void CopyRows::exec() {
    if (lines_.rows() > 0)
        copy(lines_.text.constData(), lines_.text.size());
}

// A line runs up to the next line's start, its newline included, or to the end of the text.
void CopyRows::execRow(const Lines& lines, int row) {
    const std::size_t r = std::size_t(row);
    const qsizetype start = lines.starts.at(r);
    const qsizetype end = r + 1 < lines.starts.size() ? lines.starts[r + 1] : lines.text.size();
    copy(lines.text.constData() + start, end - start);
}

// Hands out the current lines and makes the spare buffer the new one, emptied but keeping its
// capacity; recycle() keeps whichever buffer is larger as the spare.
CopyRows::Lines CopyRows::take() {
    Lines taken;
    std::swap(taken, lines_);
    std::swap(lines_, spare_);
    lines_.clear();
    return taken;
}

void CopyRows::recycle(Lines lines) {
    if (lines.text.capacity() > spare_.text.capacity())
        spare_ = std::move(lines);
}

PGconn* CopyRows::handle() const {
    return pgConnection(db_);
}

// Runs COPY FROM STDIN, sends all the lines in one putCopyData, then ends the copy, with an error
// text that fails the COPY if sending failed. An empty message in the outcome means success, and
// only the first error is kept.
CopyRows::Outcome CopyRows::send(PGconn* connection, const Lines& lines) const {
    Outcome outcome;
    const PgClient* pq = pgClient();
    if (!connection) {
        outcome.message = QStringLiteral("the connection is closed");
        return outcome;
    }
    if (!pq) {
        outcome.message = QStringLiteral("the PostgreSQL client library is not loaded");
        return outcome;
    }
    const auto keepError = [&](const PGresult* result) {
        if (!outcome.message.isEmpty())
            return;
        outcome.message = QString::fromUtf8(pq->resultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        outcome.state = QString::fromLatin1(pq->resultErrorField(result, PG_DIAG_SQLSTATE));
        if (outcome.message.isEmpty())
            outcome.message = QString::fromUtf8(pq->errorMessage(connection)).trimmed();
    };
    // Result frees each PGresult with the client's clear function.
    const Result start(pq->exec(connection, command_.constData()), pq->clear);
    if (pq->resultStatus(start.get()) != PGRES_COPY_IN) {
        keepError(start.get());
        return outcome;
    }
    const bool sent =
        pq->putCopyData(connection, lines.text.constData(), int(lines.text.size())) == 1;
    if (!sent)
        outcome.message = QString::fromUtf8(pq->errorMessage(connection)).trimmed();
    pq->putCopyEnd(connection, sent ? nullptr : "the rows could not be sent");
    // Every result of the COPY is read, so the connection is idle after it.
    while (PGresult* raw = pq->getResult(connection)) {
        const Result result(raw, pq->clear);
        if (pq->resultStatus(raw) != PGRES_COMMAND_OK)
            keepError(raw);
    }
    return outcome;
}

// Records the failure with its SQLSTATE for the retry logic before throwing.
void CopyRows::throwRefusal(const Outcome& outcome) const {
    noteFailedStatement(
        db_, QSqlError(QString(), outcome.message, QSqlError::StatementError, outcome.state));
    throw DatabaseError(outcome.message, outcome.state);
}

void CopyRows::copy(const char* data, qsizetype size) {
    Lines lines;
    // fromRawData does not copy, so `data` must stay valid until send() returns.
    lines.text = QByteArray::fromRawData(data, size);
    const Outcome outcome = send(handle(), lines);
    if (!outcome.message.isEmpty())
        throwRefusal(outcome);
}

} // namespace zendra::catalogue
