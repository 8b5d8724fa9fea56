// The PLU export file; see plu_export.h.
#include "catalogue/tree/plu_export.h"

#include "catalogue/dialect.h"
#include "platform/codepages.h"
#include "platform/safe_file.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zendra::catalogue {

// Keeps ';' out of a field, since ';' separates the fields of both output lines, and turns '"'
// into a single quote; for example, 'Cod; "fresh"' becomes 'Cod, 'fresh''.
QString exportField(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char(';'), QLatin1Char(','));
    result.replace(QLatin1Char('"'), QLatin1Char('\''));
    return result;
}

namespace {

// Always two decimals, with the point replaced by the caller's separator: 12.5 with ',' gives
// "12,50", and 0 gives "0,00".
QString decimal(double value, QChar separator) {
    QString text = QString::number(value, 'f', 2);
    text.replace(QLatin1Char('.'), separator);
    return text;
}

QString joinedLines(const QSqlRecord& row, int first, int last) {
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines << exportField(row.value(QStringLiteral("INGRNAME%1").arg(i)).toString());
    return lines.join(QLatin1Char('^'));
}

} // namespace

bool ExportPluFile(const OperationContext& context, const QString& fileName, QChar decimalSeparator,
                   QString* error) {
    try {
        // Loads the tare table once before the PLU loop. Each key is the trimmed TareTab text and
        // each value the WghTare text; rows below look it up by the decimal text of PLUTARE.
        QHash<QString, QString> tares;
        QSqlQuery tareQuery =
            runSql(context.db(), QStringLiteral("Select TareTab, WghTare from RecR"));
        while (tareQuery.next())
            tares.insert(tareQuery.value(0).toString().trimmed(), tareQuery.value(1).toString());

        platform::SafeFileWriter file(fileName);
        if (!file.isOpen()) {
            *error = file.errorString();
            return false;
        }
        // Forward-only because each row is read once, in PLUNUMBER order. An exec failure is
        // thrown as DatabaseError and caught at the end, like any failure of the tare query.
        QSqlQuery query(context.db());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("Select * from TPLU order by PLUNUMBER")))
            throw DatabaseError(query.lastError().text());
        while (query.next()) {
            const QSqlRecord row = query.record();
            const int type = row.value(QStringLiteral("GOODSTYPE")).toInt();
            const QString number = row.value(QStringLiteral("PLUNUMBER")).toString();
            const QString ean = row.value(QStringLiteral("EANDATA")).toString();
            // An EAN of at most four characters is written as the placeholders "00" and "00000". A
            // longer one is split into its first two characters and the rest, so "2212345" gives
            // "22" and "12345".
            const bool shortEan = ean.size() <= 4;
            const int tareNumber = row.value(QStringLiteral("PLUTARE")).toInt();
            // PLUTARE 0 writes "0" without a lookup. A tare number missing from the table also
            // falls back to "0".
            const QString tare =
                tareNumber == 0 ? QStringLiteral("0")
                                : tares.value(QString::number(tareNumber), QStringLiteral("0"));
            // The "A" line begins with "A", then "1" for GOODSTYPE 1 or 3 and "0" for any other
            // type, then the PLU number and the four name fields.
            QStringList a{QStringLiteral("A"),
                          (type == 1 || type == 3) ? QStringLiteral("1") : QStringLiteral("0"),
                          number};
            for (int i = 1; i <= 4; ++i)
                a << exportField(row.value(QStringLiteral("COMMODITY%1").arg(i)).toString());
            a << QString() << (shortEan ? QStringLiteral("00") : ean.left(2))
              << decimal(0, decimalSeparator) << QStringLiteral("-3") << QStringLiteral("-3")
              << QStringLiteral("0") << tare
              << decimal(row.value(QStringLiteral("UNITPRICE")).toDouble(), decimalSeparator)
              << (shortEan ? QStringLiteral("00000") : ean.mid(2, 100)) << QStringLiteral("0")
              << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0")
              << QStringLiteral("0");
            // The "I" line holds the PLU number and three '^'-joined groups of five ingredient
            // lines (1-5, 6-10, 11-15), and ends with two empty fields.
            const QString i = QStringLiteral("I;") + number + QLatin1Char(';') +
                              joinedLines(row, 1, 5) + QLatin1Char(';') + joinedLines(row, 6, 10) +
                              QLatin1Char(';') + joinedLines(row, 11, 15) + QStringLiteral(";;");
            // The catalogue's 8-bit code page, lines ending in CR LF.
            const QByteArray lines = platform::toWindows1251(
                a.join(QLatin1Char(';')) + QStringLiteral("\r\n") + i + QStringLiteral("\r\n"));
            // A failed write returns at once, so commit() is reached only after every row has been
            // written.
            if (!file.write(lines)) {
                *error = file.errorString();
                return false;
            }
        }
        if (!file.commit()) {
            *error = file.errorString();
            return false;
        }
        return true;
    } catch (const DatabaseError& failure) {
        *error = failure.message();
        return false;
    }
}

} // namespace zendra::catalogue
