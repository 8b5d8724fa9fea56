// The error window and the sink that brings reports to it; see error_window.h.
#include "ui/widgets/error_window.h"

#include "localisation/language_convertor.h"
#include "ui/widgets/keyboard_access.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace zendra::ui {

// The details list starts hidden, and the details button toggles it. Close accepts the dialog.
TFError::TFError(const localisation::TLanguageConvertor& language,
                 const platform::ErrorReport& report, QWidget* parent)
    : QDialog(parent), texts_(language, QStringLiteral("uferror")) {
    convertForm(this, language);
    setWindowTitle(texts_.text(3, "Error!"));
    summary_ = new QLabel(report.summary, this);
    summary_->setWordWrap(true);
    // The summary can be selected with the mouse so it can be copied.
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    close_ = new QPushButton(texts_.text(4, "Close!"), this);
    details_ = new QPushButton(texts_.text(5, "More >>"), this);
    list_ = new QListWidget(this);
    list_->addItem(report.details);
    list_->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    buttons->addWidget(details_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addLayout(buttons);
    layout->addWidget(list_);
    // With a fixed-size constraint, the dialog resizes to its layout each time the list is shown
    // or hidden, growing downward when expanded.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    list_->setMinimumSize(420, 120);

    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(details_, &QPushButton::clicked, this, &TFError::toggle);
}

bool TFError::expanded() const {
    // isHidden is used rather than isVisible, so the answer is right even before the window is
    // shown.
    return !list_->isHidden();
}

QString TFError::summary() const {
    return summary_->text();
}

void TFError::toggle() {
    const bool expand = !expanded();
    list_->setVisible(expand);
    // The button reads text 7 when expanded and text 8 when collapsed. Mnemonics are reassigned
    // because setText replaced the marked text.
    details_->setText(expand ? texts_.text(7, "Less <<") : texts_.text(8, "More >>"));
    assignMnemonics(this);
}

GuiErrorSink::GuiErrorSink(const localisation::TLanguageConvertor& language, QObject* parent)
    : QObject(parent), language_(language) {}

void GuiErrorSink::report(const platform::ErrorReport& error) {
    // On the sink's own thread the window opens immediately and report returns after the window
    // closes.
    if (QThread::currentThread() == thread()) {
        show(error);
        return;
    }
    // A worker thread never waits for the window.
    QMetaObject::invokeMethod(
        this, [this, error] { show(error); }, Qt::QueuedConnection);
}

void GuiErrorSink::show(const platform::ErrorReport& error) {
    // The report is recorded before the window opens, so shown() already lists it while the window
    // is up.
    shown_.push_back(error);
    // owner_ is a QPointer, so a destroyed owner gives a window without a parent.
    TFError window(language_, error, owner_);
    // A presenter replaces the modal exec. The window still lives only for this call.
    if (presenter_)
        presenter_(window);
    else
        window.exec();
}

} // namespace zendra::ui
