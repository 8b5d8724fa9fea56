// The main window: layout, menus, enabling rules and window events; the
// commands are in tree_form_commands.cpp. See tree_form.h.
#include "ui/main/tree_form.h"

#include "catalogue/tdm1.h"
#include "catalogue/upload_log.h"
#include "ui/main/notification_panel.h"
#include "ui/main/property_list.h"
#include "ui/widgets/keyboard_access.h"
#include "ui/widgets/themed_icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace zendra::ui {

namespace {

// A long toolbar caption is broken at the blank nearest its middle, so that
// the buttons stay narrow enough for all of them to show.
QString twoLines(const QString& text) {
    // Captions of up to 14 characters stay as they are. Example: "Get Trans. Report" has 17
    // characters and middle 8; its blanks are at 3 and 10, and 10 is nearer (2 against 5), so it
    // becomes "Get Trans.\nReport". On a tie the strict < keeps the earlier blank.
    constexpr qsizetype kLongCaption = 14;
    if (text.size() <= kLongCaption)
        return text;
    const qsizetype middle = text.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u' ' && (best < 0 || qAbs(i - middle) < qAbs(best - middle)))
            best = i;
    }
    // A long caption with no blank at all is returned unbroken.
    if (best < 0)
        return text;
    QString broken = text;
    broken[best] = u'\n';
    return broken;
}

} // namespace

// Builds the whole window in the constructor, but the engine is not made here: that waits for the
// first showEvent. The hooks capture this and read dm_ and engine_ only when the panel calls them,
// so they see the state at call time and not at construction.
TTreeForm::TTreeForm(catalogue::TDM1& dm, TreeFormOptions options, QWidget* parent)
    : QMainWindow(parent), dm_(dm), options_(std::move(options)),
      reportPresenter_(previewPresenter(dm.texts())),
      texts_(dm.texts(), QStringLiteral("treeview")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(174, "DIGI scale control application"));
    // This 1000 px width is the lower bound that buildActions uses when it widens the window to
    // fit the toolbar.
    resize(1000, 700);

    core::NotificationHandlerHooks hooks;
    // Returns false without trying while the data module is not connected. Otherwise a failed
    // write gets exactly one more try, and only if restoreIfLost reports that the connection was
    // opened again.
    hooks.writeLog = [this](const core::UploadLogEntry& row) {
        if (!dm_.connected())
            return false;
        if (catalogue::writeUploadLogRow(dm_.connection().db(), row))
            return true;
        // A connection the server dropped is opened again for this row and the next.
        return dm_.connection().restoreIfLost() &&
               catalogue::writeUploadLogRow(dm_.connection().db(), row);
    };
    // Notices are dropped while there is no engine, which is before the first show and after
    // EndEngine.
    hooks.mailNotice = [this](const QString& text, bool success) {
        if (engine_)
            engine_->mailNotice(text, success);
    };
    // The name is read each time it is asked for, so it follows whoever is logged in at that
    // moment.
    hooks.userName = [this] { return dm_.currentUser().name; };
    // panel_ must exist before buildLayout, which puts it in the lower splitter, and sink_ wraps
    // it. Both stay alive until the engine that receives *sink_ is gone.
    panel_ = new NotificationPanel(dm.texts(), hooks, this);
    sink_ = std::make_unique<GuiNotificationSink>(*panel_);

    // The order matters: buildMenus puts the exitMenu action made in buildActions on the menu bar,
    // and applyRights later relies on popupNew_ and popupDelete_ from buildPopup.
    buildActions();
    buildMenus();
    buildPopup();
    buildLayout();
    connectDeviceWindows();
    connectEditorPages();

    // The panel decides when the job commands may be used; see setJobCommandsEnabled for which
    // ones.
    connect(panel_, &NotificationPanel::jobCommandsEnabled, this,
            &TTreeForm::setJobCommandsEnabled);
    connect(panel_, &NotificationPanel::currentRecord, this, [this](quint32 key) {
        currentRecord_->setText(QStringLiteral("PLU: ") + QString::number(key));
    });
    connect(panel_, &NotificationPanel::interruptVisible, this, [this](bool visible) {
        action(QStringLiteral("interrupt"))->setVisible(visible);
        if (visible)
            QApplication::beep(); // a labeller job was suspended
    });
    // After a refresh the last PLU is selected again; a database change rebuilds the tree.
    connect(&dm_, &catalogue::TDM1::refreshed, this, &TTreeForm::ReselectLastPlu);
    connect(&dm_, &catalogue::TDM1::databaseChanged, this, &TTreeForm::UpdateTree);
    // The two status texts replace each other in the same status bar label.
    connect(&dm_, &catalogue::TDM1::connectionRestored, this, [this] {
        connectionState_->setText(
            texts_.text(247, "The connection to the database was lost and has been opened again"));
    });
    connect(&dm_, &catalogue::TDM1::connectionLost, this, [this](const QString& error) {
        connectionState_->setText(texts_.text(248, "No connection to the database: ") + error);
    });
}

