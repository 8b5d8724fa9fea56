// Keyboard access: mnemonics picked per scope without clashes, the Tab order
// taken from the layouts, keys that click buttons, and icons that never come
// out empty when the desktop's theme lacks them.
#include "ui/widgets/keyboard_access.h"
#include "ui/widgets/themed_icons.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zendra::ui;

// gtest prints a failing QString through this overload, quoted and converted to UTF-8, instead of
// as an opaque object.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace zendra::test {
namespace {

// Builds a set of letters from a literal, one QChar per UTF-16 code unit; an empty literal gives
// an empty set.
QSet<QChar> letters(const char16_t* taken) {
    QSet<QChar> set;
    for (const QChar c : QString::fromUtf16(taken))
        set.insert(c);
    return set;
}

// Each case gives a text, the letters already taken in its scope, the text expected back, and the
// taken set afterwards. withMnemonic returns the marked text and also adds the chosen letter to
// `taken` in place. For example, "Save" with "s" taken skips S, marks a, and leaves "sa" taken.
// Letters are stored folded to lower case, which is why "С" in the text matches "с" in the set.
TEST(Mnemonics, TextGetsItsOwnOrTheFirstFreeLetter) {
    const struct {
        const char16_t* text;
        const char16_t* taken;
        const char16_t* expected;
        const char16_t* takenAfter;
    } cases[] = {
        {u"Save", u"", u"&Save", u"s"},
        {u"Sa&ve", u"", u"Sa&ve", u"v"},
        {u"Sa&ve", u"v", u"&Save", u"vs"},
        {u"Save", u"s", u"S&ave", u"sa"}, // letters compare without case
        {u"Сохранить", u"с", u"С&охранить", u"со"},
        {u"შენახვა", u"შ", u"შ&ენახვა", u"შე"},
        {u"2 шт", u"", u"&2 шт", u"2"},
        {u"A & B", u"", u"&A && B", u"a"}, // a lone & shows as itself
        {u"&&x", u"", u"&&&x", u"x"},      // a shown & before the letter
        {u"...", u"", u"...", u""},        // nothing to mark
        {u"ab", u"ab", u"ab", u"ab"},      // no free letter: no mnemonic
        {u"&Ab", u"ab", u"Ab", u"ab"},     // a taken own mark is dropped
        {u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        QSet<QChar> taken = letters(c.taken);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(withMnemonic(text, taken), QString::fromUtf16(c.expected)) << text.toStdString();
        // Checking `taken` after the call verifies that only the chosen letter was added, and
        // nothing when no mark was placed.
        EXPECT_EQ(taken, letters(c.takenAfter)) << text.toStdString();
    }
}

// mnemonicOf returns the marked letter folded to lower case. It returns a null QChar when "&&" (a
// shown ampersand) or a lone "&" before a space marks nothing. withoutMnemonic drops the mark and
// turns "&&" back into a single "&".
TEST(Mnemonics, MarkAndPlainTextAreRead) {
    EXPECT_EQ(mnemonicOf(QStringLiteral("Sa&ve")), QChar(u'v'));
    EXPECT_EQ(mnemonicOf(QStringLiteral("&Save")), QChar(u's')) << "case-folded";
    EXPECT_EQ(mnemonicOf(QStringLiteral("Fish && Chips")), QChar());
    EXPECT_EQ(mnemonicOf(QStringLiteral("A & B")), QChar());
    EXPECT_EQ(withoutMnemonic(QStringLiteral("Fish && &Chips")), QStringLiteral("Fish & Chips"));
    EXPECT_EQ(withoutMnemonic(QStringLiteral("A & B")), QStringLiteral("A & B"));
}

// A window of the usual kinds: a menu bar, buttons that clash, a label with its
// field, a group box, and two tab pages each with their own buttons.
class SampleWindow : public QDialog {
public:
    // The texts are chosen to clash. "&Save" and "&Search" both claim s, the menu title "Save" has
    // no mark yet, and "&Print" and "&Preview" in the menu both claim p. Both tab pages hold a
    // button "Save all".
    SampleWindow() {
        auto* menu = new QMenuBar(this);
        file = menu->addMenu(QStringLiteral("Save"));
        file->addAction(QStringLiteral("&Print"));
        file->addAction(QStringLiteral("&Preview"));
        file->addAction(QStringLiteral("Page"));
        save = new QPushButton(QStringLiteral("&Save"), this);
        search = new QPushButton(QStringLiteral("&Search"), this);
        label = new QLabel(QStringLiteral("Name"), this);
        field = new QLineEdit(this);
        label->setBuddy(field);
        group = new QGroupBox(QStringLiteral("Options"), this);
        auto* groupLayout = new QVBoxLayout(group);
        check = new QCheckBox(QStringLiteral("Once"), group);
        groupLayout->addWidget(check);
        tabs = new QTabWidget(this);
        for (const char* title : {"Alpha", "Beta"}) {
            // Each page is created without a parent; addTab then reparents it into the tab widget.
            auto* page = new QWidget;
            auto* pageLayout = new QVBoxLayout(page);
            auto* button = new QPushButton(QStringLiteral("Save all"), page);
            pageLayout->addWidget(button);
            pageButtons.append(button);
            tabs->addTab(page, QString::fromLatin1(title));
        }
        auto* layout = new QVBoxLayout(this);
        layout->setMenuBar(menu);
        layout->addWidget(label);
        layout->addWidget(field);
        layout->addWidget(group);
        layout->addWidget(tabs);
        layout->addWidget(save);
        layout->addWidget(search);
    }
    // Returns the texts of the window's own scope in a fixed order that the tests index into:
    // position 5 is the check box.
    QStringList windowTexts() const {
        QStringList texts{file->title(),  save->text(),  search->text(),   label->text(),
                          group->title(), check->text(), tabs->tabText(0), tabs->tabText(1)};
        return texts;
    }

    QMenu* file;
    QPushButton* save;
    QPushButton* search;
    QLabel* label;
    QLineEdit* field;
    QGroupBox* group;
    QCheckBox* check;
    QTabWidget* tabs;
    QList<QPushButton*> pageButtons;
};

// After assignMnemonics, every text in the window's scope must carry a letter and no two may share
// one. The expected strings show the menu bar is served first, so its "Save" takes s. "&Save"
// keeps its own s, and "&Search" then moves on to its next free letter, e.
TEST(Mnemonics, WindowScopesHaveNoClashes) {
    SampleWindow window;
    assignMnemonics(&window);

    QSet<QChar> outer;
    for (const QString& text : window.windowTexts()) {
        const QChar letter = mnemonicOf(text);
        ASSERT_FALSE(letter.isNull()) << text.toStdString();
        EXPECT_FALSE(outer.contains(letter)) << text.toStdString() << ": clash in the window";
        outer.insert(letter);
    }
    EXPECT_EQ(window.save->text(), QStringLiteral("&Save")) << "a unique own mark is kept";
    EXPECT_EQ(window.search->text(), QStringLiteral("S&earch")) << "a clashing own mark moves";
    EXPECT_EQ(window.file->title(), QStringLiteral("S&ave")) << "the menu bar picks first";

    // Each tab page is a scope of its own beside the window: both pages may use
    // one letter, but none that the window itself shows.
    const QChar first = mnemonicOf(window.pageButtons.at(0)->text());
    // Both pages show the same letter because each page is its own scope. That letter must still
    // be absent from `outer`, the letters the window itself uses.
    EXPECT_EQ(mnemonicOf(window.pageButtons.at(1)->text()), first);
    EXPECT_FALSE(outer.contains(first));

    // A menu is a scope of its own: "&Preview" clashes with "&Print".
    QStringList items;
    // "&Print" keeps p, the clashing "&Preview" moves to r, and the unmarked "Page" takes a
    // because p is already gone.
    for (const QAction* action : window.file->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("&Print"), QStringLiteral("P&review"),
                                  QStringLiteral("P&age")}));
}

