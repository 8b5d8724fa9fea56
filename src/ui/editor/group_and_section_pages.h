// The Groups and Sections pages of the reference editor: a number (read-only),
// a name and, for groups, the department link.
//
// Threads: GUI thread only.
#pragma once
#include "catalogue/tree/reference_edits.h"
#include "ui/editor/reference_editor.h"

class QLineEdit;

namespace zendra::ui {

class SectionsPage : public OptionsPageWidget {
    Q_OBJECT
public:
    SectionsPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    void showObject(qint64 object) override;
    void previous() override { move(-1); }
    void next() override { move(+1); }
    void add() override;
    bool save() override;
    void remove() override;

    QLineEdit* nameField() const { return name_; }
    int currentCode() const;

private:
    void reload();
    void move(int step);
    void showCurrent();
    void error(int number, const char* text);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    std::vector<catalogue::DepartmentRecord> records_;
    int current_ = -1;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
};

class GroupsPage : public OptionsPageWidget {
    Q_OBJECT
public:
    GroupsPage(catalogue::TDM1& dm, QWidget* parent = nullptr);
    void showObject(qint64 object) override;
    void previous() override { move(-1); }
    void next() override { move(+1); }
    void add() override;
    bool save() override;
    void remove() override;

    QLineEdit* nameField() const { return name_; }
    QLineEdit* departmentField() const { return department_; }
    int currentCode() const;

private:
    void reload();
    void move(int step);
    void showCurrent();
    void error(int number, const char* text);
    // The fields checked in order; nullopt after the message was shown.
    std::optional<catalogue::GroupRecord> checkedFields(int noRecordText);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    std::vector<catalogue::GroupRecord> records_;
    int current_ = -1;
    QLineEdit* number_ = nullptr;
    QLineEdit* department_ = nullptr;
    QLineEdit* name_ = nullptr;
};

} // namespace zendra::ui
