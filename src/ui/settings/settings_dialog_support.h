// Small pieces the settings windows share: fields that take digits only, and the
// message shown when the settings file refuses a write.
#pragma once
#include <QString>

class QLineEdit;
class QWidget;

namespace zendra::catalogue {
class Settings;
}
namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::ui {

// Digits only (typing anything else is ignored; Backspace works), at most
// `maxLength` characters (0: no limit).
void acceptDigitsOnly(QLineEdit* field, int maxLength = 0);

// "Error writing registry data" of the key that failed, titled "Error".
void showSettingsWriteFailure(QWidget* parent, const catalogue::Settings& settings,
                              const localisation::TLanguageConvertor& language);

// A whole decimal number, or nothing for an empty or non-numeric text.
bool parseWholeNumber(const QString& text, int* value);

} // namespace zendra::ui
