// The keyboard layout window; see keyboard_layout_form.h.
#include "ui/settings/keyboard_layout_form.h"

#include "catalogue/schema.h"
#include "catalogue/tdm1.h"
#include "ui/settings/keyboard_arrangement.h"
#include "ui/settings/keyboard_panel.h"
#include "ui/settings/settings_dialog_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zendra::ui {

// Builds the widgets only. prepare fills the scale list and loads the first layout; open runs both
// in order.
TFKeyType::TFKeyType(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("keytype")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Scale keyboard layout"));

    devices_ = new QComboBox(this);
    devices_->setObjectName(QStringLiteral("devices"));
    auto* deviceLabel = new QLabel(texts_.text(5, "Scale"), this);
    deviceLabel->setBuddy(devices_);
    operatorKey_ = new QCheckBox(texts_.wide(6, "Upload operator key"), this);
    operatorKey_->setObjectName(QStringLiteral("operatorKey"));
    // Hidden until ChooseDevice loads a keyboard type that has an operator key.
    operatorKey_->hide();
    // clicked fires only on user action, not on setChecked, so ChooseDevice can set the box
    // without writing to the table.
    connect(operatorKey_, &QCheckBox::clicked, this, &TFKeyType::OperatorKeyPressed);

    keyboard_ = new KeyboardPanel(dm.texts(), this);
    connect(keyboard_, &KeyboardPanel::keyClicked, this, &TFKeyType::KeyClicked);
    auto* keyboardArea = new QScrollArea(this);
    keyboardArea->setWidget(keyboard_);
    // The panel keeps its own size, taken from its extent, and the area scrolls when the panel is
    // larger.
    keyboardArea->setWidgetResizable(false);
    keyboardArea->setFrameShape(QFrame::NoFrame);
    keyboardArea_ = keyboardArea;

    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("kind"));
    // A switch between PLU and functions refills the grid with the matching list.
    connect(kind_, &QComboBox::currentIndexChanged, this, &TFKeyType::FillChoices);
    choices_ = new QTableWidget(0, 2, this);
    choices_->setObjectName(QStringLiteral("choices"));
    choices_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    choices_->setSelectionBehavior(QAbstractItemView::SelectRows);
    choices_->setSelectionMode(QAbstractItemView::SingleSelection);
    choices_->horizontalHeader()->setStretchLastSection(true);
    choices_->verticalHeader()->setVisible(false);
    choices_->setMinimumWidth(260);
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("searchField"));
    acceptDigitsOnly(searchField_);
    connect(searchField_, &QLineEdit::returnPressed, this, &TFKeyType::Search);
    auto* search = new QPushButton(texts_.text(4, "Search"), this);
    search->setObjectName(QStringLiteral("search"));
    search->setAutoDefault(false);
    connect(search, &QPushButton::clicked, this, &TFKeyType::Search);
    // The Find key sequence moves focus to the search field and selects its text, ready for a new
    // number.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        searchField_->setFocus(Qt::ShortcutFocusReason);
        searchField_->selectAll();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(deviceLabel);
    top->addWidget(devices_, 1);
    top->addWidget(operatorKey_);
    top->addStretch();
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchField_);
    searchRow->addWidget(search);
    auto* right = new QVBoxLayout;
    right->addWidget(kind_);
    right->addWidget(choices_, 1);
    right->addLayout(searchRow);
    auto* middle = new QHBoxLayout;
    middle->addWidget(keyboardArea, 1);
    middle->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);

    // Connected to activated, which reacts only to user choices. prepare's setCurrentIndex(0)
    // therefore does not load a scale, and prepare calls ChooseDevice itself.
    connect(devices_, &QComboBox::activated, this, &TFKeyType::ChooseDevice);
}

// The window lives on the stack, and prepare must succeed before exec. Otherwise the result is
// Rejected and the window is never shown.
int TFKeyType::open(catalogue::TDM1& dm, QWidget* parent) {
    TFKeyType window(dm, parent);
    if (!window.prepare())
        return QDialog::Rejected;
    return window.exec();
}

