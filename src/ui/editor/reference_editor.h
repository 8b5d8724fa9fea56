// TFOptions: the reference editor, opened by the main window on one page for
// one object. This build has the PLU, Groups and Sections pages; each page
// moves through its table (Prev./Next), adds, saves and deletes records. While
// it is shown the data module's periodic refresh is held; closing switches it
// on again when the setting Updated is on.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <QWidget>

class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
class QPushButton;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

enum class OptionsPage {
    Plu = 0,
    LabelFormats = 1,
    ScrollMessages = 2,
    Logotype = 4,
    Shop = 7,
    Ingredients = 9,
    Groups = 10,
    Sections = 11,
    SpecMessages = 12,
    Pictures = 20,
    Branches = 24,
    Tare = 30,
    Sequences = 31,
    Hi700 = 32,
};

// One page of the editor, positioned on its current record.
class OptionsPageWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void showObject(qint64 object) = 0;
    virtual void previous() = 0;
    virtual void next() = 0;
    virtual void add() = 0;
    virtual bool save() = 0;
    virtual void remove() = 0;
    // False when the user chose to stay on the page.
    virtual bool mayClose() { return true; }
    // Settings mode shows only the page's settings; "Save Settings" writes them.
    virtual void setSettingsMode(bool /*on*/) {}
    virtual bool saveSettings() { return true; }
};

// Opens the editor in settings mode ("Common scale settings").
struct CommonScaleSettings {};

// Opens the ingredient or message page for a PLU: its own lines or the record
// it refers to, as the field flags say.
struct ForPlu {
    qint64 plu = 0;
};

class TFOptions : public QDialog {
    Q_OBJECT
public:
    TFOptions(catalogue::TDM1& dm, OptionsPage page, qint64 object, QWidget* parent = nullptr);
    // Settings mode: the shop, ingredient, message, scroll message and PLU
    // settings pages, each saved on its own by "Save Settings".
    TFOptions(catalogue::TDM1& dm, CommonScaleSettings, QWidget* parent = nullptr);
    TFOptions(catalogue::TDM1& dm, OptionsPage page, ForPlu plu, QWidget* parent = nullptr);
    ~TFOptions() override;

    // The shown page (in settings mode, the current tab's).
    OptionsPageWidget* page() const { return page_; }
    QTabWidget* tabs() const { return tabs_; }
    QPushButton* button(const QString& name) const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // The command bar and menus; settings mode has only Save Settings and Close.
    void buildFrame(QWidget* content, bool settingsMode);

    catalogue::TDM1& dm_;
    UiTexts texts_;
    OptionsPageWidget* page_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QList<QPushButton*> buttons_;
    bool refreshHeld_ = false;
};

} // namespace zendra::ui
