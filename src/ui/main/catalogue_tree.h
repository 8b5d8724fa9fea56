// The catalogue tree of the main window: departments, their groups and the PLUs
// of each group. Departments are read at once; groups are built when their
// department expands and PLUs when their group expands, so the tree never reads
// more than the open branches. While building it remembers the nodes a search,
// a rebuild or a new PLU must select afterwards.
//
// Threads: GUI thread only (it reads through the data module's connection).
#pragma once
#include "catalogue/tree/tree_queries.h"

#include <QIcon>
#include <QSet>
#include <QTreeWidget>
#include <optional>
#include <vector>

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

enum class TreeLevel { None = -1, Department = 0, Group = 1, Plu = 2 };

// What the tree must find while it is built.
struct TreeSearch {
    std::optional<qint64> pluNumber; // searched number, last selected or new PLU
    QString name;                    // searched name text (upper-case compare)
    std::optional<int> group;        // group to expand after the rebuild
};

// Which branches are open, so that a rebuild can leave the tree as it was.
struct TreeShape {
    QSet<qint64> collapsedDepartments;
    QSet<qint64> expandedGroups;
    int scrollPosition = 0;
};

class CatalogueTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CatalogueTree(catalogue::TDM1& dm, QWidget* parent = nullptr);

    static TreeLevel levelOf(const QTreeWidgetItem* item);
    static qint64 keyOf(const QTreeWidgetItem* item);

    void setFilter(catalogue::ApprovalFilter filter) { filter_ = filter; }
    catalogue::ApprovalFilter filter() const { return filter_; }

    // UpdateTree: clears and builds departments (expanded one level), then
    // expands the searched group, if any, and selects the found PLU node.
    void rebuild(const TreeSearch& search = {});
    // Collapses the group, rebuilds its PLUs and expands it again.
    void rebuildGroup(QTreeWidgetItem* group, const TreeSearch& search = {});

    // Renames the department and group nodes after their records when the
    // tree still holds the catalogue's departments and groups in the same
    // places. False (nothing renamed) when they differ or cannot be read: the
    // tree must then be built again.
    bool renameFromCatalogue();
    TreeShape shape() const;
    // Opens and closes the branches of a freshly built tree as they were.
    void restoreShape(const TreeShape& shape);

    // Node of the searched PLU found while building (nullptr when none).
    QTreeWidgetItem* foundPlu() const { return foundPlu_; }
    QTreeWidgetItem* foundGroup() const { return foundGroup_; }

    QTreeWidgetItem* departmentItem(int code) const;
    QTreeWidgetItem* groupItem(int code) const;
    QTreeWidgetItem* pluItem(qint64 number) const;

    // The node caption of a PLU: the first name line alone when AutoCommodity
    // is on, else the four lines joined.
    QString pluCaption(const std::array<QString, 4>& names) const;

private:
    struct NodeKey {
        TreeLevel level = TreeLevel::None;
        qint64 key = 0;
        bool operator==(const NodeKey&) const = default;
    };
    void populate(QTreeWidgetItem* item);
    // Levels and keys from the child of `ancestor` down to `node`; empty when
    // `node` is not below `ancestor`.
    static std::vector<NodeKey> pathBelow(const QTreeWidgetItem* ancestor,
                                          const QTreeWidgetItem* node);
    static QTreeWidgetItem* childWith(QTreeWidgetItem* parent, const NodeKey& key);
    void expandBuilt(QTreeWidgetItem* item);
    void addGroups(QTreeWidgetItem* department);
    void addGroups(QTreeWidgetItem* department, const std::vector<catalogue::TreeGroup>& groups);
    void addPlus(QTreeWidgetItem* group);
    void updateIcon(QTreeWidgetItem* item);
    QTreeWidgetItem* makeItem(const QString& caption, TreeLevel level, qint64 key, bool expandable);

    catalogue::TDM1& dm_;
    // Made once: a tree may hold 100,000 PLU nodes.
    const QIcon closedIcon_;
    const QIcon openIcon_;
    const QIcon pluIcon_;
    catalogue::ApprovalFilter filter_ = catalogue::ApprovalFilter::All;
    TreeSearch search_;
    QTreeWidgetItem* foundGroup_ = nullptr;
    QTreeWidgetItem* foundPlu_ = nullptr;
};

} // namespace zendra::ui