bool TFKeyType::prepare() {
    // An empty result (no value) means no scales, and the window is not opened.
    const auto scales = dm_.operations().lookups.ScaleNames();
    if (!scales) {
        langMessageBox(this, texts_.text(22, "No scales in system"), texts_.text(23, "Warning"),
                       QMessageBox::Warning);
        return false;
    }
    devices_->clear();
    deviceNumbers_.clear();
    // deviceNumbers_ runs parallel to the list entries, so a list index picks the scale number for
    // ChooseDevice.
    for (const auto& [name, number] : *scales) {
        devices_->addItem(name);
        deviceNumbers_.append(number);
    }
    devices_->setCurrentIndex(0);
    // Cleared first because ChooseDevice leaves layout_ alone when no row is found. The check
    // after it then reflects the first scale only.
    layout_.reset();
    ChooseDevice(0);
    if (!layout_) {
        langMessageBox(this,
                       texts_.text(24, "Keyboard layoud not defined!") + QLatin1Char('\r') +
                           texts_.text(25, "Reinstall the scale"),
                       texts_.text(26, "Warning"), QMessageBox::Warning);
        return false;
    }
    kind_->setCurrentIndex(0);
    return true;
}

void TFKeyType::ChooseDevice(int index) {
    // Guards against an index from an empty or cleared list.
    if (index < 0 || index >= deviceNumbers_.size())
        return;
    operatorKey_->hide();
    // Cleared for every scale, so a type without an operator key never shows a previous scale's
    // state.
    operatorKey_->setChecked(false);
    auto row = dm_.operations().keyboardLayouts.ReadLayout(deviceNumbers_.at(index));
    if (!row)
        return; // without a layout row the window keeps what it shows
    layout_ = std::move(row);
    const int type = layout_->type;
    // The panel gets the stored key values and the GroupToDVC setting, which changes how PLU
    // numbers are shown.
    keyboard_->build(type, layout_->keys, dm_.settings().Communication.GroupToDVC);
    // The whole keyboard in view where the screen allows; scroll bars beyond.
    const QSize wanted = keyboard_->sizeHint() + QSize(4, 4);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Room is the free screen minus space kept for the grid and window frame. Example: a 700 x 600
    // keyboard on a 1366 x 728 free area gives room 986 x 588, so the minimum is 700 x 588 with
    // vertical scrolling.
    const QSize room = screen ? screen->availableGeometry().size() - QSize(380, 140) : wanted;
    keyboardArea_->setMinimumSize(wanted.boundedTo(room));

    {
        // Blocked so that clearing and refilling the list does not run FillChoices several times.
        // FillChoices runs once below.
        const QSignalBlocker blocker(kind_);
        const int previous = kind_->currentIndex();
        kind_->clear();
        kind_->addItem(QStringLiteral("PLU"));
        if (keyboardOffersFunctions(type))
            kind_->addItem(texts_.wide(39, "Функции"));
        // The functions choice is kept when the new type offers it; otherwise PLU is chosen.
        kind_->setCurrentIndex(previous > 0 && previous < kind_->count() ? previous : 0);
    }
    if (keyboardHasOperatorKey(type)) {
        operatorKey_->setChecked(layout_->operatorKey);
        operatorKey_->show();
    }
    FillChoices();
    adjustSize();
    // Placement is skipped while prepare runs before exec, since the window is not yet visible.
    if (isVisible())
        placeWindow();
}

// Centres the window horizontally and puts it a third of the way down the leftover height.
// Example: a 1000 x 700 frame in 1920 x 1040 goes to x 460, y 113.
void TFKeyType::placeWindow() {
    adjustSize();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    move(free.left() + (free.width() - size.width()) / 2,
         free.top() + std::max(0, free.height() - size.height()) / 3);
}

bool TFKeyType::functionsChosen() const {
    // Index 1 exists only for types where keyboardOffersFunctions is true.
    return kind_->currentIndex() == 1;
}

