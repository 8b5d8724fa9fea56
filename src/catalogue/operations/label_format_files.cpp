// Label format directory reader; see label_format_files.h.
#include "catalogue/operations/label_format_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zendra::catalogue {
namespace {

const QString kFormat34 = QStringLiteral("F34.dat");
const QString kFormat38 = QStringLiteral("F38.dat");

// The files are lines of hex digits; any line ending is accepted and every line
// is stored followed by CR LF, as the scale link splits them back.
std::optional<QString> readLines(const QString& path) {
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QString text;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        text += QString::fromLatin1(line) + QStringLiteral("\r\n");
    }
    // split() leaves one empty piece after a final line break.
    if (bytes.isEmpty() || bytes.endsWith('\n'))
        text.chop(2);
    return text;
}

} // namespace

std::optional<LabelFormatTexts> readLabelFormatDirectory(const QString& directory) {
    const QDir dir(directory);
    auto text34 = readLines(dir.filePath(kFormat34));
    if (!text34)
        return std::nullopt;
    auto text38 = readLines(dir.filePath(kFormat38));
    if (!text38)
        return std::nullopt;
    return LabelFormatTexts{*text34, *text38};
}

bool isLabelFormatDirectory(const QString& directory) {
    const QDir dir(directory);
    return QFileInfo(dir.filePath(kFormat34)).isFile() &&
           QFileInfo(dir.filePath(kFormat38)).isFile();
}

} // namespace zendra::catalogue
