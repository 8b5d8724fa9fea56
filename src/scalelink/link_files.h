// Scale file numbers by object kind: which file a write (0xF1), clear (0xF2) or
// read (0xF7) request names. 0x00 for a kind without such a file.
#pragma once

#include <cstdint>

namespace zendra::scalelink {

inline constexpr std::uint8_t kCommandWrite = 0xF1;
inline constexpr std::uint8_t kCommandClear = 0xF2;
inline constexpr std::uint8_t kCommandRead = 0xF7;
inline constexpr std::uint8_t kAccept = 0x06;

// Object kinds (also job codes and upload log objects).
enum ObjectKind : int {
    KindPlu = 0,
    KindLabelFormat = 1,
    KindScrollMessage = 2,
    KindScrollSequence = 3,
    KindLogotype = 4,
    KindKeyboard = 5,
    KindLabelConstants = 6,
    KindShopName = 7,
    KindSalesReport = 8,
    KindIngredients = 9,
    KindMainGroup = 10,
    KindDepartment = 11,
    KindSpecialMessage = 12,
    KindClearPlu = 13,
    KindClearFiles = 16,
    KindPasswords = 17,
    KindOperators = 18,
    KindPictures = 20,
    KindPictureScroll = 21,
    KindOperatorLog = 22,
    KindTransactions = 23,
    KindClock = 25,
};

std::uint8_t writeFileFor(int kind, int deviceType);
std::uint8_t clearFileFor(int kind, int deviceType);
std::uint8_t readFileFor(int kind);

} // namespace zendra::scalelink
