// File numbers of the scale link by object kind (see link_files.h).
#include "scalelink/link_files.h"

namespace zendra::scalelink {
namespace {

// The logotype file depends on the model: the SM-700 class keeps it with the pictures.
std::uint8_t logotypeFile(int deviceType) {
    // Types 5 and 6 get the same file number as KindPictures has in the write table, so on those
    // types a logotype write or clear names the pictures' file.
    return (deviceType == 5 || deviceType == 6) ? 0x37 : 0x36;
}

} // namespace

// KindPlu writes the file that KindClearPlu clears; kinds not listed here, among them the three
// read kinds and KindClearFiles, get 0x00.
std::uint8_t writeFileFor(int kind, int deviceType) {
    switch (kind) {
    case KindPlu:
        return 0x25;
    case KindLabelFormat:
        return 0x34;
    case KindScrollMessage:
        return 0x3F;
    case KindScrollSequence:
        return 0x40;
    case KindLogotype:
        return logotypeFile(deviceType);
    case KindKeyboard:
        return 0x41;
    case KindLabelConstants:
        return 0x38;
    case KindShopName:
        return 0x3D;
    case KindIngredients:
        return 0x3A;
    case KindMainGroup:
        return 0x23;
    case KindDepartment:
        return 0x20;
    case KindSpecialMessage:
        return 0x3B;
    case KindPasswords:
        return 0x4D;
    case KindOperators:
        return 0x44;
    case KindPictures:
        return 0x37;
    case KindPictureScroll:
        return 0x15;
    case KindClock:
        return 0x4E;
    default:
        return 0x00;
    }
}

// Unlike the write table, PLUs are cleared only through KindClearPlu, and the three readable kinds
// can also be cleared; KindPasswords, KindPictures, KindPictureScroll and KindClock have no clear
// file.
std::uint8_t clearFileFor(int kind, int deviceType) {
    switch (kind) {
    case KindLabelFormat:
        return 0x34;
    case KindScrollMessage:
        return 0x3F;
    case KindScrollSequence:
        return 0x40;
    case KindLogotype:
        return logotypeFile(deviceType);
    case KindKeyboard:
        return 0x41;
    case KindLabelConstants:
        return 0x38;
    case KindShopName:
        return 0x3D;
    case KindSalesReport:
        return 0x26;
    case KindIngredients:
        return 0x3A;
    case KindMainGroup:
        return 0x23;
    case KindDepartment:
        return 0x20;
    case KindSpecialMessage:
        return 0x3B;
    case KindClearPlu:
        return 0x25;
    case KindOperators:
        return 0x44;
    case KindOperatorLog:
        return 0x1C;
    case KindTransactions:
        return 0x2E;
    default:
        return 0x00;
    }
}

// Only three kinds are readable, each naming the same file as its clear entry; no device type is
// needed since the logotype file is never read.
std::uint8_t readFileFor(int kind) {
    switch (kind) {
    case KindSalesReport:
        return 0x26;
    case KindOperatorLog:
        return 0x1C;
    case KindTransactions:
        return 0x2E;
    default:
        return 0x00;
    }
}

} // namespace zendra::scalelink
