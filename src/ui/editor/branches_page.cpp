// The Branches page; see branches_page.h.
#include "ui/editor/branches_page.h"

#include "catalogue/tdm1.h"
#include "ui/widgets/stored_value_fields.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace zendra::ui {

namespace {
constexpr int kNameLength = 128;
constexpr int kDirectoryLength = 256;
} // namespace

// text-numbers deleteQuestions: options 407 +1 "Confirmation" "Delete current record?"
// text-table recordMessages: options +1 "Error!"
// text-numbers noRecords: options 461 +1 "Error!" "No records to edit"
BranchesPage::BranchesPage(catalogue::TDM1& dm, QWidget* parent)
    : RecordPage(dm, catalogue::referenceTables::branches(),
                 {463, "Error working with branches table", 463,
                  "Error working with branches table", 461, 407, 463,
                  "Error working with branches table"},
                 parent),
      picker_([](QWidget* owner, const QString& start) {
          return QFileDialog::getExistingDirectory(owner, QString(), start);
      }) {
    number_ = new QLineEdit(this);
    number_->setReadOnly(true);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("branchName"));
    name_->setMaxLength(kNameLength);
    directory_ = new QLineEdit(this);
    directory_->setObjectName(QStringLiteral("branchDirectory"));
    directory_->setMaxLength(kDirectoryLength);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("chooseFolder"));
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &BranchesPage::chooseFolder);
    auto* directoryRow = new QHBoxLayout;
    directoryRow->addWidget(directory_);
    directoryRow->addWidget(browse);
    auto* layout = new QFormLayout(this);
    layout->addRow(texts_.text(107, "Record N"), number_);
    layout->addRow(texts_.text(108, "Branch name"), name_);
    layout->addRow(texts_.text(109, "Upload directory"), directoryRow);
}

// Starts the chooser in the home folder when the field is blank or only spaces; otherwise it
// starts at the field's text exactly as typed, untrimmed.
void BranchesPage::chooseFolder() {
    const QString start =
        directory_->text().trimmed().isEmpty() ? QDir::homePath() : directory_->text();
    const QString chosen = picker_(this, start);
    // An empty result means the chooser was cancelled, so the field keeps its text. A chosen
    // folder gets native separators and is cut to 256 characters, the same limit typing has.
    if (!chosen.isEmpty())
        directory_->setText(QDir::toNativeSeparators(chosen).left(kDirectoryLength));
}

void BranchesPage::showRow(const catalogue::ReferenceRow* row) {
    // A null row means no current record, so every field is cleared.
    number_->setText(row ? row->key.toString() : QString());
    // The stored values are in the order name, directory, export switch. That is index 0, 1 and 2
    // here, and checkedValues builds its list in the same order.
    showStoredText(name_, row ? row->values.value(0).toString() : QString(), kNameLength);
    showStoredText(directory_, row ? row->values.value(1).toString() : QString(), kDirectoryLength);
}

std::optional<QVariantList> BranchesPage::checkedValues(bool adding) {
    // A new branch is exported to; an edit keeps its switch as it was.
    const catalogue::ReferenceRow* row = currentRow();
    // When adding, the switch is always true. When editing, the stored switch at index 2 is kept;
    // for example, a branch stored with false stays false after a rename. With no current row it
    // falls back to true.
    const bool enabled = adding || !row || row->values.value(2).toBool();
    return QVariantList{name_->text(), directory_->text(), enabled};
}

QVariant BranchesPage::nextKey() {
    // A result of 0 means no number could be given, so it becomes an invalid QVariant rather than
    // key 0.
    const int number = dm_.operations().numbering.NextFiliaxNumber();
    return number == 0 ? QVariant() : QVariant(number);
}

} // namespace zendra::ui
