// TTreeForm: the main window. Toolbar, menus and the tree's popup menu with
// their enabling rules (rights and job state), the catalogue tree with its
// filter bar, the property list, the PLU search, the notification list with its
// progress bar and "PLU: " status panel. Commands that change the catalogue call
// the data module's operations; jobs are engine requests.
//
// Threads: GUI thread only. The engine is created when the window is first
// shown and ended (terminate request, wait for the running job) when it closes.
#pragma once
#include "ui/devices/monitor_form.h"
#include "ui/devices/selected_device.h"
#include "ui/editor/reference_editor.h"
#include "ui/main/catalogue_tree.h"
#include "ui/main/engine_host.h"
#include "ui/reports/report_preview.h"
#include "ui/widgets/ui_texts.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QWidget;

namespace zendra::ui {

class NotificationPanel;
class GuiNotificationSink;
class PropertyList;

struct TreeFormOptions {
    bool createEngine = true;   // tests may run without the engine
    EngineHostOptions engine;   // how the engine is assembled
    MonitorFormOptions monitor; // how the monitoring window polls
};

struct TreeSelection {
    TreeLevel level = TreeLevel::None;
    int department = 0;
    int group = 0;
    qint64 plu = 0;
};

class TTreeForm : public QMainWindow {
    Q_OBJECT
public:
    TTreeForm(catalogue::TDM1& dm, TreeFormOptions options = {}, QWidget* parent = nullptr);
    ~TTreeForm() override;

    // Operations offered to the other windows.
    void UpdateTree();
    void UpdateCurrentGoodsTree();
    void RefreshProperties();
    void ReselectLastPlu();

    // Commands (toolbar, menus, popup).
    void Upload();
    // Upload in which every scale gets every PLU record again, whatever it
    // acknowledged before (changed-only uploads).
    void UploadAll();
    void GetReport();
    void GetTransReport();
    void AddCommand();
    void PropertiesCommand();
    void DeleteCommand();
    void CreateDepartment();
    void CreateGroup();
    void CreateArticul();
    void DepartmentProperty();
    void GroupProperty();
    void ArticulProperty();
    // Ingredients or special messages page for the selected PLU (0 when none).
    void OpenPluTexts(OptionsPage page);
    void DeleteDepartment();
    void DeleteGroup();
    void DeleteArticul();
    void CopyPluProperties();
    void PastePluProperties();
    void Search();
    // Ctrl+F: the search box, its text selected.
    void FocusSearch();
    void ImportNow();
    void ExportToFile(const QString& fileName);
    void About();
    void OpenUsers();
    void OpenDevices();
    void OpenMonitoring();
    void OpenUploadConfiguration();
    void OpenUploadObjects();
    // The binding dialog of the selected group.
    void BindGroup();
    // Settings windows (tree_form_settings.cpp).
    void OpenKeyboardLayouts();
    void OpenScalePasswords();
    void OpenPackerSettings();
    void OpenLabellerSettings();
    void OpenHi700Settings();
    void OpenApplicationSettings();
    // Reports (tree_form_reports.cpp).
    void BindingReport();
    void SalesReport();
    void UploadLogReport();
    void TransactionReports();
    void PrintReport();
    // How finished reports are shown (the preview; tests put their own).
    void setReportPresenter(ReportPresenter presenter) { reportPresenter_ = std::move(presenter); }
    // What closing does before the window goes: the terminate request to the
    // engine, then the wait for the job in progress. Also used when the program
    // is told to end (SIGTERM, SIGINT).
    void EndEngine();

    const TreeSelection& selection() const { return selection_; }
    CatalogueTree* tree() const { return tree_; }
    PropertyList* properties() const { return properties_; }
    NotificationPanel* notifications() const { return panel_; }
    platform::NotificationSink& notificationSink();
    EngineHost* engineHost() const { return engine_.get(); }
    QLineEdit* searchField() const { return searchField_; }
    QRadioButton* searchByName() const { return byName_; }
    QRadioButton* searchByNumber() const { return byNumber_; }
    QWidget* filterBar() const { return filterBar_; }
    QLabel* currentRecordPanel() const { return currentRecord_; }
    // The status line's text about the database connection (empty while it works).
    QLabel* connectionPanel() const { return connectionState_; }
    QMenu* settingsMenu() const { return settingsMenu_; }
    QMenu* popupMenu() const { return popup_; }
    QAction* action(const QString& name) const;
    TFMonitor* monitorWindow() const { return monitor_; }
    // The device chosen in the device list, served by the clear-PLU job.
    std::optional<int> selectedDeviceNumber() const;
    // Sets the popup's enabling for the current selection (as on opening it).
    void preparePopup();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildMenus();
    void buildPopup();
    void buildLayout();
    void connectDeviceWindows();
    void connectEditorPages();
    void applyRights();
    void applyFilterBar();
    void setJobCommandsEnabled(bool enabled);
    void onSelectionChanged();
    // Takes the selection from the tree's current node when they differ.
    void followCurrentNode();
    // After the department or group editor: the tree shows what it left.
    void showEditorResult();
    void selectItem(QTreeWidgetItem* item);
    // The group's PLU nodes built again after an editor; `opened` stays selected
    // when it still exists, else `last`.
    void renewPluNode(QTreeWidgetItem* group, qint64 opened, qint64 last);
    void clearSelection();
    QAction* makeAction(const QString& name, const QString& text, void (TTreeForm::*slot)());
    QAction* disabledAction(const QString& name, const QString& text);

    catalogue::TDM1& dm_;
    TreeFormOptions options_;
    ReportPresenter reportPresenter_;
    UiTexts texts_;
    TreeSelection selection_;
    std::optional<qint64> lastSelectedPlu_;
    bool firstShown_ = false;
    bool pasteAllowed_ = false; // a copy of PLU properties succeeded

    CatalogueTree* tree_ = nullptr;
    PropertyList* properties_ = nullptr;
    NotificationPanel* panel_ = nullptr;
    std::unique_ptr<GuiNotificationSink> sink_;
    std::unique_ptr<EngineHost> engine_;
    QWidget* filterBar_ = nullptr;
    QRadioButton* filterAll_ = nullptr;
    QRadioButton* filterConfirmed_ = nullptr;
    QRadioButton* filterNotConfirmed_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QRadioButton* byNumber_ = nullptr;
    QRadioButton* byName_ = nullptr;
    QLabel* currentRecord_ = nullptr;
    QLabel* connectionState_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* popupNew_ = nullptr;
    QMenu* popupDelete_ = nullptr;
    QMenu* popupProperties_ = nullptr;
    QMap<QString, QAction*> actions_;
    SelectedDevice selectedDevice_;
    TFMonitor* monitor_ = nullptr;
};

} // namespace zendra::ui