// assignMnemonics must be repeatable: a second run changes nothing. After one text is replaced,
// only that text is given a new letter while the other seven keep theirs.
TEST(Mnemonics, RunningAgainKeepsTheLettersAndServesChangedTexts) {
    SampleWindow window;
    assignMnemonics(&window);
    const QStringList before = window.windowTexts();
    assignMnemonics(&window);
    EXPECT_EQ(window.windowTexts(), before);

    window.check->setText(QStringLiteral("Twice"));
    assignMnemonics(&window);
    EXPECT_FALSE(mnemonicOf(window.check->text()).isNull()) << window.check->text().toStdString();
    QStringList after = window.windowTexts();
    // Index 5 is the check box in windowTexts(); it is dropped from both lists so the remaining
    // seven can be compared.
    after.removeAt(5);
    QStringList unchanged = before;
    unchanged.removeAt(5);
    EXPECT_EQ(after, unchanged) << "only the changed text was given a letter";
}

// prepareKeyboardAccess defers the work. The texts stay exactly as written until the window is
// shown, and then the "&Search"/"&Save" clash is resolved just as a direct assignMnemonics call
// resolves it.
TEST(Mnemonics, ShowingThePreparedWindowAssignsThem) {
    SampleWindow window;
    prepareKeyboardAccess(&window);
    EXPECT_EQ(window.search->text(), QStringLiteral("&Search")) << "not before it shows";
    window.show();
    EXPECT_EQ(window.search->text(), QStringLiteral("S&earch"));
}

