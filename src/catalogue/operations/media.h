// Logo and picture bitmaps: the file checks (monochrome BMP of the right size)
// and storing a checked file in LOGOTYPE or pictures. Belongs to the thread of
// the context's connection (the checks alone touch only the file).
#pragma once

#include "catalogue/operations/operation_context.h"

#include <QByteArray>
#include <optional>

namespace zendra::catalogue {

enum class BitmapCheck {
    Ok,
    Unreadable,    // the file could not be read (reported)
    NotMonochrome, // not a monochrome BMP (refused without a message)
    WrongSize,     // a logo not 128 x 64, a picture wider than 64 or higher than 264
};

class Media {
public:
    explicit Media(const OperationContext& context) : context_(context) {}

    // The check; on Ok *content receives the file's bytes.
    BitmapCheck CheckLogoFile(const QString& path, QByteArray* content = nullptr) const;
    BitmapCheck CheckPictureFile(const QString& path, QByteArray* content = nullptr) const;

    // Checks the file and stores it under the next logotype number; the number,
    // nullopt when the check failed (*check tells why) or the database failed.
    std::optional<int> AddLogotype(const QString& path, BitmapCheck* check = nullptr) const;
    // Checks the file and stores it under the first free picture number (1..99).
    std::optional<int> AddPicture(const QString& path, const QString& name,
                                  BitmapCheck* check = nullptr) const;

private:
    BitmapCheck checkFile(const QString& path, bool logo, QByteArray* content) const;

    const OperationContext& context_;
};

} // namespace zendra::catalogue
