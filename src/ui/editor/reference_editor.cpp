// The reference editor window; see options_form.h.
#include "ui/editor/reference_editor.h"

#include "catalogue/tdm1.h"
#include "catalogue/tree/plu_page_store.h"
#include "ui/editor/branches_page.h"
#include "ui/editor/group_and_section_pages.h"
#include "ui/editor/hi700_page.h"
#include "ui/editor/ingredients_page.h"
#include "ui/editor/label_formats_page.h"
#include "ui/editor/logotype_page.h"
#include "ui/editor/pictures_page.h"
#include "ui/editor/plu_page.h"
#include "ui/editor/plu_settings_page.h"
#include "ui/editor/scroll_messages_page.h"
#include "ui/editor/sequences_page.h"
#include "ui/editor/shop_page.h"
#include "ui/editor/special_messages_page.h"
#include "ui/editor/tare_page.h"
#include "ui/widgets/keyboard_access.h"
#include "ui/widgets/themed_icons.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zendra::ui {

TFOptions::TFOptions(catalogue::TDM1& dm, OptionsPage page, qint64 object, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    convertForm(this, dm.texts());
    switch (page) {
    case OptionsPage::Plu:
        page_ = new PluPage(dm, this);
        setWindowTitle(texts_.text(413, "PLU"));
        break;
    case OptionsPage::Groups:
        page_ = new GroupsPage(dm, this);
        setWindowTitle(texts_.text(410, "Main groups"));
        break;
    case OptionsPage::Sections:
        page_ = new SectionsPage(dm, this);
        setWindowTitle(texts_.text(416, "Departments"));
        break;
    case OptionsPage::LabelFormats:
        page_ = new LabelFormatsPage(dm, this);
        setWindowTitle(texts_.text(411, "Label format"));
        break;
    case OptionsPage::Logotype:
        page_ = new LogotypePage(dm, this);
        setWindowTitle(texts_.text(419, "Logotypes"));
        break;
    case OptionsPage::Pictures:
        page_ = new PicturesPage(dm, this);
        setWindowTitle(texts_.text(420, "Pictures"));
        break;
    case OptionsPage::Tare:
        page_ = new TarePage(dm, this);
        setWindowTitle(texts_.text(417, "Tare"));
        break;
    case OptionsPage::Hi700:
        page_ = new Hi700Page(dm, this);
        setWindowTitle(texts_.text(480, "HI-700"));
        break;
    case OptionsPage::Sequences:
        page_ = new SequencesPage(dm, this);
        setWindowTitle(texts_.text(478, "Sequences"));
        break;
    case OptionsPage::Branches:
        page_ = new BranchesPage(dm, this);
        setWindowTitle(texts_.text(93, "Branches"));
        break;
    case OptionsPage::Shop:
        page_ = new ShopPage(dm, this);
        setWindowTitle(texts_.text(412, "Shop info"));
        break;
    case OptionsPage::Ingredients:
        page_ = new IngredientsPage(dm, this);
        setWindowTitle(texts_.text(414, "Ingredients"));
        break;
    case OptionsPage::SpecMessages:
        page_ = new SpecialMessagesPage(dm, this);
        setWindowTitle(texts_.text(415, "Spec. messages"));
        break;
    case OptionsPage::ScrollMessages:
        page_ = new ScrollMessagesPage(dm, this);
        setWindowTitle(texts_.text(418, "Scrollmessages"));
        break;
    }

    // Record mode builds the Prev./Next, Add, Save and Delete buttons and the Edit menu, each
    // calling through page_ when clicked.
    buildFrame(page_, false);
    // The page is positioned only after the frame exists, so every command in the bar already
    // reaches it.
    page_->showObject(object);
    // Opened at the size the page asks for, but never beyond a 1366 x 768
    // screen with its panel (Qt would give at most two thirds of the screen).
    resize(sizeHint().boundedTo(QSize(1366, 740)));
}

// The page is first built and shown on object 0 by the constructor this one delegates to. Then
// only the Ingredients and SpecMessages pages are repositioned, either on the PLU's own text lines
// or on the record the PLU refers to, as two field flags for each page decide.
TFOptions::TFOptions(catalogue::TDM1& dm, OptionsPage page, ForPlu plu, QWidget* parent)
    : TFOptions(dm, page, 0, parent) {
    using catalogue::FieldFlag;
    const bool ingredients = page == OptionsPage::Ingredients;
    // Any other page stays as the delegated constructor left it, shown on object 0.
    if (!ingredients && page != OptionsPage::SpecMessages)
        return;
    const catalogue::Settings& settings = dm.settings();
    const bool inPlu =
        settings.fieldFlag(ingredients ? FieldFlag::IngredientsInPlu : FieldFlag::MessagesInPlu);
    const bool byRef =
        settings.fieldFlag(ingredients ? FieldFlag::IngredientsByRef : FieldFlag::SpecMessByRef);
    // inPlu on and byRef off edits the PLU's own lines. byRef on and inPlu off shows the record
    // number stored in the PLU. With both flags on or both off, neither branch runs and the page
    // stays on object 0.
    if (inPlu && !byRef) {
        // The cast matches the switch in the delegated constructor, which built an IngredientsPage
        // for Ingredients and a SpecialMessagesPage for SpecMessages.
        if (ingredients)
            static_cast<IngredientsPage*>(page_)->editPluTexts(plu.plu);
        else
            static_cast<SpecialMessagesPage*>(page_)->editPluTexts(plu.plu);
        // This is shown after editPluTexts, so the page looks for the PLU under the mode it has
        // just been switched to.
        page_->showObject(plu.plu);
    } else if (byRef && !inPlu) {
        // When the PLU record cannot be read, nothing is repositioned and object 0 stays shown.
        if (const auto record = catalogue::PluPageStore(dm.operations().context).Read(plu.plu)) {
            page_->showObject(ingredients ? record->ingredientNumber : record->messageNumber);
        }
    }
}

