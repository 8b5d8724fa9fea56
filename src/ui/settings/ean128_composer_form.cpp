// The EAN-128 composer; see ean128_composer_form.h.
#include "ui/settings/ean128_composer_form.h"

#include "localisation/language_convertor.h"
#include "ui/settings/ean128_template.h"
#include "ui/widgets/keyboard_access.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendra::ui {

TFCode128C::TFCode128C(const localisation::TLanguageConvertor& language, const QString& text,
                       QWidget* parent)
    : QDialog(parent), texts_(language, QStringLiteral("Code128CU")) {
    // Applies the language to the window's controls, while texts_ supplies the captions looked up
    // by number under "Code128CU".
    convertForm(this, language);
    setWindowTitle(QStringLiteral("Code128C"));

    // The incoming text is cut to kEan128MaxLength before it is shown. The field is read-only, so
    // only the buttons and Clear change it.
    field_ = new QLineEdit(text.left(kEan128MaxLength), this);
    field_->setObjectName(QStringLiteral("template"));
    field_->setReadOnly(true);
    field_->setMaxLength(kEan128MaxLength);
    // Wide enough for 50 'X' characters in the field's own font.
    field_->setMinimumWidth(field_->fontMetrics().horizontalAdvance(QString(50, QLatin1Char('X'))));

    auto* grid = new QGridLayout;
    auto* start = new QPushButton(QStringLiteral("F1,CD"), this);
    connect(start, &QPushButton::clicked, this,
            [this] { field_->setText(ean128Start(field_->text())); });
    buttons_.append(start);
    grid->addWidget(start, 0, 0);
    int position = 1;
    for (const Ean128Identifier& identifier : ean128Identifiers()) {
        auto* button = new QPushButton(QString::fromLatin1(identifier.button), this);
        connect(button, &QPushButton::clicked, this,
                [this, identifier] { field_->setText(ean128Add(field_->text(), identifier)); });
        buttons_.append(button);
        // Eight columns, with "F1,CD" at position 0: the first identifier lands at row 0, column
        // 1, and position 8 starts row 1.
        grid->addWidget(button, position / 8, position % 8);
        ++position;
    }
    for (QPushButton* button : buttons_) {
        // The caption doubles as the object name. With auto-default off, Enter does not press
        // whichever button has focus.
        button->setObjectName(button->text());
        button->setAutoDefault(false);
    }

    auto* bottom = new QHBoxLayout;
    auto* clear = new QPushButton(texts_.text(5, "&Clear"), this);
    clear->setObjectName(QStringLiteral("clear"));
    auto* ok = new QPushButton(texts_.text(3, "&OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(texts_.text(4, "&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    for (QPushButton* button : {clear, ok, cancel})
        button->setAutoDefault(false);
    connect(clear, &QPushButton::clicked, this, &TFCode128C::Clear);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(clear);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(field_);
    layout->addLayout(grid);
    layout->addLayout(bottom);
}

std::optional<QString> TFCode128C::compose(const localisation::TLanguageConvertor& language,
                                           const QString& text, QWidget* parent) {
    // The window lives on the stack. Its text is read after exec returns and before it is
    // destroyed.
    TFCode128C window(language, text, parent);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.text();
}

QString TFCode128C::text() const {
    return field_->text();
}

QPushButton* TFCode128C::button(const QString& caption) const {
    // Only "F1,CD" and the identifier buttons are searched, so Clear, OK and Cancel give nullptr.
    for (QPushButton* button : buttons_) {
        if (withoutMnemonic(button->text()) == caption)
            return button;
    }
    return nullptr;
}

void TFCode128C::Clear() {
    // Empties the template but leaves the window open, so OK afterwards returns an empty text.
    field_->clear();
}

} // namespace zendra::ui