// The engine is reset in the body, so it is gone before any member or child widget is destroyed,
// including the sink and panel it was given.
TTreeForm::~TTreeForm() {
    engine_.reset();
}

// sink_ is set in the constructor, so the reference is valid for the whole life of the window.
platform::NotificationSink& TTreeForm::notificationSink() {
    return *sink_;
}

// Callers dereference the result at once, so every name asked for here must already have been
// registered through makeAction, disabledAction or a direct insert into actions_.
QAction* TTreeForm::action(const QString& name) const {
    return actions_.value(name);
}

// The name is used both as the key in actions_ and as the object name, so the action can be found
// either way.
QAction* TTreeForm::makeAction(const QString& name, const QString& text,
                               void (TTreeForm::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    actions_.insert(name, action);
    return action;
}

// Registers the action with no slot connected, so triggering it does nothing even if it is enabled
// later.
QAction* TTreeForm::disabledAction(const QString& name, const QString& text) {
    // The window behind this command is not part of this build.
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setEnabled(false);
    actions_.insert(name, action);
    return action;
}

void TTreeForm::buildActions() {
    makeAction(QStringLiteral("upload"), texts_.text(9, "Upload"), &TTreeForm::Upload);
    makeAction(QStringLiteral("uploadAll"), texts_.text(237, "Upload all"), &TTreeForm::UploadAll);
    makeAction(QStringLiteral("getReport"), texts_.text(10, "Get Report"), &TTreeForm::GetReport);
    makeAction(QStringLiteral("getTransReport"), texts_.text(11, "Get Trans. Report"),
               &TTreeForm::GetTransReport);
    makeAction(QStringLiteral("add"), texts_.text(12, "Add"), &TTreeForm::AddCommand);
    makeAction(QStringLiteral("properties"), texts_.text(13, "Properties"),
               &TTreeForm::PropertiesCommand);
    makeAction(QStringLiteral("delete"), texts_.text(14, "Delete"), &TTreeForm::DeleteCommand);
    disabledAction(QStringLiteral("nutrifacts"), texts_.text(15, "Nutrifacts"));
    disabledAction(QStringLiteral("messages"), texts_.text(16, "Messages"));
    makeAction(QStringLiteral("layouts"), texts_.text(17, "Layouts"),
               &TTreeForm::OpenKeyboardLayouts);
    // Insert, F2 and Delete work only while these actions are enabled, so applyRights also
    // switches off the keys for add and delete.
    action(QStringLiteral("add"))->setShortcut(Qt::Key_Insert);
    action(QStringLiteral("properties"))->setShortcut(Qt::Key_F2);
    action(QStringLiteral("delete"))->setShortcut(QKeySequence::Delete);
    // Keys without a place in the menus: the search box and a fresh tree.
    auto* find = makeAction(QStringLiteral("find"), QString(), &TTreeForm::FocusSearch);
    find->setShortcut(QKeySequence::Find);
    addAction(find);
    auto* refresh = makeAction(QStringLiteral("refresh"), QString(), &TTreeForm::UpdateTree);
    refresh->setShortcut(QKeySequence::Refresh);
    addAction(refresh);
    // There are two Exit actions, one with text 18 for the toolbar and one with text 23 for the
    // menu bar. Both close the window, and setJobCommandsEnabled switches both.
    auto* exit = new QAction(texts_.text(18, "Exit"), this);
    exit->setObjectName(QStringLiteral("exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    actions_.insert(exit->objectName(), exit);
    auto* exitMenu = new QAction(texts_.text(23, "Exit"), this);
    exitMenu->setObjectName(QStringLiteral("exitMenu"));
    connect(exitMenu, &QAction::triggered, this, &QWidget::close);
    actions_.insert(exitMenu->objectName(), exitMenu);

    auto* toolbar = addToolBar(QStringLiteral("main"));
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Pairs of an action name and an icon theme name; each action name must already be registered,
    // because action() is dereferenced in the loop.
    const std::pair<const char*, const char*> buttons[] = {
        {"upload", "document-send"}, {"uploadAll", "view-refresh"},
        {"getReport", "go-down"},    {"getTransReport", "go-bottom"},
        {"add", "document-new"},     {"properties", "document-properties"},
        {"delete", "edit-delete"},   {"nutrifacts", "x-office-document"},
        {"messages", "insert-text"}, {"layouts", "input-keyboard"},
        {"exit", "application-exit"}};
    for (const auto& [name, icon] : buttons) {
        QAction* button = action(QString::fromLatin1(name));
        button->setIcon(themedIcon(QString::fromLatin1(icon)));
        // Only the icon text is changed: the mnemonic is removed and the caption broken in two.
        // The action's own text, used in menus, stays as it is.
        button->setIconText(twoLines(withoutMnemonic(button->text())));
        toolbar->addAction(button);
    }
    // Every button in sight at the default size, on a 1366 px screen too.
    resize(std::clamp(toolbar->sizeHint().width(), width(), 1366), height());
}

void TTreeForm::buildMenus() {
    QMenuBar* bar = menuBar();
    // The whole Settings menu is enabled or disabled as one unit by applyRights.
    settingsMenu_ = bar->addMenu(texts_.text(19, "Settings"));
    settingsMenu_->setObjectName(QStringLiteral("settingsMenu"));
    settingsMenu_->addAction(
        disabledAction(QStringLiteral("scalesSettings"), texts_.text(25, "Scales settings")));
    settingsMenu_->addAction(makeAction(QStringLiteral("scalesPasswords"),
                                        texts_.text(26, "Scales passwords"),
                                        &TTreeForm::OpenScalePasswords));
    settingsMenu_->addAction(makeAction(QStringLiteral("packersSettings"),
                                        texts_.text(27, "Packers settings"),
                                        &TTreeForm::OpenPackerSettings));
    settingsMenu_->addAction(makeAction(QStringLiteral("markiratorsSettings"),
                                        texts_.text(28, "Markirators settings"),
                                        &TTreeForm::OpenLabellerSettings));
    settingsMenu_->addAction(makeAction(QStringLiteral("hi700Settings"),
                                        texts_.text(211, "Настройки Hi700"),
                                        &TTreeForm::OpenHi700Settings));
    settingsMenu_->addAction(disabledAction(QStringLiteral("devices"), texts_.text(29, "Devices")));
    settingsMenu_->addAction(makeAction(QStringLiteral("databaseSettings"),
                                        texts_.text(30, "Database and import settings"),
                                        &TTreeForm::OpenApplicationSettings));
    settingsMenu_->addAction(
        makeAction(QStringLiteral("import"), texts_.text(31, "Import"), &TTreeForm::ImportNow));
    auto* exportAction = new QAction(texts_.text(212, "Экспорт данных"), this);
    exportAction->setObjectName(QStringLiteral("export"));
    // A cancelled dialog returns an empty name, and then nothing is exported.
    connect(exportAction, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, texts_.text(212, "Экспорт данных"));
        if (!file.isEmpty())
            ExportToFile(file);
    });
    actions_.insert(exportAction->objectName(), exportAction);
    settingsMenu_->addAction(exportAction);
    settingsMenu_->addAction(makeAction(QStringLiteral("administrator"),
                                        texts_.text(32, "Administrator"), &TTreeForm::OpenUsers));
    // Registered through disabledAction, so the only handler is the one connected below. It is
    // then enabled but hidden, and it is shown only while the panel reports interruptVisible.
    QAction* interrupt = disabledAction(QStringLiteral("interrupt"), texts_.text(176, "Interrupt"));
    interrupt->setEnabled(true);
    interrupt->setVisible(false);
    connect(interrupt, &QAction::triggered, this, [this] {
        // Asks the engine to stop only its current job. Without an engine the command does
        // nothing.
        if (engine_)
            engine_->engine().requestStopCurrentJob();
    });
    settingsMenu_->addAction(interrupt);

    QMenu* editor = bar->addMenu(texts_.text(20, "Editor"));
    // text-table editorItems: treeview
    const std::initializer_list<std::pair<const char*, std::pair<int, const char*>>> editorItems{
        {"specialMessages", {34, "Spec. messages"}},
        {"ingredients", {35, "Ingredients"}},
        {"shopProperties", {36, "Shop properties"}},
        {"scrollMessages", {37, "Scrollmessages"}},
        {"logotypes", {38, "Logotypes"}},
        {"labelFormats", {39, "Label formats"}},
        {"monitoring", {40, "Monitoring"}},
        {"loadingConfiguration", {41, "Loading configuration"}},
        {"scaleOperators", {42, "Scale operators"}},
        {"objects", {43, "Objects"}},
        {"pictures", {44, "Pictures"}},
        {"branches", {210, "Branches"}},
        {"tare", {225, "Tare"}},
        {"sequences", {226, "Picture scrolls"}},
        {"hi700Fields", {227, "HI-700 fields"}}};
    // Every Editor item is created disabled and has no handler.
    for (const auto& [name, text] : editorItems)
        editor->addAction(
            // text-ids: editorItems
            disabledAction(QString::fromLatin1(name), texts_.text(text.first, text.second)));

    QMenu* reports = bar->addMenu(texts_.text(21, "Reports"));
    reports->addAction(makeAction(QStringLiteral("bindingReport"),
                                  texts_.text(46, "Binding PLU to devices"),
                                  &TTreeForm::BindingReport));
    reports->addAction(makeAction(QStringLiteral("salesReport"),
                                  texts_.text(47, "Reports on weighted goods"),
                                  &TTreeForm::SalesReport));
    reports->addAction(makeAction(QStringLiteral("uploadLogReport"),
                                  texts_.text(48, "Protocol of scale loading"),
                                  &TTreeForm::UploadLogReport));
    reports->addSeparator();
    reports->addAction(makeAction(QStringLiteral("transactionReports"),
                                  texts_.text(49, "Transaction reports"),
                                  &TTreeForm::TransactionReports));

    QMenu* help = bar->addMenu(texts_.text(22, "Help"));
    help->addAction(
        makeAction(QStringLiteral("about"), texts_.text(51, "About..."), &TTreeForm::About));
    // The second Exit sits directly on the menu bar as a top-level item, not inside a menu.
    bar->addAction(action(QStringLiteral("exitMenu")));
}

void TTreeForm::buildPopup() {
    // Opened at the tree's context-menu position. Its items are re-enabled by preparePopup each
    // time, just before it shows.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("treePopup"));
    QAction* bind =
        disabledAction(QStringLiteral("bindPlu"), texts_.text(178, "Binding PLU to devices"));
    popup_->addAction(bind);
    popupProperties_ = popup_->addMenu(texts_.text(179, "Properties"));
    popupProperties_->addAction(makeAction(QStringLiteral("propSection"),
                                           texts_.text(187, "Section"),
                                           &TTreeForm::DepartmentProperty));
    popupProperties_->addAction(makeAction(QStringLiteral("propGroup"), texts_.text(188, "Group"),
                                           &TTreeForm::GroupProperty));
    popupProperties_->addAction(makeAction(QStringLiteral("propPlu"), texts_.text(189, "PLU"),
                                           &TTreeForm::ArticulProperty));
    popupNew_ = popup_->addMenu(texts_.text(180, "New"));
    popupNew_->addAction(makeAction(QStringLiteral("newSection"), texts_.text(190, "Section"),
                                    &TTreeForm::CreateDepartment));
    popupNew_->addAction(
        makeAction(QStringLiteral("newGroup"), texts_.text(191, "Group"), &TTreeForm::CreateGroup));
    popupNew_->addAction(
        makeAction(QStringLiteral("newPlu"), texts_.text(192, "PLU"), &TTreeForm::CreateArticul));
    popupDelete_ = popup_->addMenu(texts_.text(181, "Delete"));
    popupDelete_->addAction(makeAction(QStringLiteral("delSection"), texts_.text(193, "Section"),
                                       &TTreeForm::DeleteDepartment));
    popupDelete_->addAction(
        makeAction(QStringLiteral("delGroup"), texts_.text(194, "Group"), &TTreeForm::DeleteGroup));
    popupDelete_->addAction(
        makeAction(QStringLiteral("delPlu"), texts_.text(195, "PLU"), &TTreeForm::DeleteArticul));
    QMenu* registry = popup_->addMenu(texts_.text(182, "Registry"));
    registry->addAction(
        disabledAction(QStringLiteral("regSpecialMessages"), texts_.text(196, "Spec. messages")));
    registry->addAction(
        disabledAction(QStringLiteral("regIngredients"), texts_.text(197, "Ingredients")));
    registry->addAction(
        disabledAction(QStringLiteral("regShop"), texts_.text(198, "Shop properties")));
    registry->addAction(
        disabledAction(QStringLiteral("regScroll"), texts_.text(199, "Scrollmessage")));
    registry->addAction(
        disabledAction(QStringLiteral("regLogotypes"), texts_.text(200, "Logotypes")));
    registry->addAction(disabledAction(QStringLiteral("regTare"), texts_.text(225, "Tare")));
    registry->addAction(
        disabledAction(QStringLiteral("regSequences"), texts_.text(226, "Picture scrolls")));
    registry->addAction(
        disabledAction(QStringLiteral("regHi700Fields"), texts_.text(227, "HI-700 fields")));
    popup_->addSeparator();
    popup_->addAction(makeAction(QStringLiteral("copyPlu"), texts_.text(183, "Copy PLU properties"),
                                 &TTreeForm::CopyPluProperties));
    popup_->addAction(makeAction(QStringLiteral("pastePlu"),
                                 texts_.text(184, "Paste PLU properties"),
                                 &TTreeForm::PastePluProperties));
    popup_->addSeparator();
    popup_->addAction(makeAction(QStringLiteral("printReport"), texts_.text(185, "Print Report"),
                                 &TTreeForm::PrintReport));
    // Copy and paste start disabled; onSelectionChanged enables them once a PLU is selected.
    action(QStringLiteral("copyPlu"))->setEnabled(false);
    action(QStringLiteral("pastePlu"))->setEnabled(false);
    connect(popup_, &QMenu::aboutToShow, this, &TTreeForm::preparePopup);
}

void TTreeForm::buildLayout() {
    // Left: filter bar, title, tree.
    filterBar_ = new QWidget(this);
    auto* filterLayout = new QHBoxLayout(filterBar_);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterAll_ = new QRadioButton(texts_.wide(204, "All"), filterBar_);
    filterConfirmed_ = new QRadioButton(texts_.wide(205, "Confirmed"), filterBar_);
    filterNotConfirmed_ = new QRadioButton(texts_.wide(206, "Not confirmed"), filterBar_);
    filterAll_->setChecked(true);
    for (QRadioButton* button : {filterAll_, filterConfirmed_, filterNotConfirmed_}) {
        filterLayout->addWidget(button);
        // toggled fires for both the button going off and the one going on. Returning on the off
        // one gives one filter change and one UpdateTree per switch.
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (!checked)
                return;
            tree_->setFilter(filterConfirmed_->isChecked() ? catalogue::ApprovalFilter::Confirmed
                             : filterNotConfirmed_->isChecked()
                                 ? catalogue::ApprovalFilter::NotConfirmed
                                 : catalogue::ApprovalFilter::All);
            UpdateTree();
        });
    }
    tree_ = new CatalogueTree(dm_, this);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(tree_->viewport()->mapToGlobal(at)); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, &TTreeForm::onSelectionChanged);
    // Lets eventFilter take Return and Enter from the tree before the tree handles them.
    tree_->installEventFilter(this);
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(filterBar_);
    leftLayout->addWidget(new QLabel(texts_.text(7, "Structure of the shop system"), left));
    leftLayout->addWidget(tree_);

    // Right: properties and the search box.
    properties_ = new PropertyList(dm_, this);
    auto* search = new QGroupBox(texts_.text(3, "Find a PLU"), this);
    searchField_ = new QLineEdit(search);
    searchField_->setObjectName(QStringLiteral("searchField"));
    byNumber_ = new QRadioButton(texts_.wide(4, "PLU Number"), search);
    byName_ = new QRadioButton(texts_.wide(5, "PLU Name"), search);
    byNumber_->setChecked(true);
    auto* searchButton =
        new QPushButton(themedIcon(QStringLiteral("edit-find")), texts_.text(6, "Search"), search);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    connect(searchButton, &QPushButton::clicked, this, &TTreeForm::Search);
    // The search runs both from the button and from Return in the field.
    connect(searchField_, &QLineEdit::returnPressed, this, &TTreeForm::Search);
    auto* searchLayout = new QGridLayout(search);
    searchLayout->addWidget(searchField_, 0, 0, 1, 2);
    searchLayout->addWidget(byNumber_, 1, 0);
    searchLayout->addWidget(byName_, 1, 1);
    searchLayout->addWidget(searchButton, 2, 1);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(texts_.text(8, "PLU properties"), right));
    rightLayout->addWidget(properties_);
    rightLayout->addWidget(search);

    // Tree and properties share the top width equally; the notification panel gets one quarter of
    // the height against three for the top.
    auto* top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(left);
    top->addWidget(right);
    top->setStretchFactor(0, 1);
    top->setStretchFactor(1, 1);
    auto* vertical = new QSplitter(Qt::Vertical, this);
    vertical->addWidget(top);
    vertical->addWidget(panel_);
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 1);
    setCentralWidget(vertical);

    // The text is replaced by the panel's currentRecord signal, for example "PLU: 42". The
    // connection label beside it takes the remaining width.
    currentRecord_ = new QLabel(QStringLiteral("PLU: "), this);
    currentRecord_->setMinimumWidth(160);
    statusBar()->addWidget(currentRecord_);
    connectionState_ = new QLabel(this);
    statusBar()->addWidget(connectionState_, 1);
}

