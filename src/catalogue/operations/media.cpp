// Logo and picture files; see media.h.
#include "catalogue/operations/media.h"

#include "catalogue/operations/bitmap_reader.h"
#include "catalogue/operations/numbering.h"
#include "catalogue/operations/sql_support.h"
#include "localisation/language_convertor.h"

#include <QFile>
#include <QFileInfo>

namespace zendra::catalogue {
namespace {

// AddPicture refuses any free number above this value.
constexpr int kHighestPictureNumber = 99;
// Far above any bitmap the devices take; keeps a wrong file out of memory.
constexpr qint64 kMaxBitmapFileSize = 4 * 1024 * 1024;

} // namespace

// On an unreadable file, text numbers 5 and 6 (logo) or 7 and 8 (picture) are shown. A file larger
// than kMaxBitmapFileSize is opened but not read, so its bytes stay empty and go to the bitmap
// check as they are.
BitmapCheck Media::checkFile(const QString& path, bool logo, QByteArray* content) const {
    QFile file(path);
    QByteArray bytes;
    const bool readable = QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
    if (readable && file.size() <= kMaxBitmapFileSize)
        bytes = file.readAll();
    // The check on error() catches a failure during readAll as well as a failed open.
    if (!readable || file.error() != QFileDevice::NoError) {
        QString message = context_.language.GetText(QStringLiteral("fileproc"), logo ? 5 : 7,
                                                    QStringLiteral("Error reading logotype file "));
        // A trailing blank is added so that the path does not run into the translated text.
        if (!message.endsWith(QLatin1Char(' ')))
            message += QLatin1Char(' ');
        context_.errors.report({context_.language.GetText(QStringLiteral("fileproc"), logo ? 6 : 8,
                                                          QStringLiteral("Error")),
                                message + path});
        return BitmapCheck::Unreadable;
    }
    const auto size = readMonochromeBitmapSize(bytes);
    if (!size)
        return BitmapCheck::NotMonochrome;
    if (logo ? !isValidLogoSize(*size) : !isValidPictureSize(*size))
        return BitmapCheck::WrongSize;
    // The bytes are handed out only when the check passes, so *content is left untouched on any
    // other result.
    if (content)
        *content = bytes;
    return BitmapCheck::Ok;
}

BitmapCheck Media::CheckLogoFile(const QString& path, QByteArray* content) const {
    return checkFile(path, true, content);
}

BitmapCheck Media::CheckPictureFile(const QString& path, QByteArray* content) const {
    return checkFile(path, false, content);
}

// The file is checked before a number is taken. A result of 0 from NextLogotypeNumber means that
// lookup failed and was already reported there, so nothing is inserted.
std::optional<int> Media::AddLogotype(const QString& path, BitmapCheck* check) const {
    QByteArray content;
    const BitmapCheck result = CheckLogoFile(path, &content);
    if (check)
        *check = result;
    if (result != BitmapCheck::Ok)
        return std::nullopt;
    const int id = Numbering(context_).NextLogotypeNumber();
    if (id == 0)
        return std::nullopt;
    try {
        insertRow(context_.db(), QStringLiteral("LOGOTYPE"),
                  {QStringLiteral("ID"), QStringLiteral("IMAGE")}, {id, content});
        return id;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(39, "Working with logotypes table", error.message());
        return std::nullopt;
    }
}

std::optional<int> Media::AddPicture(const QString& path, const QString& name,
                                     BitmapCheck* check) const {
    QByteArray content;
    const BitmapCheck result = CheckPictureFile(path, &content);
    if (check)
        *check = result;
    if (result != BitmapCheck::Ok)
        return std::nullopt;
    // The picture number is the first gap, not the maximum plus one. When 1 to 99 are all taken,
    // the gap search gives 100, which is refused and reported below.
    const int number = Numbering(context_).NextPictureNumber();
    if (number == 0)
        return std::nullopt;
    if (number > kHighestPictureNumber) {
        context_.reportError(40, "Working with pictures table", QStringLiteral("RangeError"),
                             QStringLiteral("All picture numbers 1 to 99 are taken"));
        return std::nullopt;
    }
    try {
        insertRow(
            context_.db(), QStringLiteral("pictures"),
            {QStringLiteral("PICTNUMBER"), QStringLiteral("PICTNAME"), QStringLiteral("PICTDATA")},
            {number, name, content});
        return number;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(40, "Working with pictures table", error.message());
        return std::nullopt;
    }
}

} // namespace zendra::catalogue
