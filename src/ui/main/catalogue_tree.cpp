// The lazy catalogue tree; see catalogue_tree.h.
#include "ui/main/catalogue_tree.h"

#include "catalogue/tdm1.h"
#include "ui/widgets/themed_icons.h"

#include <QGuiApplication>
#include <QScrollBar>

namespace zendra::ui {

namespace {

// Each item keeps its key in UserRole and its level in UserRole + 1.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
// -2 lies outside 0..2, so levelOf reports a placeholder as None and every lookup by level skips
// it.
constexpr int kPlaceholderLevel = -2;

// Hourglass while the database is read.
class BusyCursor {
public:
    // The override cursor is set on construction and restored in the destructor, so every early
    // return restores it. Copying is deleted so one object restores it exactly once.
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The dummy child gives an unread node an expander arrow, so that itemExpanded can fire before its
// real children are read; populate then deletes it.
void addPlaceholder(QTreeWidgetItem* item) {
    auto* child = new QTreeWidgetItem(item);
    child->setData(0, kLevelRole, kPlaceholderLevel);
}

} // namespace

CatalogueTree::CatalogueTree(catalogue::TDM1& dm, QWidget* parent)
    : QTreeWidget(parent), dm_(dm), closedIcon_(themedIcon(QStringLiteral("folder"))),
      openIcon_(themedIcon(QStringLiteral("folder-open"))),
      pluIcon_(themedIcon(QStringLiteral("text-x-generic"))) {
    setObjectName(QStringLiteral("catalogueTree"));
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    // Expanding reads the children before the icon is set, so the icon sees the real child count;
    // collapsing only changes the icon.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        populate(item);
        updateIcon(item);
    });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { updateIcon(item); });
}

TreeLevel CatalogueTree::levelOf(const QTreeWidgetItem* item) {
    if (!item)
        return TreeLevel::None;
    const int level = item->data(0, kLevelRole).toInt();
    // A null item, or a stored level outside 0..2 such as the placeholder's -2, gives None.
    return level >= 0 && level <= 2 ? TreeLevel(level) : TreeLevel::None;
}

qint64 CatalogueTree::keyOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kKeyRole).toLongLong() : 0;
}

// With AutoCommodity on, only the first name is shown; otherwise the four names are joined with no
// separator.
QString CatalogueTree::pluCaption(const std::array<QString, 4>& names) const {
    if (dm_.settings().PLU.AutoCommodity)
        return names[0];
    return names[0] + names[1] + names[2] + names[3];
}

QTreeWidgetItem* CatalogueTree::makeItem(const QString& caption, TreeLevel level, qint64 key,
                                         bool expandable) {
    auto* item = new QTreeWidgetItem(QStringList{caption});
    item->setData(0, kKeyRole, key);
    item->setData(0, kLevelRole, int(level));
    if (expandable)
        addPlaceholder(item);
    return item;
}

// An expanded node with children gets the open folder, a collapsed one with children the closed
// folder, and a childless one the PLU icon. That includes a department without groups, and a group
// whose PLU read failed; an unread group still shows the closed folder because of its placeholder.
void CatalogueTree::updateIcon(QTreeWidgetItem* item) {
    if (!item || levelOf(item) == TreeLevel::None)
        return;
    if (item->isExpanded() && item->childCount() > 0)
        item->setIcon(0, openIcon_);
    else if (item->childCount() > 0)
        item->setIcon(0, closedIcon_);
    else
        item->setIcon(0, pluIcon_);
}

// The search pointers are cleared before clear() deletes the items they point to. If there is no
// connection or the read fails, the tree stays empty.
void CatalogueTree::rebuild(const TreeSearch& search) {
    BusyCursor busy;
    search_ = search;
    foundGroup_ = nullptr;
    foundPlu_ = nullptr;
    clear();
    if (!dm_.connected())
        return;
    catalogue::TreeQueries queries(dm_.operations().context);
    const auto departments = queries.Departments();
    if (!departments)
        return;
    for (const catalogue::TreeDepartment& department : *departments) {
        // The groups came with the departments: a new node needs no read of its own.
        QTreeWidgetItem* item =
            makeItem(department.name, TreeLevel::Department, department.code, false);
        addTopLevelItem(item);
        if (department.hasGroups) {
            addGroups(item, department.groups);
            // The signals are blocked so that the itemExpanded handler does not call populate and
            // read these groups a second time.
            const QSignalBlocker blocker(this);
            item->setExpanded(true);
        }
        updateIcon(item);
    }
    // addGroups sets foundGroup_ to the searched group. Building it calls addPlus, which sets
    // foundPlu_.
    if (foundGroup_)
        expandBuilt(foundGroup_); // finds the searched PLU while building
}

// The children are built first, so the node already holds them when it expands; updateIcon runs
// after, so it sees the expanded state.
void CatalogueTree::expandBuilt(QTreeWidgetItem* item) {
    // Built here rather than by the expansion signal, which callers may block.
    populate(item);
    {
        const QSignalBlocker blocker(this);
        item->setExpanded(true);
    }
    updateIcon(item);
}