// Called once, on the first show. Both the menu and its menu-bar entry are switched, so the
// Settings menu cannot be opened at all without administrator rights.
void TTreeForm::applyRights() {
    const bool administrator = dm_.currentUser().administrator;
    settingsMenu_->setEnabled(administrator);
    settingsMenu_->menuAction()->setEnabled(administrator);
    // For an administrator bindPlu is left as it is; onSelectionChanged enables it only on a
    // group.
    if (!administrator)
        action(QStringLiteral("bindPlu"))->setEnabled(false);
    // Adding and deleting are blocked only when GroupToDVC is set and the user is not an
    // administrator. The popup's New and Delete submenus follow the same rule.
    const bool restricted = dm_.settings().Communication.GroupToDVC && !administrator;
    action(QStringLiteral("add"))->setEnabled(!restricted);
    action(QStringLiteral("delete"))->setEnabled(!restricted);
    popupNew_->setEnabled(!restricted);
    popupNew_->menuAction()->setEnabled(!restricted);
    popupDelete_->setEnabled(!restricted);
    popupDelete_->menuAction()->setEnabled(!restricted);
}

// When ConfirmNewPlu is off the bar is hidden and the filter forced back to All. The blocker keeps
// the toggled handler from rebuilding the tree here, because showEvent calls UpdateTree right
// after.
void TTreeForm::applyFilterBar() {
    const bool shown = dm_.settings().Communication.ConfirmNewPlu;
    filterBar_->setVisible(shown);
    if (!shown) {
        const QSignalBlocker blocker(filterAll_);
        filterAll_->setChecked(true);
        tree_->setFilter(catalogue::ApprovalFilter::All);
    }
}

