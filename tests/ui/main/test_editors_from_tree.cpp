// The reference editor opened from the main window's Properties: after it
// closes, the tree shows what the editor left (renumbered, added, moved or
// deleted records); the object stays selected, or, when it is gone, the one the
// editor ended on.
#include "ui/ui_fixture.h"

#include "ui/editor/group_and_section_pages.h"
#include "ui/editor/plu_page.h"
#include "ui/editor/reference_editor.h"
#include "ui/main/catalogue_tree.h"
#include "ui/main/property_list.h"
#include "ui/main/tree_form.h"

#include <QLineEdit>
#include <functional>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Runs `work` in the first reference editor that opens modally, then closes it.
class EditorDriver : public QObject {
public:
    // Every 5 ms the timer looks for an active modal TFOptions, runs work_ on it once, then clicks
    // its "close" button so the modal call that opened it can return.
    explicit EditorDriver(std::function<void(TFOptions&)> work) : work_(std::move(work)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* editor = qobject_cast<TFOptions*>(QApplication::activeModalWidget());
            // Other modal widgets, such as message boxes, fail the qobject_cast and are ignored.
            if (!editor || done_)
                return;
            // done_ is set before work_ runs, so a timeout that fires while work_ or the close is
            // still in progress returns at once instead of running the work twice.
            done_ = true;
            work_(*editor);
            editor->button(QStringLiteral("close"))->click();
        });
        timer_.start(5);
    }
    // Tests assert this after the Property call returns, which proves an editor really opened and
    // the work ran.
    bool done() const { return done_; }

private:
    std::function<void(TFOptions&)> work_;
    QTimer timer_;
    bool done_ = false;
};

class EditorsFromTreeTest : public UiTest {
protected:
    // Every test starts with group 1 "Cheese" in department 1 holding PLUs 10 Edam and 11 Brie.
    // The group is expanded and PLU 10 is current.
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        addDepartment(1);
        addGroup(1, 1, QStringLiteral("Cheese"));
        addPlu(10, 1, QStringLiteral("Edam"));
        addPlu(11, 1, QStringLiteral("Brie"));
        logIn();
        window_ = std::make_unique<TTreeForm>(dm(), TreeFormOptions{false, {}});
        window_->show();
        window_->tree()->groupItem(1)->setExpanded(true);
        window_->tree()->setCurrentItem(window_->tree()->pluItem(10));
    }
    // The window is destroyed before the base fixture tears down, the reverse of the order SetUp
    // built them in.
    void TearDown() override {
        window_.reset();
        UiTest::TearDown();
    }
    // Reads the captions of group 1's child nodes in tree order. This is PLU number order, as
    // "Brie" before "Old Edam" (11, 15) shows.
    QStringList groupCaptions() const {
        QStringList captions;
        const QTreeWidgetItem* group = window_->tree()->groupItem(1);
        for (int i = 0; i < group->childCount(); ++i)
            captions << group->child(i)->text(0);
        return captions;
    }
    std::unique_ptr<TTreeForm> window_;
};

