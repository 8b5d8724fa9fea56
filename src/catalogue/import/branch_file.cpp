// Branch file text; see branch_file.h.
#include "catalogue/import/branch_file.h"

namespace zendra::catalogue::import {
namespace {

void appendText(QString& line, const QString& text) {
    QString quoted = text;
    // Inner quotes are doubled before wrapping: the text 2"x is written as "2""x"; with its
    // separator.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    line += QLatin1Char('"') + quoted + QStringLiteral("\";");
}

void appendBare(QString& line, const QString& value) {
    // The value is written as it is, without quoting.
    line += value + QLatin1Char(';');
}

} // namespace

QString branchDeleteLine(qint64 number) {
    // PLU 42 gives "fx;D;42;" with CR LF. splitBranchLine reads it back as four fields, the last
    // one empty.
    return QStringLiteral("fx;D;%1;\r\n").arg(number);
}

QString branchAddLine(const BranchPlu& plu) {
    // Field order as read back: 0 "fx", 1 "A", 2 number, 3–6 names, 7 sell date, 8 sell time, 9
    // barcode, 10 bar type, then messages and then ingredients. The final ";" adds one empty
    // field.
    QString line = QStringLiteral("fx;A;");
    appendBare(line, QString::number(plu.number));
    for (const QString& name : plu.names)
        appendText(line, name);
    appendBare(line, QString::number(plu.sellDate));
    appendBare(line, QString::number(plu.sellTime));
    appendBare(line, plu.barcode);
    appendBare(line, QString::number(plu.barType));
    for (const QString& message : plu.messages)
        appendText(line, message);
    for (const QString& ingredient : plu.ingredients)
        appendText(line, ingredient);
    return line + QStringLiteral("\r\n");
}

QStringList splitBranchLine(QStringView line) {
    QStringList fields;
    const qsizetype size = line.size();
    qsizetype pos = 0;
    while (true) {
        qsizetype end = 0; // index of the ";" that ends the field, or size
        // A quoted field is read character by character, so doubled quotes can become single ones.
        if (pos < size && line[pos] == QLatin1Char('"')) {
            QString value;
            qsizetype i = pos + 1;
            while (i < size) {
                if (line[i] != QLatin1Char('"')) {
                    value += line[i++];
                } else if (i + 1 < size && line[i + 1] == QLatin1Char('"')) {
                    value += QLatin1Char('"');
                    i += 2;
                } else if (i + 1 == size || line[i + 1] == QLatin1Char(';')) {
                    ++i;
                    break;
                } else {
                    value += line[i++];
                }
            }
            fields << value;
            // After the closing quote, `i` is at the ";" or at the end of the line.
            end = i;
        } else {
            // An unquoted field runs to the next ";". An empty line yields a single empty field.
            end = line.indexOf(QLatin1Char(';'), pos);
            if (end < 0)
                end = size;
            fields << line.mid(pos, end - pos).toString();
        }
        if (end >= size)
            break;
        pos = end + 1;
        // The line ended in ";", so a final empty field is added: "fx;D;42;" splits into fx, D, 42
        // and "".
        if (pos == size) {
            fields << QString();
            break;
        }
    }
    return fields;
}

quint32 packedDosDateTime(const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    const quint32 dosDate =
        (quint32(date.year() - 1980) << 9) | (quint32(date.month()) << 5) | quint32(date.day());
    const quint32 dosTime =
        (quint32(time.hour()) << 11) | (quint32(time.minute()) << 5) | quint32(time.second() / 2);
    return (dosDate << 16) | dosTime;
}

QString branchFileName(const QDateTime& when) {
    // The packed value is written in decimal, with no padding.
    return QStringLiteral("filx%1.fx").arg(packedDosDateTime(when));
}

} // namespace zendra::catalogue::import