// Both Exit actions are in the list, so while the panel disables the job commands the window
// cannot be closed through them. Add, properties and delete are not affected.
void TTreeForm::setJobCommandsEnabled(bool enabled) {
    for (const char* name : {"upload", "uploadAll", "getReport", "exit", "exitMenu"})
        action(QString::fromLatin1(name))->setEnabled(enabled);
}

void TTreeForm::preparePopup() {
    // The current item can change without selection_ following it, for example while signals are
    // blocked, so it is brought up to date before the enabling is worked out.
    followCurrentNode();
    const TreeLevel level = selection_.level;
    const bool none = level == TreeLevel::None;
    const bool department = level == TreeLevel::Department;
    const bool group = level == TreeLevel::Group;
    const bool plu = level == TreeLevel::Plu;
    QAction* print = action(QStringLiteral("printReport"));
    // Print Report exists only for a section or a group; for any other level it is hidden, not
    // just greyed out.
    print->setVisible(department || group);
    print->setEnabled(department || group);
    // With nothing selected only New Section is offered. A section allows a new section or group,
    // a group a new group or PLU, and a PLU a new PLU.
    action(QStringLiteral("newSection"))->setEnabled(department || none);
    action(QStringLiteral("newGroup"))->setEnabled(department || group);
    action(QStringLiteral("newPlu"))->setEnabled(group || plu);
    action(QStringLiteral("propSection"))->setEnabled(department);
    action(QStringLiteral("delSection"))->setEnabled(department);
    action(QStringLiteral("propGroup"))->setEnabled(group);
    action(QStringLiteral("delGroup"))->setEnabled(group);
    action(QStringLiteral("propPlu"))->setEnabled(plu);
    action(QStringLiteral("delPlu"))->setEnabled(plu);
}

