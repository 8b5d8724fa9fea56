// The PLU page's further properties; see options_plu_extras_panel.h.
#include "ui/editor/plu_extras_panel.h"

#include "ui/widgets/stored_value_fields.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zendra::ui {

namespace {

// Empty counts as 0.
std::optional<double> decimalField(const QLineEdit* field) {
    // Parses with the system locale, so the decimal separator follows the user's settings, and
    // surrounding spaces are ignored. Text that is not a number, such as "1,5x", gives no value.
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = QLocale::system().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Up to ten significant digits in the system locale, the same form that decimalField reads back.
QString decimalText(double value) {
    return QLocale::system().toString(value, 'g', 10);
}

} // namespace

// text-section: options
PluExtrasPanel::PluExtrasPanel(const UiTexts& texts, QWidget* parent) : QWidget(parent) {
    auto* limits = new QGroupBox(texts.text(77, "Limits"), this);
    auto* form = new QFormLayout(limits);
    addNumber("minWeight", texts.text(78, "Min. weight (kg)"), form);
    addNumber("maxWeight", texts.text(79, "Max. weight (kg)"), form);
    // Only the percent tare gets a typing limit, the same limit load() passes to showStoredText.
    addNumber("percentTare", texts.text(80, "Tare %"), form)->setMaxLength(kPercentTareLength);
    addNumber("glaze", texts.text(81, "Glaze %"), form);

    uploadToLabeller_ = new QCheckBox(texts.wide(66, "Upload to markirator"), this);
    uploadToLabeller_->setObjectName(QStringLiteral("uploadToLabeller"));
    blockLoad_ = new QCheckBox(texts.wide(67, "Block upload"), this);
    blockLoad_->setObjectName(QStringLiteral("blockLoad"));
    deletedAtBranches_ = new QCheckBox(texts.wide(82, "Delete at branches"), this);
    deletedAtBranches_->setObjectName(QStringLiteral("deletedAtBranches"));

    auto* pictures = new QGroupBox(texts.text(83, "Pictures"), this);
    auto* grid = new QGridLayout(pictures);
    // Ten spin boxes from 0 to 99, laid out five per row: slot 7 goes to row 7 / 5 = 1, column 7 %
    // 5 = 2.
    for (std::size_t slot = 0; slot < pictures_.size(); ++slot) {
        pictures_[slot] = new QSpinBox(pictures);
        pictures_[slot]->setObjectName(QStringLiteral("picture%1").arg(slot + 1));
        pictures_[slot]->setRange(0, 99);
        grid->addWidget(pictures_[slot], int(slot / 5), int(slot % 5));
    }

    auto* keyboard = new QPushButton(texts.text(84, "Keyboard layout"), this);
    keyboard->setObjectName(QStringLiteral("keyboardLayout"));
    connect(keyboard, &QPushButton::clicked, this, &PluExtrasPanel::keyboardLayoutRequested);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(limits);
    layout->addWidget(uploadToLabeller_);
    layout->addWidget(blockLoad_);
    layout->addWidget(deletedAtBranches_);
    layout->addWidget(pictures);
    layout->addWidget(keyboard);
}

// Each number field is appended to numbers_, which numbersValid() and field() walk; field() finds
// it again by the object name set here.
QLineEdit* PluExtrasPanel::addNumber(const char* name, const QString& label, QFormLayout* form) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    form->addRow(label, field);
    numbers_.append(field);
    return field;
}

// Linear search by object name, giving null for any name not added through addNumber, so load()
// and store() rely on the four names matching exactly.
QLineEdit* PluExtrasPanel::field(const QString& name) const {
    for (QLineEdit* number : numbers_) {
        if (number->objectName() == name)
            return number;
    }
    return nullptr;
}

void PluExtrasPanel::load(const catalogue::PluPageRecord& record) {
    field(QStringLiteral("minWeight"))->setText(decimalText(record.minWeight));
    field(QStringLiteral("maxWeight"))->setText(decimalText(record.maxWeight));
    showStoredText(field(QStringLiteral("percentTare")), decimalText(record.percentTare),
                   kPercentTareLength);
    // The glaze is kept in hundredths and shown as a percent: a stored 250 shows as 2.5.
    field(QStringLiteral("glaze"))->setText(decimalText(record.glaze / 100.0));
    uploadToLabeller_->setChecked(record.uploadToLabeller);
    blockLoad_->setChecked(record.blockLoad);
    deletedAtBranches_->setChecked(record.deletedAtBranches);
    for (std::size_t slot = 0; slot < pictures_.size(); ++slot)
        pictures_[slot]->setValue(record.pictures[slot]);
}

// A single field that fails to parse fails the whole check; empty fields pass because they count
// as 0.
bool PluExtrasPanel::numbersValid() const {
    for (const QLineEdit* number : numbers_) {
        if (!decimalField(number))
            return false;
    }
    return true;
}

// value_or(0) matters only when store() is called without a passing numbersValid(); a field that
// fails to parse is then stored as 0.
void PluExtrasPanel::store(catalogue::PluPageRecord& record) const {
    auto value = [this](const char* name) {
        return decimalField(field(QString::fromLatin1(name))).value_or(0);
    };
    record.minWeight = value("minWeight");
    record.maxWeight = value("maxWeight");
    record.percentTare = value("percentTare");
    record.glaze = catalogue::glazeHundredths(value("glaze"));
    record.uploadToLabeller = uploadToLabeller_->isChecked();
    record.blockLoad = blockLoad_->isChecked();
    record.deletedAtBranches = deletedAtBranches_->isChecked();
    for (std::size_t slot = 0; slot < pictures_.size(); ++slot)
        record.pictures[slot] = pictures_[slot]->value();
}

// Enables or disables all ten picture spin boxes together; their values stay as they are.
void PluExtrasPanel::setPicturesEnabled(bool enabled) {
    for (QSpinBox* picture : pictures_)
        picture->setEnabled(enabled);
}

} // namespace zendra::ui
