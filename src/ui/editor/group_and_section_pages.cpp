// The Groups and Sections pages; see options_simple_pages.h.
#include "ui/editor/group_and_section_pages.h"

#include "catalogue/tdm1.h"

#include <QFormLayout>
#include <QLineEdit>

#include <algorithm>

namespace zendra::ui {

namespace {

QLineEdit* readOnlyField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    return field;
}

// Searches the records in order for the code. If the code is not found, it falls back to the first
// record, so -1 comes back only for an empty list. For example, code 99 in a three-record list
// gives index 0.
template <typename Records> int indexOf(const Records& records, qint64 code) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].code == code)
            return int(i);
    }
    return records.empty() ? -1 : 0;
}

// Group and department names are 50-character columns: typing stops there, so
// no name is cut or refused on saving, whichever engine holds the catalogue. A
// longer stored name is shown whole.
constexpr int kNameColumnLength = 50;

void showName(QLineEdit* field, const QString& name) {
    // QLineEdit cuts text longer than its maximum length, so the limit is raised to the stored
    // name's length. A 60-character stored name sets the limit to 60 and is shown whole; a blank
    // name keeps the limit at 50.
    field->setMaxLength(std::max<int>(kNameColumnLength, int(name.size())));
    field->setText(name);
}

} // namespace

SectionsPage::SectionsPage(catalogue::TDM1& dm, QWidget* parent)
    : OptionsPageWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    number_ = readOnlyField(this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(kNameColumnLength);
    name_->setObjectName(QStringLiteral("departmentName"));
    auto* layout = new QFormLayout(this);
    layout->addRow(texts_.text(30, "Department N"), number_);
    layout->addRow(texts_.text(31, "Department name"), name_);
}

// Returns 0 when there is no current record.
int SectionsPage::currentCode() const {
    return current_ >= 0 ? records_[std::size_t(current_)].code : 0;
}

void SectionsPage::reload() {
    // A failed read gives an empty list, so the page shows no record instead of an error.
    records_ = catalogue::ReferenceEdits(dm_.operations().context)
                   .Departments()
                   .value_or(std::vector<catalogue::DepartmentRecord>{});
}

void SectionsPage::showObject(qint64 object) {
    reload();
    // Always rereads the table before choosing, so the page reflects edits made elsewhere.
    current_ = indexOf(records_, object);
    showCurrent();
}

void SectionsPage::move(int step) {
    if (current_ < 0)
        return;
    // The step is kept inside the list. At index 0, a step of -1 stays at 0; at the last index, +1
    // stays there.
    current_ = std::clamp(current_ + step, 0, int(records_.size()) - 1);
    showCurrent();
}

void SectionsPage::showCurrent() {
    if (current_ < 0) {
        number_->clear();
        showName(name_, QString());
        return;
    }
    number_->setText(QString::number(records_[std::size_t(current_)].code));
    showName(name_, records_[std::size_t(current_)].name);
}

// text-lookup error: options +1 "Error!"
void SectionsPage::error(int number, const char* text) {
    // The message title is the text numbered one past the message, so each error uses a pair of
    // numbers.
    langMessageBox(this, texts_.text(number, text), texts_.text(number + 1, "Error!"),
                   QMessageBox::Critical);
}

void SectionsPage::add() {
    if (name_->text().trimmed().isEmpty()) {
        error(278, "Department name is empty");
        return;
    }
    // AddDepartment returns the new code, or 0 when the insert failed.
    const int code = dm_.operations().records.AddDepartment(name_->text());
    if (code == 0) {
        error(280, "Error working with \"departments\" table");
        return;
    }
    // Reloads and selects the new department by its code.
    showObject(code);
}

bool SectionsPage::save() {
    if (name_->text().trimmed().isEmpty()) {
        error(333, "Department name is empty");
        return false;
    }
    // The name is checked before the record, so a blank name with no records reports the empty
    // name.
    if (current_ < 0) {
        error(335, "No records to edit");
        return false;
    }
    // Starts from a copy of the stored record, so every field other than the name is written back
    // unchanged.
    catalogue::DepartmentRecord record = records_[std::size_t(current_)];
    record.name = name_->text();
    if (!catalogue::ReferenceEdits(dm_.operations().context).SaveDepartment(record)) {
        error(337, "Error working with \"departments\" table");
        return false;
    }
    showObject(record.code);
    return true;
}

void SectionsPage::remove() {
    if (current_ < 0)
        return;
    const catalogue::ReferenceEdits edits(dm_.operations().context);
    const int code = currentCode();
    // Groups must not lose their department: the tree's rule and its words.
    const std::optional<bool> hasGroups = edits.DepartmentHasGroups(code);
    // An empty optional means the query itself failed, which is different from "no groups".
    if (!hasGroups) {
        error(392, "Error working with \"departments\" table");
        return;
    }
    // The department is not deleted while groups still point to it; the user only gets the tree's
    // warning.
    if (*hasGroups) {
        const UiTexts tree(dm_.texts(), QStringLiteral("treeview"));
        langMessageBox(this, tree.text(142, "Delete groups of the section!"),
                       tree.text(143, "Warning"), QMessageBox::Warning);
        return;
    }
    if (!confirm(this, texts_.text(390, "Delete current record?"),
                 texts_.text(391, "Confirmation")))
        return;
    if (!edits.DeleteDepartment(code)) {
        error(392, "Error working with \"departments\" table");
        return;
    }
    // Reloads and selects code -1 if one exists. Otherwise it falls back to the first remaining
    // department, or to none when the table is now empty.
    showObject(-1);
}

