// The Tare page; see tare_page.h.
#include "ui/editor/tare_page.h"

#include "catalogue/tdm1.h"
#include "ui/widgets/stored_value_fields.h"

#include <QFormLayout>
#include <QLineEdit>

namespace zendra::ui {

namespace {
// This is both the typing limit and the limit passed to showStoredText when a record is shown.
constexpr int kNameLength = 14;
constexpr int kWeightDigits = 6; // the weight column holds six characters
} // namespace

TarePage::TarePage(catalogue::TDM1& dm, QWidget* parent)
    : RecordPage(dm, catalogue::referenceTables::tares(),
                 {284, "Error working with \"tare\" table", 344,
                  "Error working with \"tare\" table", 342, 394, 396,
                  "Error working with \"tare\" table"},
                 parent) {
    number_ = new QLineEdit(this);
    // The number is not typed: it comes from the record or from nextKey.
    number_->setReadOnly(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("tareName"));
    name_->setMaxLength(kNameLength);
    weight_ = new QLineEdit(this);
    weight_->setObjectName(QStringLiteral("tareWeight"));
    weight_->setMaxLength(kWeightDigits);
    auto* layout = new QFormLayout(this);
    layout->addRow(texts_.text(104, "Tare N"), number_);
    layout->addRow(texts_.text(105, "Tare name"), name_);
    layout->addRow(texts_.text(106, "Weight (g)"), weight_);
}

void TarePage::showRow(const catalogue::ReferenceRow* row) {
    number_->setText(row ? row->key.toString().trimmed() : QString());
    showStoredText(name_, row ? row->values.value(0).toString() : QString(), kNameLength);
    weight_->setText(row ? row->values.value(1).toString().trimmed() : QString());
}

// The weight must be whole and non-negative, at most six characters after trimming. For example,
// "0125" passes as 125, while "-5", "12a" and an empty field are rejected. The message differs for
// adding and editing.
std::optional<QVariantList> TarePage::checkedValues(bool adding) {
    bool ok = false;
    const QString text = weight_->text().trimmed();
    const int grams = text.toInt(&ok);
    if (!ok || grams < 0 || text.size() > kWeightDigits) {
        if (adding)
            error(282, "Wrong weight or index in \"tare\" table");
        else
            error(340, "Wrong weight value");
        return std::nullopt;
    }
    // The weight is stored as the parsed number, so leading zeros are dropped ("0125" is stored as
    // "125"). The name is stored untrimmed.
    return QVariantList{name_->text(), QString::number(grams)};
}

// The tare numbering returns text; an empty string is turned into an invalid key.
QVariant TarePage::nextKey() {
    const QString number = dm_.operations().numbering.NextTareNumber();
    return number.isEmpty() ? QVariant() : QVariant(number);
}

} // namespace zendra::ui