void TTreeForm::onSelectionChanged() {
    // Starts from an empty selection, so at most one of department, group and plu holds a key
    // afterwards.
    QTreeWidgetItem* item = tree_->currentItem();
    properties_->clear();
    selection_ = {};
    selection_.level = CatalogueTree::levelOf(item);
    const qint64 key = CatalogueTree::keyOf(item);
    switch (selection_.level) {
    case TreeLevel::Department:
        selection_.department = int(key);
        // Selecting a section forgets the last PLU, while selecting a group keeps it.
        lastSelectedPlu_.reset();
        break;
    case TreeLevel::Group:
        selection_.group = int(key);
        properties_->showGroup(selection_.group);
        break;
    case TreeLevel::Plu:
        // A PLU key keeps its full 64-bit width, while section and group keys are narrowed to int.
        selection_.plu = key;
        lastSelectedPlu_ = key;
        properties_->showPlu(key);
        break;
    case TreeLevel::None:
        break;
    }
    // Binding is offered only on a group and only to an administrator. Paste also needs
    // pasteAllowed_, which is not set anywhere in this file.
    action(QStringLiteral("bindPlu"))
        ->setEnabled(selection_.level == TreeLevel::Group && dm_.currentUser().administrator);
    action(QStringLiteral("copyPlu"))->setEnabled(selection_.level == TreeLevel::Plu);
    action(QStringLiteral("pastePlu"))
        ->setEnabled(selection_.level == TreeLevel::Plu && pasteAllowed_);
}