TEST_P(EditorsFromTreeTest, TreeShowsWhatTheEditorLeft) {
    // The static_cast assumes the editor opened by ArticulProperty shows a PluPage.
    const auto page = [](TFOptions& editor) { return static_cast<PluPage*>(editor.page()); };
    // The cases run in order on one database and one window, each starting from what the last one
    // left. Edam becomes PLU 15 "Old Edam", then Gouda is added after it, then PLU 15 is deleted.
    const struct {
        const char* what;
        std::function<void(TFOptions&)> work;
        QStringList captions;
        qint64 selected;
    } cases[] = {
        {"renumbered",
         [&](TFOptions& editor) {
             page(editor)->field(QStringLiteral("number"))->setText(QStringLiteral("15"));
             page(editor)->field(QStringLiteral("name1"))->setText(QStringLiteral("Old Edam"));
             EXPECT_TRUE(page(editor)->save());
         },
         {"Brie", "Old Edam"},
         15},
        {"added",
         [&](TFOptions& editor) {
             page(editor)->field(QStringLiteral("name1"))->setText(QStringLiteral("Gouda"));
             // The new PLU does not change the selection, which stays on 15. Gouda sorts after 15
             // in the captions.
             page(editor)->add();
         },
         {"Brie", "Old Edam", "Gouda"},
         15},
        {"deleted",
         [&](TFOptions& editor) {
             MessageBoxAnswerer answers({QMessageBox::Ok});
             // Deleting PLU 15, which is still selected, leaves the editor on PLU 11, and the tree
             // must follow it there.
             page(editor)->remove(); // the editor then shows the first PLU
         },
         {"Brie", "Gouda"},
         11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDriver driver(c.work);
        // The editor opens modally here, and the driver does the work and closes it before this
        // call returns.
        window_->ArticulProperty();
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(groupCaptions(), c.captions);
        ASSERT_EQ(window_->selection().level, TreeLevel::Plu);
        EXPECT_EQ(window_->selection().plu, c.selected);
        // The property list must be filled for the PLU selected after the editor closed.
        ASSERT_FALSE(window_->properties()->rows().isEmpty()) << "the PLU's properties are shown";
    }
}

TEST_P(EditorsFromTreeTest, GroupsAndSectionsEditorsLeaveTheTreeAsTheDatabase) {
    CatalogueTree* tree = window_->tree();
    // Department 2 is added after SetUp, so UpdateTree is needed before the tree shows it.
    addDepartment(2, QStringLiteral("Bakery"));
    window_->UpdateTree();

    // The group moves to another department and is renamed.
    tree->setCurrentItem(tree->groupItem(1));
    {
        // Typing "2" in the department field moves group 1 to department 2 when the page saves.
        EditorDriver driver([](TFOptions& editor) {
            auto* page = static_cast<GroupsPage*>(editor.page());
            page->departmentField()->setText(QStringLiteral("2"));
            page->nameField()->setText(QStringLiteral("Hard cheese"));
            EXPECT_TRUE(page->save());
        });
        window_->GroupProperty();
        ASSERT_TRUE(driver.done());
    }
    ASSERT_NE(tree->groupItem(1), nullptr);
    // The same group node must now hang under department 2, under its new name.
    EXPECT_EQ(tree->groupItem(1)->parent(), tree->departmentItem(2));
    EXPECT_EQ(tree->groupItem(1)->text(0), QStringLiteral("Hard cheese"));
    EXPECT_EQ(window_->selection().level, TreeLevel::Group);
    EXPECT_EQ(window_->selection().group, 1);
    EXPECT_FALSE(window_->properties()->rows().isEmpty()) << "the binding line";

    // The department now without groups is deleted from its editor.
    tree->setCurrentItem(tree->departmentItem(1));
    {
        // After the move, department 1 has no groups left, so its editor can delete it. The Ok
        // answer covers the message box that remove shows.
        EditorDriver driver([](TFOptions& editor) {
            MessageBoxAnswerer answers({QMessageBox::Ok});
            editor.page()->remove();
        });
        window_->DepartmentProperty();
        ASSERT_TRUE(driver.done());
    }
    // Only department 2 is left, and the editor ended on it, so the selection moves there.
    EXPECT_EQ(tree->departmentItem(1), nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(window_->selection().level, TreeLevel::Department);
    EXPECT_EQ(window_->selection().department, 2) << "the department the editor ended on";
}

TEST_P(EditorsFromTreeTest, RenamingInTheGroupsAndSectionsEditorsKeepsTheOpenBranches) {
    CatalogueTree* tree = window_->tree();
    // A second group, Milk, is added with PLU 20, so two branches can be checked for staying open.
    addGroup(2, 1, QStringLiteral("Milk"));
    addPlu(20, 2, QStringLiteral("Kefir"));
    window_->UpdateTree();
    tree->groupItem(1)->setExpanded(true);
    tree->groupItem(2)->setExpanded(true);
    // The field is found by object name: "groupName" on a GroupsPage, otherwise "departmentName".
    // The qobject_cast returns null on the department page.
    const auto rename = [](const char* name) {
        return [name](TFOptions& editor) {
            QLineEdit* field = editor.page()->findChild<QLineEdit*>(
                qobject_cast<GroupsPage*>(editor.page()) ? QStringLiteral("groupName")
                                                         : QStringLiteral("departmentName"));
            field->setText(QString::fromUtf8(name));
            EXPECT_TRUE(editor.page()->save());
        };
    };
    // The cases share one tree. The third case adds a group while group 2 still has the caption
    // "Yoghurt" from the first case.
    const struct {
        const char* what;
        bool group; // the group editor, else the department editor
        std::function<void(TFOptions&)> work;
        const char* caption;
        bool sameNodes; // only captions changed
    } cases[] = {
        {"group renamed", true, rename("Yoghurt"), "Yoghurt", true},
        {"department renamed", false, rename("Dairy"), "Dairy", true},
        {"group added", true,
         [](TFOptions& editor) {
             auto* page = static_cast<GroupsPage*>(editor.page());
             page->nameField()->setText(QStringLiteral("Butter"));
             page->add();
         },
         "Yoghurt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The node pointer is taken before the edit. Comparing it afterwards at 394 shows whether
        // the PLU nodes were built again.
        QTreeWidgetItem* edam = tree->pluItem(10);
        ASSERT_NE(edam, nullptr);
        tree->setCurrentItem(c.group ? tree->groupItem(2) : tree->departmentItem(1));
        EditorDriver driver(c.work);
        // The Property command is chosen to match c.group and the item made current just above.
        c.group ? window_->GroupProperty() : window_->DepartmentProperty();
        ASSERT_TRUE(driver.done());
        QTreeWidgetItem* edited = c.group ? tree->groupItem(2) : tree->departmentItem(1);
        ASSERT_NE(edited, nullptr);
        EXPECT_EQ(edited->text(0), QString::fromUtf8(c.caption));
        EXPECT_EQ(tree->currentItem(), edited);
        // Both branches must still be expanded after the editor closes.
        EXPECT_TRUE(tree->groupItem(1)->isExpanded());
        EXPECT_TRUE(tree->groupItem(2)->isExpanded());
        // Group 1 keeps Edam and Brie (10, 11) as real nodes, not a placeholder.
        EXPECT_EQ(groupCaptions(), (QStringList{"Edam", "Brie"})) << "PLU nodes are there";
        if (c.sameNodes) {
            EXPECT_EQ(tree->pluItem(10), edam) << "nothing was built again";
        }
    }
    // Department 1 ends with group 1, group 2 and the group added in the last case.
    EXPECT_EQ(tree->departmentItem(1)->childCount(), 3);
}

ZENDRA_ON_BOTH_ENGINES(EditorsFromTreeTest);

} // namespace
} // namespace zendra::test