// foundPlu_ is reset because its item is deleted when the group is rebuilt. foundGroup_ keeps its
// value. Collapsing with signals blocked comes first, so that expandBuilt expands the group again.
void CatalogueTree::rebuildGroup(QTreeWidgetItem* group, const TreeSearch& search) {
    if (levelOf(group) != TreeLevel::Group)
        return;
    search_ = search;
    foundPlu_ = nullptr;
    {
        const QSignalBlocker blocker(this);
        group->setExpanded(false);
    }
    expandBuilt(group);
}

void CatalogueTree::populate(QTreeWidgetItem* item) {
    const TreeLevel level = levelOf(item);
    if (level != TreeLevel::Department && level != TreeLevel::Group)
        return;
    BusyCursor busy;
    // Deleting the old children moves Qt's current node to `item` while the
    // signals are blocked. The current node, or the nearest of its parents that
    // is rebuilt, is made current again; when that is not the same node the
    // window is told, so that its selection follows.
    QTreeWidgetItem* const current = currentItem();
    // The path is kept as keys rather than pointers because the items it runs through are about to
    // be deleted.
    const std::vector<NodeKey> path = pathBelow(item, current);
    {
        const QSignalBlocker blocker(this);
        // This deletes the placeholder as well as any children read earlier.
        qDeleteAll(item->takeChildren());
        if (level == TreeLevel::Department)
            addGroups(item);
        else
            addPlus(item);
        QTreeWidgetItem* node = item;
        // The walk stops at the first key that is missing in the new children, leaving node at the
        // deepest node still found. For example, if PLU 17 under the group is gone, the group
        // itself becomes current.
        for (const NodeKey& step : path) {
            QTreeWidgetItem* child = childWith(node, step);
            if (!child)
                break;
            node = child;
        }
        if (!path.empty())
            setCurrentItem(node);
    }
    // The signal is sent after the blocker is released, and only when the node made current
    // differs from the original one (path.back()). The previous item is given as null.
    if (!path.empty() && NodeKey{levelOf(currentItem()), keyOf(currentItem())} != path.back())
        Q_EMIT currentItemChanged(currentItem(), nullptr);
}

// Keys are inserted at the front, so the path runs from the ancestor's child down to node. It is
// empty when node is the ancestor itself, or when the walk reaches the top without meeting the
// ancestor.
std::vector<CatalogueTree::NodeKey> CatalogueTree::pathBelow(const QTreeWidgetItem* ancestor,
                                                             const QTreeWidgetItem* node) {
    std::vector<NodeKey> path;
    for (; node && node != ancestor; node = node->parent())
        path.insert(path.begin(), NodeKey{levelOf(node), keyOf(node)});
    if (node != ancestor)
        path.clear(); // not below it
    return path;
}

// A child matches only if both its level and its key match; the first match is returned.
QTreeWidgetItem* CatalogueTree::childWith(QTreeWidgetItem* parent, const NodeKey& key) {
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (levelOf(child) == key.level && keyOf(child) == key.key)
            return child;
    }
    return nullptr;
}

// The groups are read by the department's key; if the read fails, nothing is added.
void CatalogueTree::addGroups(QTreeWidgetItem* department) {
    catalogue::TreeQueries queries(dm_.operations().context);
    if (const auto groups = queries.Groups(int(keyOf(department))))
        addGroups(department, *groups);
}

// Each group gets a placeholder, so it shows the closed folder and reads its PLUs only when
// opened. If the searched code appears twice, the last match is kept.
void CatalogueTree::addGroups(QTreeWidgetItem* department,
                              const std::vector<catalogue::TreeGroup>& groups) {
    for (const catalogue::TreeGroup& group : groups) {
        QTreeWidgetItem* item = makeItem(group.name, TreeLevel::Group, group.code, true);
        department->addChild(item);
        updateIcon(item);
        if (search_.group && *search_.group == group.code)
            foundGroup_ = item;
    }
}

// The stored approval filter_ applies only when ConfirmNewPlu is set; otherwise all PLUs are
// listed. If the read fails, the group is left with no children, since populate has already
// removed its placeholder.
void CatalogueTree::addPlus(QTreeWidgetItem* group) {
    catalogue::TreeQueries queries(dm_.operations().context);
    const catalogue::Settings& settings = dm_.settings();
    const catalogue::ApprovalFilter filter =
        settings.Communication.ConfirmNewPlu ? filter_ : catalogue::ApprovalFilter::All;
    const auto plus = queries.Plus(int(keyOf(group)), filter, settings.PLU.TreeOrderType != 0);
    if (!plus)
        return;
    // The name search ignores case by upper-casing both sides. A later name match replaces an
    // earlier number match: if item 2 matches by number and item 5 by name, foundPlu_ ends at item
    // 5.
    const QString searchedName = search_.name.toUpper();
    QList<QTreeWidgetItem*> items;
    items.reserve(qsizetype(plus->size()));
    for (const catalogue::TreePlu& plu : *plus) {
        QTreeWidgetItem* item = makeItem(pluCaption(plu.names), TreeLevel::Plu, plu.number, false);
        item->setIcon(0, pluIcon_);
        items.append(item);
        if (search_.pluNumber && *search_.pluNumber == plu.number)
            foundPlu_ = item;
        else if (!searchedName.isEmpty() && plu.joinedNames().toUpper().contains(searchedName))
            foundPlu_ = item; // the last one in the list wins
    }
    // All PLU items are added in one call after the loop.
    group->addChildren(items);
}