void TTreeForm::followCurrentNode() {
    const QTreeWidgetItem* item = tree_->currentItem();
    const TreeLevel level = CatalogueTree::levelOf(item);
    const qint64 key = CatalogueTree::keyOf(item);
    // Compares the tree's key with the one stored for the same level (0 for None).
    // onSelectionChanged runs only on a mismatch, so an up-to-date selection keeps its property
    // view.
    const qint64 stored = level == TreeLevel::Department ? selection_.department
                          : level == TreeLevel::Group    ? selection_.group
                          : level == TreeLevel::Plu      ? selection_.plu
                                                         : 0;
    if (level != selection_.level || key != stored)
        onSelectionChanged();
}

void TTreeForm::selectItem(QTreeWidgetItem* item) {
    {
        // The selection is taken once, below, not also by the tree's signal.
        const QSignalBlocker blocker(tree_);
        tree_->setCurrentItem(item);
    }
    // A null item is not scrolled to, but onSelectionChanged still runs and resets the selection.
    if (item)
        tree_->scrollToItem(item);
    onSelectionChanged();
}

void TTreeForm::clearSelection() {
    // Unlike selectItem, onSelectionChanged is not called, so the enabled state of bindPlu,
    // copyPlu and pastePlu stays as it was.
    const QSignalBlocker blocker(tree_);
    tree_->setCurrentItem(nullptr);
    tree_->clearSelection();
    selection_ = {};
    properties_->clear();
}

void TTreeForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Everything below runs only on the first show; later shows, such as after a restore, skip it.
    if (firstShown_)
        return;
    firstShown_ = true;
    applyRights();
    applyFilterBar();
    UpdateTree();
    tree_->setFocus();
    if (options_.createEngine) {
        // The engine options are moved out of options_, which is safe only because this branch
        // runs once.
        EngineHostOptions engineOptions = std::move(options_.engine);
        // Unless the caller gave its own, the selected device is taken from selectedDevice_ at the
        // moment the engine asks.
        if (!engineOptions.selectedDevice) {
            engineOptions.selectedDevice = [this] { return selectedDevice_.number(); };
            engineOptions.selectedDeviceType = [this] { return selectedDevice_.type(); };
        }
        // The rebuild is queued to this window instead of called directly, so UpdateTree runs
        // later in the GUI event loop, after the engine's call has returned.
        engineOptions.rebuildTree = [this] {
            QMetaObject::invokeMethod(
                this, [this] { UpdateTree(); }, Qt::QueuedConnection);
        };
        engine_ = std::make_unique<EngineHost>(dm_, *sink_, std::move(engineOptions));
    }
}

bool TTreeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return or Enter in the tree opens the properties of the selection and is consumed, so
        // the tree never sees these keys.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PropertiesCommand();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TTreeForm::FocusSearch() {
    searchField_->setFocus(Qt::ShortcutFocusReason);
    // The old text is selected so that typing replaces it.
    searchField_->selectAll();
}

// The monitor window is closed first. Resetting an empty engine_ does nothing, so a second call is
// harmless.
void TTreeForm::EndEngine() {
    if (monitor_)
        monitor_->close();
    engine_.reset(); // terminate request; waits for the job in progress
}

void TTreeForm::closeEvent(QCloseEvent* event) {
    // The engine is ended, waiting for any running job, before the close goes on.
    EndEngine();
    tree_->collapseAll();
    QMainWindow::closeEvent(event);
}

} // namespace zendra::ui
