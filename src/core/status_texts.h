// The texts of job and import notifications: object kind names (language section
// "dm"), status line texts and import line texts (section "treeview"), each with
// its English default. Pure tables; any thread.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::core {

struct TextAddress {
    int number = 0;
    const char* defaultText = "";
};

// Name of an object kind; nullopt for kinds without a name (shown as one blank).
std::optional<TextAddress> objectKindName(int kind);
QString objectKindText(const localisation::TLanguageConvertor& language, int kind);

// How a status code shows in the notification list.
struct StatusLineText {
    TextAddress text;   // number 0: the line is the prefix alone
    bool error = false; // clears the job outcome flag
};
StatusLineText statusLineText(std::uint16_t status);

// Status texts of the upload log report (section "dm"); nullopt when the code
// has none.
std::optional<TextAddress> statusLogText(std::uint16_t status);

// The line an import code adds (section "treeview"); nullopt for unknown codes.
std::optional<TextAddress> importLineText(std::uint16_t code);

// Object kinds whose notifications are neither logged nor mailed: reports,
// clears and transaction logs.
bool isUnloggedKind(int kind);

inline constexpr const char* kTreeviewSection = "treeview";
inline constexpr const char* kDmSection = "dm";

} // namespace zendra::core