// Five pages go into tabs, and page_ follows the current tab. Save Settings therefore always
// writes the settings of the visible page.
TFOptions::TFOptions(catalogue::TDM1& dm, CommonScaleSettings, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("options")) {
    setWindowTitle(texts_.text(239, "Common scale settings"));
    tabs_ = new QTabWidget(this);
    const std::pair<OptionsPageWidget*, QString> pages[] = {
        {new ShopPage(dm, tabs_), texts_.text(412, "Shop info")},
        {new IngredientsPage(dm, tabs_), texts_.text(414, "Ingredients")},
        {new SpecialMessagesPage(dm, tabs_), texts_.text(415, "Spec. messages")},
        {new ScrollMessagesPage(dm, tabs_), texts_.text(418, "Scrollmessages")},
        {new PluSettingsPage(dm, tabs_), texts_.text(413, "PLU")},
    };
    for (const auto& [page, title] : pages) {
        // Settings mode is set before showObject, so each page first shows itself already limited
        // to its settings.
        page->setSettingsMode(true);
        page->showObject(0);
        tabs_->addTab(page, title);
    }
    // The signal is connected only after the tabs are added, so the first tab's page is assigned
    // here by hand.
    page_ = pages[0].first;
    connect(tabs_, &QTabWidget::currentChanged, this,
            [this](int index) { page_ = static_cast<OptionsPageWidget*>(tabs_->widget(index)); });
    buildFrame(tabs_, true);
    convertForm(this, dm.texts());
}

// The commands go in a bar below the content and the menus in a bar above it. Each lambda reads
// page_ at click time, so in settings mode the commands follow the tab that is current.
void TFOptions::buildFrame(QWidget* content, bool settingsMode) {
    auto* bar = new QHBoxLayout;
    // text-lookup addButton: options
    auto addButton = [&](const char* name, int number, const char* text, auto slot,
                         const char* icon) {
        // autoDefault is off so Enter in a page field does not press a bar button. The object name
        // is what button() searches by.
        auto* button =
            new QPushButton(themedIcon(QString::fromLatin1(icon)), texts_.text(number, text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        bar->addWidget(button);
        buttons_.append(button);
        return button;
    };
    auto* menu = new QMenuBar(this);
    // Settings mode gets only Save Settings, with the standard Save shortcut. Record mode gets the
    // five record buttons, with their shortcuts placed on the Edit menu actions.
    if (settingsMode) {
        addShortcut(addButton(
                        "saveSettings", 10, "Save Settings", [this] { page_->saveSettings(); },
                        "document-save"),
                    QKeySequence::Save);
    } else {
        addButton(
            "prev", 5, "Prev.", [this] { page_->previous(); }, "go-previous");
        addButton(
            "next", 6, "Next", [this] { page_->next(); }, "go-next");
        addButton(
            "add", 7, "Add", [this] { page_->add(); }, "document-new");
        addButton(
            "save", 8, "Save", [this] { page_->save(); }, "document-save");
        addButton(
            "delete", 9, "Delete", [this] { page_->remove(); }, "edit-delete");
        // Insert, Save and Delete are attached to these menu actions, not to the buttons, so the
        // keys work while the menu bar is hidden from view.
        QMenu* edit = menu->addMenu(texts_.text(12, "Edit"));
        edit->addAction(texts_.text(13, "Add"), this, [this] { page_->add(); })
            ->setShortcut(Qt::Key_Insert);
        edit->addAction(texts_.text(14, "Save"), this, [this] { page_->save(); })
            ->setShortcut(QKeySequence::Save);
        edit->addAction(texts_.text(15, "Delete"), this, [this] { page_->remove(); })
            ->setShortcut(QKeySequence::Delete);
    }
    // The stretch keeps Close apart at the right end of the bar.
    bar->addStretch();
    addButton(
        "close", 11, "Close", [this] { reject(); }, "window-close");
    // Exit and Close both call reject(), which goes through done() and so through the page's
    // mayClose check.
    menu->addAction(texts_.text(16, "Exit"), this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(content);
    layout->addLayout(bar);
}

// This is a linear search over the buttons made by buildFrame. It returns nullptr for names the
// mode did not build, such as "prev" in settings mode.
QPushButton* TFOptions::button(const QString& name) const {
    for (QPushButton* button : buttons_) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

TFOptions::~TFOptions() {
    // The refresh is still held only when the dialog was shown and never closed through done(),
    // for example when it is destroyed while still open.
    if (refreshHeld_)
        dm_.applyRefreshSettings();
}

void TFOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A refresh would rebuild the main window's tree under the open editor.
    dm_.suspendRefresh();
    refreshHeld_ = true;
}

void TFOptions::done(int result) {
    // When the page vetoes, the dialog stays open and the refresh stays held.
    if (!page_->mayClose())
        return;
    QDialog::done(result);
    dm_.applyRefreshSettings();
    // Cleared so the destructor does not apply the refresh settings a second time.
    refreshHeld_ = false;
}

} // namespace zendra::ui