GroupsPage::GroupsPage(catalogue::TDM1& dm, QWidget* parent)
    : OptionsPageWidget(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    number_ = readOnlyField(this);
    department_ = new QLineEdit(this);
    // The department field has no length limit; checkedFields checks it as a number of an existing
    // department.
    department_->setObjectName(QStringLiteral("groupDepartment"));
    name_ = new QLineEdit(this);
    name_->setMaxLength(kNameColumnLength);
    name_->setObjectName(QStringLiteral("groupName"));
    auto* layout = new QFormLayout(this);
    layout->addRow(texts_.text(32, "Group N"), number_);
    layout->addRow(texts_.text(33, "Department N"), department_);
    layout->addRow(texts_.text(34, "Group name"), name_);
}

int GroupsPage::currentCode() const {
    return current_ >= 0 ? records_[std::size_t(current_)].code : 0;
}

void GroupsPage::reload() {
    records_ = catalogue::ReferenceEdits(dm_.operations().context)
                   .Groups()
                   .value_or(std::vector<catalogue::GroupRecord>{});
}

void GroupsPage::showObject(qint64 object) {
    reload();
    current_ = indexOf(records_, object);
    showCurrent();
}

void GroupsPage::move(int step) {
    if (current_ < 0)
        return;
    current_ = std::clamp(current_ + step, 0, int(records_.size()) - 1);
    showCurrent();
}

void GroupsPage::showCurrent() {
    if (current_ < 0) {
        number_->clear();
        department_->clear();
        showName(name_, QString());
        return;
    }
    const catalogue::GroupRecord& record = records_[std::size_t(current_)];
    number_->setText(QString::number(record.code));
    department_->setText(QString::number(record.department));
    showName(name_, record.name);
}

// text-lookup error: options +1 "Error!"
void GroupsPage::error(int number, const char* text) {
    langMessageBox(this, texts_.text(number, text), texts_.text(number + 1, "Error!"),
                   QMessageBox::Critical);
}

// text-numbers groupNoRecord: options 351 +1 "Error!" "No records to edit"
std::optional<catalogue::GroupRecord> GroupsPage::checkedFields(int noRecordText) {
    bool ok = false;
    // Leading and trailing spaces are ignored. Text like "abc" or "" leaves ok false and fails the
    // check.
    const int department = department_->text().trimmed().toInt(&ok);
    if (!ok || !dm_.operations().lookups.DepartmentExists(department)) {
        error(347, "Wrong value of department link");
        return std::nullopt;
    }
    if (name_->text().trimmed().isEmpty()) {
        error(349, "Group name is empty");
        return std::nullopt;
    }
    // Save passes 351 so it needs a current record. Add passes 0, because adding a group needs no
    // current record.
    if (noRecordText != 0 && current_ < 0) {
        // text-ids: groupNoRecord
        error(noRecordText, "No records to edit");
        return std::nullopt;
    }
    catalogue::GroupRecord record;
    // Copies the current record so its code is kept. When adding with no current record, a default
    // GroupRecord is filled instead.
    if (current_ >= 0)
        record = records_[std::size_t(current_)];
    record.department = department;
    record.name = name_->text();
    return record;
}

void GroupsPage::add() {
    const auto record = checkedFields(0);
    if (!record)
        return;
    // AddGroup returns 0 on failure, otherwise the new group's code.
    const int code = dm_.operations().records.AddGroup(record->department, record->name);
    if (code == 0) {
        error(353, "Error working with \"groups\" table");
        return;
    }
    showObject(code);
}

bool GroupsPage::save() {
    const auto record = checkedFields(351);
    if (!record)
        return false;
    if (!catalogue::ReferenceEdits(dm_.operations().context).SaveGroup(*record)) {
        error(353, "Error working with \"groups\" table");
        return false;
    }
    // The code comes from the copied current record, so the saved group stays selected.
    showObject(record->code);
    return true;
}

void GroupsPage::remove() {
    if (current_ < 0)
        return;
    // The group goes with its PLUs and bindings, as from the tree: PLUs
    // without a group would be unreachable. So a group that still has PLUs
    // is deleted only after the tree's own question, which names them.
    const std::optional<bool> hasPlus =
        catalogue::ReferenceEdits(dm_.operations().context).GroupHasPlus(currentCode());
    // An empty optional means the PLU query failed.
    if (!hasPlus) {
        error(353, "Error working with \"groups\" table");
        return;
    }
    const UiTexts tree(dm_.texts(), QStringLiteral("treeview"));
    // A group with PLUs gets the tree's question; an empty group gets the page's usual delete
    // question.
    const bool confirmed =
        *hasPlus ? confirm(this, tree.text(148, "Delete the group and all binded PLU's?"),
                           tree.text(149, "Confirmation"))
                 : confirm(this, texts_.text(434, "Delete current record?"),
                           texts_.text(435, "Confirmation"));
    // If the user declines or DeleteGroup returns false, the page keeps showing the group.
    if (!confirmed || !dm_.operations().deletion.DeleteGroup(currentCode()))
        return;
    showObject(-1);
}

} // namespace zendra::ui
