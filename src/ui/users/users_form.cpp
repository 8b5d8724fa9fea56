// The users window; see users_form.h.
#include "ui/users/users_form.h"

#include "catalogue/tdm1.h"
#include "localisation/language_convertor.h"
#include "ui/widgets/keyboard_access.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zendra::ui {

// The stacked widget gets the list page at index 0 and the edit page at index 1. editing(),
// showListPage and showEditPage rely on that order.
TFUsers::TFUsers(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("users")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Users editor"));
    resize(520, 380);

    auto* menu = new QMenuBar(this);
    editMenu_ = menu->addMenu(texts_.text(4, "Edit records"));
    // The menu actions and the bar buttons call the same slots, so the shortcuts and the buttons
    // behave identically.
    editMenu_->addAction(texts_.text(5, "New"), this, &TFUsers::New)->setShortcut(Qt::Key_Insert);
    editMenu_->addAction(texts_.text(6, "Edit"), this, &TFUsers::Edit)->setShortcut(Qt::Key_F2);
    editMenu_->addAction(texts_.text(7, "Delete"), this, &TFUsers::Delete)
        ->setShortcut(QKeySequence::Delete);
    // Close goes through reject and therefore through done(), which restores the list page and all
    // users.
    menu->addAction(texts_.text(8, "Close"), this, [this] { reject(); });

    auto* bar = new QHBoxLayout;
    // text-lookup addButton: users
    auto addButton = [&](const char* name, int number, const char* text, auto slot) {
        auto* button = new QPushButton(texts_.text(number, text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        bar->addWidget(button);
        // Every bar button is kept here so that showEditPage can disable all of them while
        // editing.
        barButtons_.append(button);
    };
    addButton("new", 9, "New", &TFUsers::New);
    addButton("edit", 10, "Edit", &TFUsers::Edit);
    addButton("delete", 11, "Delete", &TFUsers::Delete);
    addButton("close", 12, "Close", [this] { reject(); });
    bar->addStretch();

    // List page.
    list_ = new QTableWidget(0, 2, this);
    list_->setHorizontalHeaderLabels({texts_.text(15, "Users"), texts_.text(16, "Rights")});
    // The table is read-only with one whole-row selection, so the current row always stands for a
    // single user in rows_.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->horizontalHeader()->setStretchLastSection(true);
    // Names and the heading in full, in either language.
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->verticalHeader()->setVisible(false);
    auto* listPage = new QGroupBox(texts_.text(13, "Users"), this);
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(list_);

    // Edit page.
    auto* editPage = new QGroupBox(texts_.text(14, "Editing wizard"), this);
    name_ = new QLineEdit(editPage);
    // The name and login lengths are bounded by the catalogue's limits. The password fields are
    // capped at 15 characters below.
    name_->setMaxLength(catalogue::Users::kNameLength);
    login_ = new QLineEdit(editPage);
    login_->setMaxLength(catalogue::Users::kLoginLength);
    password_ = new QLineEdit(editPage);
    repeat_ = new QLineEdit(editPage);
    for (QLineEdit* secret : {password_, repeat_}) {
        secret->setEchoMode(QLineEdit::Password);
        secret->setMaxLength(15);
    }
    auto* rights = new QGroupBox(texts_.text(21, "User status"), editPage);
    administrator_ = new QRadioButton(texts_.wide(22, "Administrator rights"), rights);
    restricted_ = new QRadioButton(texts_.wide(23, "Restricted rights"), rights);
    // Restricted rights are the starting choice. Edit overwrites it from the user's grants, but
    // New does not reset it.
    restricted_->setChecked(true);
    auto* rightsLayout = new QVBoxLayout(rights);
    rightsLayout->addWidget(administrator_);
    rightsLayout->addWidget(restricted_);
    auto* save = new QPushButton(texts_.text(24, "Save"), editPage);
    save->setObjectName(QStringLiteral("save"));
    auto* cancel = new QPushButton(texts_.text(25, "Cancel"), editPage);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Enter anywhere on the page presses Save through the dialog's default
    // button: a field that saved on Enter as well would save twice, because
    // the line edit passes the key on to the dialog.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &TFUsers::Save);
    connect(cancel, &QPushButton::clicked, this, &TFUsers::Cancel);
    auto* form = new QFormLayout(editPage);
    form->addRow(texts_.text(17, "User"), name_);
    form->addRow(texts_.text(18, "Login"), login_);
    form->addRow(texts_.text(19, "Password"), password_);
    form->addRow(texts_.text(20, "Repeat password"), repeat_);
    form->addRow(rights);
    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch();
    editButtons->addWidget(save);
    editButtons->addWidget(cancel);
    form->addRow(editButtons);
    // Escape on the edit page returns to the list instead of closing the dialog.
    // WidgetWithChildrenShortcut makes it fire only while focus is inside the edit page.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), editPage);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TFUsers::Cancel);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(listPage);
    pages_->addWidget(editPage);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(bar);
    layout->addWidget(pages_);
}

TFUsers::~TFUsers() {
    // This mirrors done(): the service account hidden in showEvent becomes visible again even if
    // the dialog is destroyed without closing.
    dm_.users().ShowAllUsers();
}

QPushButton* TFUsers::button(const QString& name) const {
    return findChild<QPushButton*>(name);
}

bool TFUsers::editing() const {
    // Index 1 is the edit page.
    return pages_->currentIndex() == 1;
}

void TFUsers::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The service account is hidden before the list is filled, so VisibleUsers leaves it out on
    // every show.
    dm_.users().HideServiceAccount();
    showListPage();
}

void TFUsers::done(int result) {
    // Every way of closing (accept, reject, Close, Escape on the list page) resets to the list and
    // restores all users before the base class ends the dialog.
    showListPage();
    dm_.users().ShowAllUsers();
    QDialog::done(result);
}

void TFUsers::fillList() {
    // The row position is kept across the refill. rows_ is a snapshot parallel to the table rows,
    // and currentRow() indexes into it.
    const int selected = list_->currentRow();
    rows_ = dm_.users().VisibleUsers();
    list_->setRowCount(int(rows_.size()));
    for (int row = 0; row < int(rows_.size()); ++row) {
        const catalogue::UserRow& user = rows_[std::size_t(row)];
        list_->setItem(row, 0, new QTableWidgetItem(user.name));
        list_->setItem(
            row, 1,
            new QTableWidgetItem(
                user.grants == 0
                    ? dm_.texts().GetText(QStringLiteral("dm"), 283, QStringLiteral("User"))
                    : dm_.texts().GetText(QStringLiteral("dm"), 284,
                                          QStringLiteral("Administrator"))));
    }
    // The old row is clamped to the new size. For example, row 5 with three users left selects row
    // 2, and no selection (-1) selects row 0. An empty list selects nothing.
    if (!rows_.empty())
        list_->selectRow(std::clamp(selected, 0, int(rows_.size()) - 1));
}

void TFUsers::showListPage() {
    // The list is refilled on every return, so it reflects saves and deletes.
    fillList();
    pages_->setCurrentIndex(0);
    editMenu_->setEnabled(true);
    for (QPushButton* button : std::as_const(barButtons_))
        button->setEnabled(true);
}

void TFUsers::showEditPage() {
    pages_->setCurrentIndex(1);
    // While editing, the menu and the bar are disabled, so New, Edit or Delete cannot change mode_
    // or the selection midway.
    editMenu_->setEnabled(false);
    for (QPushButton* button : std::as_const(barButtons_))
        button->setEnabled(false);
    name_->setFocus();
}

void TFUsers::clearFields() {
    for (QLineEdit* field : {name_, login_, password_, repeat_})
        field->clear();
}

std::optional<catalogue::UserRow> TFUsers::currentRow() const {
    const int row = list_->currentRow();
    // No selection (-1) or a row past rows_ gives nullopt. Otherwise the result is a copy of the
    // row.
    if (row < 0 || row >= int(rows_.size()))
        return std::nullopt;
    return rows_[std::size_t(row)];
}

// text-lookup error: users caption "Error"
void TFUsers::error(int number, const char* text, int captionNumber) {
    // Both the message and the caption are looked up in the "users" section.
    langMessageBox(this, texts_.text(number, text), texts_.text(captionNumber, "Error"),
                   QMessageBox::Critical);
}

void TFUsers::New() {
    mode_ = Mode::New;
    clearFields();
    showEditPage();
}

void TFUsers::Edit() {
    const auto row = currentRow();
    // With no user selected, Edit shows error 39 with caption 40 and stays on the list page.
    if (!row) {
        error(39, "Working with users table", 40);
        return;
    }
    mode_ = Mode::Edit;
    name_->setText(row->name);
    login_->setText(row->login);
    // Only the hash is stored: the password is typed again.
    password_->clear();
    repeat_->clear();
    (row->grants != 0 ? administrator_ : restricted_)->setChecked(true);
    showEditPage();
}

void TFUsers::Delete() {
    const auto row = currentRow();
    // With nothing selected, Delete does nothing at all. Once confirmed and successful, it stays
    // on the list page and refills it.
    if (!row)
        return;
    if (!confirm(this, texts_.text(35, "Delete user record?"), texts_.text(36, "Confirmation"),
                 QMessageBox::Warning))
        return;
    if (!dm_.users().DeleteUser(row->userId)) {
        error(37, "Error deleting user record", 38);
        return;
    }
    clearFields();
    fillList();
}

void TFUsers::Save() {
    // The checks run in order: all four fields non-empty, the two passwords equal, then the checks
    // for the mode. The first failure shows its error and leaves the edit page open.
    if (name_->text().isEmpty() || login_->text().isEmpty() || password_->text().isEmpty() ||
        repeat_->text().isEmpty()) {
        error(45, "Data fields are empty", 46);
        return;
    }
    if (password_->text() != repeat_->text()) {
        error(41, "Invalid password input", 42);
        return;
    }
    // Administrator becomes rights 1, and Restricted becomes 0.
    const int rights = administrator_->isChecked() ? 1 : 0;
    if (mode_ == Mode::New) {
        // Only a new user is checked against passwords already in use. An edited user's new
        // password is not checked.
        if (dm_.users().PasswordInUse(password_->text())) {
            error(43, "Pasword already exists", 44);
            return;
        }
        if (!confirm(this, texts_.text(27, "Add new record?"), texts_.text(28, "Confirmation"),
                     QMessageBox::Warning))
            return;
        if (!dm_.users().AddUser(name_->text(), login_->text(), password_->text(), rights)) {
            error(29, "Error saving user record", 30);
            return;
        }
        // After adding, the fields are cleared. Edit mode leaves them as typed.
        clearFields();
    } else {
        // The list is hidden and its controls are disabled while editing, so the selected row is
        // still the one Edit was started on. A missing row is reported as a save error, 33.
        const auto row = currentRow();
        if (!confirm(this, texts_.text(31, "Save current record?"), texts_.text(32, "Confirmation"),
                     QMessageBox::Warning))
            return;
        if (!row || !dm_.users().UpdateUser(row->userId, name_->text(), login_->text(),
                                            password_->text(), rights)) {
            error(33, "Error saving user record", 34);
            return;
        }
    }
    // The list page is shown only after a successful save.
    showListPage();
}

void TFUsers::Cancel() {
    // The fields are not cleared here. The next New clears them and the next Edit overwrites them.
    showListPage();
}

} // namespace zendra::ui
