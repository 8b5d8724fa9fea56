// The scale operator property window; see scale_operator_dialog.h.
#include "ui/editor/scale_operator_dialog.h"

#include "catalogue/tdm1.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zendra::ui {

namespace {

// Only digits can be typed (Backspace still works).
QLineEdit* digitsField(QWidget* parent, const QString& name) {
    // This is shared by the password and both PLU bounds. It allows at most six characters and a
    // validator of zero to six digits, so the values range from empty up to 999999.
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(6);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), field));
    return field;
}

} // namespace

TfrmScaleOper::TfrmScaleOper(catalogue::TDM1& dm, std::optional<catalogue::ScaleOperator> existing,
                             QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("fmScaleOper")),
      existing_(std::move(existing)) {
    setWindowTitle(texts_.text(3, "Scale operator properties"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("operatorName"));
    name_->setMaxLength(16);
    password_ = digitsField(this, QStringLiteral("password"));
    // The password is masked but, being a digitsField, it still accepts digits only.
    password_->setEchoMode(QLineEdit::Password);
    firstPlu_ = digitsField(this, QStringLiteral("firstPlu"));
    lastPlu_ = digitsField(this, QStringLiteral("lastPlu"));
    // An existing operator prefills every field; a new one starts with all four fields empty.
    if (existing_) {
        name_->setText(existing_->name);
        password_->setText(existing_->password);
        firstPlu_->setText(QString::number(existing_->firstPlu));
        lastPlu_->setText(QString::number(existing_->lastPlu));
    }
    auto* form = new QFormLayout;
    form->addRow(texts_.text(4, "Operator name"), name_);
    form->addRow(texts_.text(5, "Password"), password_);
    auto* range = new QGroupBox(texts_.text(6, "PLU range"), this);
    auto* rangeForm = new QFormLayout(range);
    rangeForm->addRow(texts_.text(7, "from:"), firstPlu_);
    rangeForm->addRow(texts_.text(8, "to:"), lastPlu_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(texts_.text(9, "&OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("ok"));
    QPushButton* cancel =
        buttons->addButton(texts_.text(10, "&Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // OK is not wired to accept(), because OkCommand decides whether the dialog closes.
    connect(ok_, &QPushButton::clicked, this, &TfrmScaleOper::OkCommand);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(range);
    layout->addWidget(buttons);
    convertForm(this, dm.texts());
}

void TfrmScaleOper::OkCommand() {
    // Starting from the existing operator keeps the members the form does not show, such as id. A
    // new operator starts from a default ScaleOperator.
    catalogue::ScaleOperator op = existing_.value_or(catalogue::ScaleOperator{});
    op.name = name_->text();
    op.password = password_->text();
    // toLongLong of an empty field gives 0, so a blank range bound is stored as 0.
    op.firstPlu = firstPlu_->text().toLongLong();
    op.lastPlu = lastPlu_->text().toLongLong();
    const catalogue::ScaleOperators operators(dm_.operations().context);
    QString error;
    const catalogue::OperatorResult result =
        existing_ ? operators.Update(op, &error) : operators.Add(op, nullptr, &error);
    switch (result) {
    case catalogue::OperatorResult::Ok:
        accept();
        return;
    // When the operator limit is reached, the dialog is rejected after the message because
    // retrying cannot succeed.
    case catalogue::OperatorResult::NoMoreOperators:
        langMessageBox(this, texts_.text(12, "Couldn't add operator: no more operators allowed"),
                       texts_.text(13, "Error"), QMessageBox::Critical);
        reject();
        return;
    // A database error keeps the dialog open with the typed values, so the user can press OK again
    // or Cancel.
    case catalogue::OperatorResult::DatabaseError:
        langMessageBox(this, texts_.text(14, "Error working with database: ") + u'\n' + error,
                       texts_.text(15, "Error"), QMessageBox::Critical);
        return;
    }
}

} // namespace zendra::ui
