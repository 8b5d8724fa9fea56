// Mnemonics and Tab order of the windows; see keyboard_access.h.
#include "ui/widgets/keyboard_access.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <functional>
#include <vector>

namespace zendra::ui {

namespace {

// These are dynamic property names: one is set on grid layouts by setColumnTabOrder, the other on
// windows by prepareKeyboardAccess.
constexpr const char* kColumnOrder = "zendraColumnTabOrder";
constexpr const char* kPrepared = "zendraKeyboardAccess";

bool marksLetter(const QString& text, qsizetype at) {
    // An '&' marks the next character only if it is a letter or digit. A trailing '&', or one
    // before a space, marks nothing.
    return at + 1 < text.size() && text.at(at + 1).isLetterOrNumber();
}

// One text of a scope with the way to write it back.
struct ScopeText {
    // Texts are sorted by this number before marks are given out.
    int priority = 0; // lower picks first: menu bar, tabs, push buttons, the rest
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

struct Scope {
    std::vector<ScopeText> texts;
    // Each stacked-widget page is assigned on its own, starting from the marks its enclosing scope
    // has taken.
    std::vector<QWidget*> pages; // scopes of their own inside this one
};

void addAction(Scope& scope, QAction* action, int priority) {
    // Separators, actions without text and widget actions get no mark.
    if (action->isSeparator() || action->text().isEmpty() || qobject_cast<QWidgetAction*>(action))
        return;
    scope.texts.push_back({priority, [action] { return action->text(); },
                           [action](const QString& text) { action->setText(text); }});
}

bool isRichText(const QLabel* label) {
    // Labels with rich text are left alone. AutoText counts as rich text when Qt would render it
    // as such.
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// Widgets that draw their own inner controls: no mnemonics or Tab stops inside.
bool isSelfContained(const QWidget* widget) {
    return qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QCalendarWidget*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

// collect walks child widgets recursively, skipping other windows and self-contained widgets.
// Stacked-widget pages are deferred to scope.pages. Menu bar actions get priority 0, tab texts 1,
// push buttons 2, and other buttons, buddied labels and group titles 3. Menu bars, tab bars,
// buttons and labels are not entered further.
void collect(QWidget* widget, Scope& scope) {
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || isSelfContained(child))
            continue;
        if (auto* stack = qobject_cast<QStackedWidget*>(child)) {
            for (int i = 0; i < stack->count(); ++i)
                scope.pages.push_back(stack->widget(i));
            continue;
        }
        if (auto* bar = qobject_cast<QMenuBar*>(child)) {
            for (QAction* action : bar->actions())
                addAction(scope, action, 0);
            continue;
        }
        if (auto* tabs = qobject_cast<QTabBar*>(child)) {
            for (int i = 0; i < tabs->count(); ++i) {
                scope.texts.push_back(
                    {1, [tabs, i] { return tabs->tabText(i); },
                     [tabs, i](const QString& text) { tabs->setTabText(i, text); }});
            }
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            const auto* tool = qobject_cast<QToolButton*>(button);
            // A tool button showing a default action takes its text from that action, so it is
            // skipped.
            if ((!tool || !tool->defaultAction()) && !button->text().isEmpty()) {
                const int priority = qobject_cast<QPushButton*>(button) ? 2 : 3;
                scope.texts.push_back({priority, [button] { return button->text(); },
                                       [button](const QString& text) { button->setText(text); }});
            }
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(child)) {
            // Only a label with a buddy gets a mark, because its mnemonic moves focus to that
            // buddy.
            if (label->buddy() && !label->text().isEmpty() && !isRichText(label)) {
                scope.texts.push_back({3, [label] { return label->text(); },
                                       [label](const QString& text) { label->setText(text); }});
            }
            continue;
        }
        // A group box adds its title and is still entered, since its contents share the scope.
        if (auto* group = qobject_cast<QGroupBox*>(child); group && !group->title().isEmpty()) {
            scope.texts.push_back({3, [group] { return group->title(); },
                                   [group](const QString& text) { group->setTitle(text); }});
        }
        collect(child, scope);
    }
}

// `taken` is passed by value, so sibling pages each start from the outer marks and may reuse
// letters among themselves. The stable sort keeps the order of collection within a priority.
void assignScope(Scope& scope, QSet<QChar> taken) {
    std::stable_sort(
        scope.texts.begin(), scope.texts.end(),
        [](const ScopeText& a, const ScopeText& b) { return a.priority < b.priority; });
    const auto write = [](ScopeText& entry, const QString& text) {
        // A text is written back only if it changed, which avoids needless setText calls.
        if (entry.get() != text)
            entry.set(text);
    };
    // Marks already in the texts first, so that a later text cannot take them.
    std::vector<ScopeText*> open;
    // In the first pass, texts whose own mark is still free keep it. Conflicting or unmarked texts
    // wait for the second pass. For example, "&File" then "&Find": File keeps F, and Find later
    // becomes "F&ind".
    for (ScopeText& entry : scope.texts) {
        const QString text = entry.get();
        const QChar own = mnemonicOf(text);
        if (!own.isNull() && !taken.contains(own))
            write(entry, withMnemonic(text, taken));
        else
            open.push_back(&entry);
    }
    for (ScopeText* entry : open)
        write(*entry, withMnemonic(entry->get(), taken));
    for (QWidget* page : scope.pages) {
        Scope inner;
        collect(page, inner);
        assignScope(inner, taken);
    }
}

// Each menu starts with nothing taken, because it is shown on its own.
void assignMenu(QMenu* menu) {
    Scope scope;
    for (QAction* action : menu->actions())
        addAction(scope, action, 0);
    assignScope(scope, {});
}

void walkWidget(QWidget* widget, QList<QWidget*>& order);

// Items are ordered as follows. A grid goes by row then column, or column then row when the
// property is set. A form goes row by row as label, field, spanning item. Any other layout goes in
// item order, reversed for RightToLeft and BottomToTop boxes. Nested layouts and widgets are then
// walked in that order.
void walkLayout(QLayout* layout, QList<QWidget*>& order) {
    std::vector<QLayoutItem*> items;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        struct Cell {
            int row, column;
            QLayoutItem* item;
        };
        std::vector<Cell> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            cells.push_back({row, column, grid->itemAt(i)});
        }
        const bool byColumn = grid->property(kColumnOrder).toBool();
        std::stable_sort(cells.begin(), cells.end(), [byColumn](const Cell& a, const Cell& b) {
            return byColumn ? std::pair(a.column, a.row) < std::pair(b.column, b.row)
                            : std::pair(a.row, a.column) < std::pair(b.row, b.column);
        });
        for (const Cell& cell : cells)
            items.push_back(cell.item);
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int row = 0; row < form->rowCount(); ++row) {
            for (const auto role :
                 {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
                if (QLayoutItem* item = form->itemAt(row, role))
                    items.push_back(item);
            }
        }
    } else {
        for (int i = 0; i < layout->count(); ++i)
            items.push_back(layout->itemAt(i));
        if (const auto* box = qobject_cast<QBoxLayout*>(layout);
            box && (box->direction() == QBoxLayout::RightToLeft ||
                    box->direction() == QBoxLayout::BottomToTop))
            std::reverse(items.begin(), items.end());
    }
    for (QLayoutItem* item : items) {
        if (QWidget* child = item->widget())
            walkWidget(child, order);
        else if (QLayout* inner = item->layout())
            walkLayout(inner, order);
    }
}

void walkWidget(QWidget* widget, QList<QWidget*>& order) {
    if (!widget || widget->isWindow())
        return;
    // A widget is a Tab stop if it accepts Tab focus or has a focus proxy.
    const bool stops = (widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy();
    // Self-contained and proxied widgets form one stop and are not entered.
    if (isSelfContained(widget) || widget->focusProxy()) {
        if (stops)
            order.append(widget);
        return;
    }
    if (auto* area = qobject_cast<QScrollArea*>(widget)) {
        walkWidget(area->widget(), order);
        return;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // A tab widget puts its tab bar first, then the contents of every page in turn.
        order.append(tabs->tabBar());
        for (int i = 0; i < tabs->count(); ++i)
            walkWidget(tabs->widget(i), order);
        return;
    }
    if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
        for (int i = 0; i < stack->count(); ++i)
            walkWidget(stack->widget(i), order);
        return;
    }
    if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
        for (int i = 0; i < splitter->count(); ++i)
            walkWidget(splitter->widget(i), order);
        return;
    }
    // A plain container adds itself if it takes Tab, then its layout, or, without one, its child
    // widgets in creation order.
    if (stops)
        order.append(widget);
    if (QLayout* layout = widget->layout()) {
        walkLayout(layout, order);
        return;
    }
    for (QObject* object : widget->children()) {
        if (auto* child = qobject_cast<QWidget*>(object))
            walkWidget(child, order);
    }
}

class KeyboardAccessFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // The filter acts only on Show of the window it is parented to, and returns false so the event
    // goes on. Running on every show picks up texts and widgets changed since the last time.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* window = static_cast<QWidget*>(watched);
            assignMnemonics(window);
            orderTabsByLayout(window);
        }
        return false;
    }
};

} // namespace

namespace {

// The text without its markers, and where in it the marked letter stands (-1: none).
std::pair<QString, qsizetype> splitMnemonic(const QString& text) {
    // For example, "Save && &Close" gives "Save & Close" with the mark at 7. Only the first marker
    // counts, and later markers are dropped.
    QString plain;
    plain.reserve(text.size());
    qsizetype marked = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&' && i + 1 < text.size() && text.at(i + 1) == u'&') {
            plain.append(c);
            ++i;
        } else if (c == u'&' && marksLetter(text, i)) {
            if (marked < 0)
                marked = plain.size();
        } else {
            plain.append(c);
        }
    }
    return {plain, marked};
}

} // namespace

QChar mnemonicOf(const QString& text) {
    const auto [plain, marked] = splitMnemonic(text);
    // The mark is case-folded, so 'F' and 'f' count as the same key.
    return marked < 0 ? QChar() : plain.at(marked).toCaseFolded();
}

QString withoutMnemonic(const QString& text) {
    return splitMnemonic(text).first;
}

