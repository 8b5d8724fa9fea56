// TFUsers: the users window (administrators only). A list page of the users
// (the service account hidden) and an edit page for a new or changed user.
// Passwords are stored hashed, so editing a user asks for the password again.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/users.h"
#include "ui/widgets/ui_texts.h"

#include <QDialog>

class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFUsers : public QDialog {
    Q_OBJECT
public:
    explicit TFUsers(catalogue::TDM1& dm, QWidget* parent = nullptr);
    ~TFUsers() override;

    void New();
    void Edit();
    void Delete();
    void Save();
    void Cancel();

    QTableWidget* list() const { return list_; }
    bool editing() const;
    QLineEdit* nameField() const { return name_; }
    QLineEdit* loginField() const { return login_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* repeatField() const { return repeat_; }
    QRadioButton* administratorChoice() const { return administrator_; }
    QPushButton* button(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    enum class Mode { New, Edit };
    void fillList();
    void showListPage();
    void showEditPage();
    void clearFields();
    std::optional<catalogue::UserRow> currentRow() const;
    void error(int number, const char* text, int captionNumber);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    Mode mode_ = Mode::New;
    std::vector<catalogue::UserRow> rows_;
    QStackedWidget* pages_ = nullptr;
    QTableWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QRadioButton* administrator_ = nullptr;
    QRadioButton* restricted_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QList<QPushButton*> barButtons_;
};

} // namespace zendra::ui
