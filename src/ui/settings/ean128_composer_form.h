// TFCode128C: composes an EAN-128 (Code 128 C) template from identifier
// buttons. Given the current text, it returns the new one on OK; the reference
// editor's PLU pages open it for a PLU's barcode data and for the defaults.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::ui {

class TFCode128C : public QDialog {
    Q_OBJECT
public:
    TFCode128C(const localisation::TLanguageConvertor& language, const QString& text,
               QWidget* parent = nullptr);

    // Runs the window; the composed text on OK, nothing on Cancel.
    static std::optional<QString> compose(const localisation::TLanguageConvertor& language,
                                          const QString& text, QWidget* parent = nullptr);

    QString text() const;
    // The button with this caption ("F1,CD", "01" ... "90").
    QPushButton* button(const QString& caption) const;

    void Clear();

private:
    UiTexts texts_;
    QLineEdit* field_ = nullptr;
    QList<QPushButton*> buttons_;
};

} // namespace zendra::ui