// An existing mark is kept if it is free, otherwise the first free letter or digit is used. If
// none is free the result has no mark. Each chosen character is added to `taken`, and literal '&'
// characters are escaped again.
QString withMnemonic(const QString& text, QSet<QChar>& taken) {
    const auto [plain, marked] = splitMnemonic(text);
    qsizetype chosen = -1;
    if (marked >= 0 && !taken.contains(plain.at(marked).toCaseFolded()))
        chosen = marked;
    for (qsizetype i = 0; i < plain.size() && chosen < 0; ++i) {
        if (plain.at(i).isLetterOrNumber() && !taken.contains(plain.at(i).toCaseFolded()))
            chosen = i;
    }
    QString result;
    result.reserve(plain.size() + 4);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == chosen) {
            result.append(u'&');
            taken.insert(plain.at(i).toCaseFolded());
        }
        result.append(plain.at(i));
        if (plain.at(i) == u'&')
            result.append(u'&');
    }
    return result;
}

void assignMnemonics(QWidget* window) {
    if (!window)
        return;
    Scope scope;
    collect(window, scope);
    assignScope(scope, {});
    // findChildren also reaches the menus of the menu bar. Their titles share the window's scope,
    // while their items get scopes of their own.
    for (QMenu* menu : window->findChildren<QMenu*>())
        assignMenu(menu);
}

void orderTabsByLayout(QWidget* window) {
    if (!window)
        return;
    QList<QWidget*> order;
    // For a main window only the central widget is ordered, not the menu bar or docks.
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        walkWidget(main->centralWidget(), order);
    } else if (QLayout* layout = window->layout()) {
        walkLayout(layout, order);
    } else {
        for (QObject* object : window->children()) {
            if (auto* child = qobject_cast<QWidget*>(object))
                walkWidget(child, order);
        }
    }
    // Each stop is chained to the next. With fewer than two stops nothing changes.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void setColumnTabOrder(QGridLayout* grid) {
    // This takes effect the next time orderTabsByLayout runs, for example on the window's next
    // show.
    grid->setProperty(kColumnOrder, true);
}

void addShortcut(QAbstractButton* button, const QKeySequence& key) {
    // Parented to the button: a hidden or disabled button does not take the key.
    auto* shortcut = new QShortcut(key, button);
    shortcut->setObjectName(QStringLiteral("shortcut"));
    // The shortcut clicks the button, so it does exactly what a mouse click would.
    QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

void prepareKeyboardAccess(QWidget* window) {
    // Only windows are prepared, and only once: the property prevents a second filter on a window.
    if (!window || !window->isWindow() || window->property(kPrepared).toBool())
        return;
    window->setProperty(kPrepared, true);
    // The filter is parented to the window and deleted with it.
    window->installEventFilter(new KeyboardAccessFilter(window));
}

} // namespace zendra::ui