// Captions are changed only when the tree matches the catalogue exactly: the same departments in
// the same order with the same codes, and for each department its groups in the same order with
// the same codes. The new captions are collected first and applied only after the whole check, so
// a mismatch returns false with nothing renamed. PLU captions are left as they are.
bool CatalogueTree::renameFromCatalogue() {
    if (!dm_.connected())
        return false;
    catalogue::TreeQueries queries(dm_.operations().context);
    const auto departments = queries.Departments();
    if (!departments || int(departments->size()) != topLevelItemCount())
        return false;
    std::vector<std::pair<QTreeWidgetItem*, QString>> captions;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        const catalogue::TreeDepartment& department = (*departments)[std::size_t(i)];
        if (keyOf(item) != department.code)
            return false;
        captions.emplace_back(item, department.name);
        if (!department.hasGroups) {
            if (item->childCount() != 0)
                return false;
            continue;
        }
        const std::vector<catalogue::TreeGroup>& groups = department.groups;
        if (int(groups.size()) != item->childCount())
            return false;
        for (int j = 0; j < item->childCount(); ++j) {
            QTreeWidgetItem* group = item->child(j);
            const catalogue::TreeGroup& record = groups[std::size_t(j)];
            if (levelOf(group) != TreeLevel::Group || keyOf(group) != record.code)
                return false;
            captions.emplace_back(group, record.name);
        }
    }
    // Signals are blocked while the texts change, so no change signals fire for the renames.
    const QSignalBlocker blocker(this);
    for (const auto& [item, caption] : captions)
        item->setText(0, caption);
    return true;
}

// rebuild expands every department that has groups, so the shape records only those collapsed
// since, along with the expanded groups and the scroll position.
TreeShape CatalogueTree::shape() const {
    TreeShape shape;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* department = topLevelItem(i);
        if (department->childCount() > 0 && !department->isExpanded())
            shape.collapsedDepartments.insert(keyOf(department));
        for (int j = 0; j < department->childCount(); ++j) {
            const QTreeWidgetItem* group = department->child(j);
            if (levelOf(group) == TreeLevel::Group && group->isExpanded())
                shape.expandedGroups.insert(keyOf(group));
        }
    }
    shape.scrollPosition = verticalScrollBar()->value();
    return shape;
}

// Nodes are matched by key, so a shape taken before rebuild can be restored after it. Expanded
// groups re-read their PLUs through expandBuilt before a department containing them is collapsed
// without signals.
void CatalogueTree::restoreShape(const TreeShape& shape) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* department = topLevelItem(i);
        for (int j = 0; j < department->childCount(); ++j) {
            QTreeWidgetItem* group = department->child(j);
            if (levelOf(group) == TreeLevel::Group && shape.expandedGroups.contains(keyOf(group)))
                expandBuilt(group);
        }
        if (shape.collapsedDepartments.contains(keyOf(department))) {
            const QSignalBlocker blocker(this);
            department->setExpanded(false);
            updateIcon(department);
        }
    }
    executeDelayedItemsLayout(); // the scroll range must know the opened branches
    verticalScrollBar()->setValue(shape.scrollPosition);
}

// This is a linear scan of the top level; it returns null when no department has the code.
QTreeWidgetItem* CatalogueTree::departmentItem(int code) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (keyOf(topLevelItem(i)) == code)
            return topLevelItem(i);
    }
    return nullptr;
}

// Only groups already added under a department are searched; the first group with the code is
// returned.
QTreeWidgetItem* CatalogueTree::groupItem(int code) const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* department = topLevelItem(i);
        for (int j = 0; j < department->childCount(); ++j) {
            QTreeWidgetItem* group = department->child(j);
            if (levelOf(group) == TreeLevel::Group && keyOf(group) == code)
                return group;
        }
    }
    return nullptr;
}

// The iterator visits every item, placeholders included, which are skipped as level None. Only
// PLUs already read into an opened group can be found. const_cast is used because the iterator
// takes a non-const tree.
QTreeWidgetItem* CatalogueTree::pluItem(qint64 number) const {
    for (QTreeWidgetItemIterator it(const_cast<CatalogueTree*>(this)); *it; ++it) {
        if (levelOf(*it) == TreeLevel::Plu && keyOf(*it) == number)
            return *it;
    }
    return nullptr;
}

} // namespace zendra::ui