// The Tab stops of a window in chain order, starting at `first`.
QList<QWidget*> tabChain(QWidget* first, int count) {
    QList<QWidget*> chain{first};
    QWidget* at = first;
    while (chain.size() < count) {
        at = at->nextInFocusChain();
        if (at == first)
            break;
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(first->window()))
            chain.append(at);
    }
    return chain;
}

TEST(TabOrder, FollowsTheLayoutNotTheOrderOfCreation) {
    // Created bottom-up, laid out top-down: a form above a grid of two columns
    // (the right one made first).
    QDialog window;
    QLineEdit* cells[2][2];
    // Widgets are created right column first, bottom row first, then price before name. Their
    // creation order is therefore the reverse of the layout's reading order, and only a
    // layout-driven reordering can produce the expected chain.
    for (int column = 1; column >= 0; --column) {
        for (int row = 1; row >= 0; --row)
            cells[row][column] = new QLineEdit(&window);
    }
    auto* price = new QLineEdit(&window);
    auto* name = new QLineEdit(&window);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Price"), price);
    auto* grid = new QGridLayout;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            grid->addWidget(cells[row][column], row, column);
    }
    auto* layout = new QVBoxLayout(&window);
    layout->addLayout(form);
    layout->addLayout(grid);

    // orderTabsByLayout rebuilds the chain from the layouts: the form rows top to bottom, then the
    // grid row by row. Six stops from `name` cover every field.
    orderTabsByLayout(&window);
    EXPECT_EQ(tabChain(name, 6),
              (QList<QWidget*>{name, price, cells[0][0], cells[0][1], cells[1][0], cells[1][1]}))
        << "a grid goes row by row";

    // After setColumnTabOrder, the next orderTabsByLayout walks the grid down each column: [0][0],
    // [1][0], then the right column.
    setColumnTabOrder(grid);
    orderTabsByLayout(&window);
    EXPECT_EQ(tabChain(name, 6),
              (QList<QWidget*>{name, price, cells[0][0], cells[1][0], cells[0][1], cells[1][1]}))
        << "a grid of columns goes column by column";
}

// addShortcut binds Insert to a click of the button. Pressing Insert while the line edit has focus
// clicks once. Once the button is disabled or hidden the key does nothing, and the binding adds no
// "&" to the button's text.
TEST(Shortcuts, KeyClicksTheButtonOnlyWhileItIsShownAndEnabled) {
    QDialog window;
    auto* add = new QPushButton(QStringLiteral("Add"), &window);
    auto* field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(add);
    addShortcut(add, Qt::Key_Insert);
    int clicks = 0;
    QObject::connect(add, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    // The window is made active and the field given focus so that the simulated key event is
    // delivered inside this window.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    const auto pressInsert = [&] { QTest::keyClick(field, Qt::Key_Insert); };
    pressInsert();
    EXPECT_EQ(clicks, 1);
    add->setEnabled(false);
    pressInsert();
    EXPECT_EQ(clicks, 1) << "disabled";
    add->setEnabled(true);
    add->hide();
    pressInsert();
    EXPECT_EQ(clicks, 1) << "hidden";
    EXPECT_FALSE(add->text().contains(u'&')) << "the key leaves the mnemonic's shortcut alone";
}

// The theme is empty here, so every icon name the interface uses needs a bundled drawing.
// hasBundledIcon must confirm one exists. themedIcon must render it at 24x24 with more than 24
// pixels of nonzero alpha, so a blank or nearly blank pixmap fails.
TEST(ThemedIcons, EveryNameUsedHasADrawingOfItsOwn) {
    // The theme is empty on the test machine: what shows is the drawing.
    const char* names[] = {
        "application-exit", "document-new",  "document-print", "document-properties",
        "document-save",    "document-send", "edit-delete",    "edit-find",
        "folder",           "folder-open",   "go-bottom",      "go-down",
        "go-next",          "go-previous",   "input-keyboard", "insert-text",
        "text-x-generic",   "view-refresh",  "window-close",   "x-office-document"};
    for (const char* name : names) {
        const QString icon = QString::fromLatin1(name);
        EXPECT_TRUE(hasBundledIcon(icon)) << name;
        const QPixmap pixmap = themedIcon(icon).pixmap(24, 24);
        ASSERT_FALSE(pixmap.isNull()) << name;
        const QImage image = pixmap.toImage();
        int drawn = 0;
        // Counts pixels with any opacity. A fully transparent pixmap of the right size is not
        // null, yet it would count zero here.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        }
        EXPECT_GT(drawn, 24) << name << ": the drawing was rendered";
    }
    EXPECT_FALSE(hasBundledIcon(QStringLiteral("no-such-icon")));
}

} // namespace
} // namespace zendra::test
