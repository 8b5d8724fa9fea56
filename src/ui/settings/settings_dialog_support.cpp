// Shared pieces of the settings windows; see settings_dialog_support.h.
#include "ui/settings/settings_dialog_support.h"

#include "catalogue/settings.h"
#include "localisation/language_convertor.h"
#include "ui/widgets/ui_texts.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace zendra::ui {

// The pattern accepts empty text, so the field can still be cleared. With maxLength 3 it becomes
// "[0-9]{0,3}", and setMaxLength also stops typing at three characters. With 0, "[0-9]*" allows
// any number of digits.
void acceptDigitsOnly(QLineEdit* field, int maxLength) {
    const QString pattern =
        maxLength > 0 ? QStringLiteral("[0-9]{0,%1}").arg(maxLength) : QStringLiteral("[0-9]*");
    // The validator is parented to the field, so it is deleted along with the field.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
    if (maxLength > 0)
        field->setMaxLength(maxLength);
}

void showSettingsWriteFailure(QWidget* parent, const catalogue::Settings& settings,
                              const localisation::TLanguageConvertor& language) {
    // Both strings come from the "dm" section. The message is text failure.number, with the
    // failure's own text as the fallback, and the caption is the next number.
    const catalogue::SettingsFailure& failure = settings.lastFailure();
    // text-ids: fail (and writeErrors)
    langMessageBox(
        parent, language.GetText(QStringLiteral("dm"), failure.number, failure.text),
        language.GetText(QStringLiteral("dm"), failure.number + 1, QStringLiteral("Error")),
        QMessageBox::Critical);
}

bool parseWholeNumber(const QString& text, int* value) {
    bool ok = false;
    // The text is trimmed first, so " 42 " gives 42. On failure `*value` keeps whatever it held
    // before.
    const int parsed = text.trimmed().toInt(&ok);
    if (ok)
        *value = parsed;
    return ok;
}

} // namespace zendra::ui