// Loads either the function list or the PLUs of the current scale's device. Each number is kept
// under Qt::UserRole, where KeyClicked and Search read it.
void TFKeyType::FillChoices() {
    if (!layout_)
        return;
    const bool functions = functionsChosen();
    const auto list = functions ? dm_.operations().keyboardLayouts.FunctionChoices()
                                : dm_.operations().keyboardLayouts.PluChoices(layout_->device);
    choices_->setHorizontalHeaderLabels(
        functions ? QStringList{texts_.text(37, "Function num"), texts_.text(38, "Function name")}
                  : QStringList{texts_.text(7, "PLU num"), texts_.text(8, "PLU name")});
    // The grid is emptied before the list is checked, so a failed read leaves it empty rather than
    // showing the previous list.
    choices_->setRowCount(0);
    if (!list)
        return;
    choices_->setRowCount(int(list->size()));
    for (int row = 0; row < list->size(); ++row) {
        const catalogue::KeyChoice& choice = list->at(row);
        auto* number = new QTableWidgetItem(QString::number(choice.number));
        number->setData(Qt::UserRole, choice.number);
        choices_->setItem(row, 0, number);
        choices_->setItem(row, 1, new QTableWidgetItem(choice.name));
    }
    // The number column as wide as its heading ("Номер функции") and numbers.
    choices_->resizeColumnToContents(0);
    // The first line is selected, so a click on a free key has something to assign.
    if (choices_->rowCount() > 0)
        choices_->setCurrentCell(0, 0);
}

// Every change goes to the table first. The panel is updated only when AssignKey succeeds, so it
// never shows an unstored value.
void TFKeyType::KeyClicked(int key) {
    if (!layout_)
        return;
    const catalogue::KeyboardLayouts& layouts = dm_.operations().keyboardLayouts;
    // An assigned key is freed by writing value 0 as a PLU.
    if (keyboard_->value(key) != 0) {
        if (layouts.AssignKey(layout_->device, key, 0, false))
            keyboard_->setValue(key, 0);
        return;
    }
    const int row = choices_->currentRow();
    if (row < 0 || !choices_->item(row, 0))
        return;
    const int chosen = int(choices_->item(row, 0)->data(Qt::UserRole).toLongLong());
    const bool function = functionsChosen();
    if (layouts.AssignKey(layout_->device, key, chosen, function))
        keyboard_->setValue(key, function ? chosen + catalogue::kFunctionKeyBase : chosen);
}

// The number is checked in two steps, empty and then not numeric, each with its own message. It is
// then matched against the numbers in the grid's current list, PLUs or functions.
void TFKeyType::Search() {
    const QString wanted = searchField_->text().trimmed();
    if (wanted.isEmpty()) {
        langMessageBox(this, texts_.text(28, "No data to search for"), texts_.text(29, "Error"),
                       QMessageBox::Warning);
        return;
    }
    bool ok = false;
    const qint64 number = wanted.toLongLong(&ok);
    if (!ok) {
        langMessageBox(this, texts_.text(32, "Error in search process"), texts_.text(33, "Error"),
                       QMessageBox::Warning);
        return;
    }
    for (int row = 0; row < choices_->rowCount(); ++row) {
        // Column 0 has an item on every row, because FillChoices sets one for each row.
        if (choices_->item(row, 0)->data(Qt::UserRole).toLongLong() == number) {
            choices_->setCurrentCell(row, 0);
            choices_->scrollToItem(choices_->item(row, 0));
            return;
        }
    }
    langMessageBox(this, texts_.text(30, "PLU not found or error in the search process"),
                   texts_.text(31, "Error"), QMessageBox::Warning);
}

// The table is written first. On failure the box is set back under a signal blocker, so it matches
// what is stored.
void TFKeyType::OperatorKeyPressed(bool checked) {
    if (!layout_)
        return;
    if (!dm_.operations().keyboardLayouts.SetOperatorKey(layout_->device, checked)) {
        const QSignalBlocker blocker(operatorKey_);
        operatorKey_->setChecked(!checked);
        langMessageBox(this, texts_.text(34, "Error working with layouts table"),
                       texts_.text(35, "Error"), QMessageBox::Warning);
        return;
    }
    // Keeps the loaded row in step with the table.
    layout_->operatorKey = checked;
}

} // namespace zendra::ui
