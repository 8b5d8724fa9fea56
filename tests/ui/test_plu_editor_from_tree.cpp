// The PLU editor opened from the main window: after it closes, the PLU's group
// shows what the editor left (renumbered, added or deleted PLUs), and the PLU
// the editor ended on is selected with its properties.
#include "ui_fixture.h"

#include "ui/catalogue_tree.h"
#include "ui/options_form.h"
#include "ui/options_plu_page.h"
#include "ui/property_list.h"
#include "ui/tree_form.h"

#include <QLineEdit>
#include <functional>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Runs `work` in the first reference editor that opens modally, then closes it.
class EditorDriver : public QObject {
public:
    // Polls every 5 ms. The editor is opened modally, which blocks the caller, so the timer fires
    // inside the editor's own event loop.
    explicit EditorDriver(std::function<void(TFOptions&)> work) : work_(std::move(work)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* editor = qobject_cast<TFOptions*>(QApplication::activeModalWidget());
            // When work_ opens a message box, the box is the active modal widget and the cast
            // gives null. Once the box closes, done_ keeps work_ from running a second time.
            if (!editor || done_)
                return;
            done_ = true;
            work_(*editor);
            // Closing ends the modal editor, which lets the window's call that opened it return.
            editor->button(QStringLiteral("close"))->click();
        });
        timer_.start(5);
    }
    bool done() const { return done_; }

private:
    std::function<void(TFOptions&)> work_;
    QTimer timer_;
    bool done_ = false;
};

// Fixture: group 1 "Cheese" holds PLU 10 "Edam" and PLU 11 "Brie". The window is shown with the
// group expanded and PLU 10 current, so the editor opens on PLU 10.
class PluEditorFromTreeTest : public UiTest {
protected:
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
    void TearDown() override {
        window_.reset();
        UiTest::TearDown();
    }
    // Captions are read in the tree's child order, which the cases compare exactly.
    QStringList groupCaptions() const {
        QStringList captions;
        const QTreeWidgetItem* group = window_->tree()->groupItem(1);
        for (int i = 0; i < group->childCount(); ++i)
            captions << group->child(i)->text(0);
        return captions;
    }
    std::unique_ptr<TTreeForm> window_;
};

TEST_P(PluEditorFromTreeTest, TreeShowsWhatTheEditorLeft) {
    const auto page = [](TFOptions& editor) { return static_cast<PluPage*>(editor.page()); };
    // The cases run in order on one database, and each starts from what the previous one left.
    const struct {
        const char* what;
        std::function<void(TFOptions&)> work;
        QStringList captions;
        qint64 selected;
    } cases[] = {
        {"renumbered",
         [&](TFOptions& editor) {
             // PLU 10 becomes 15 and is listed after Brie (11), which shows the group is re-read
             // in number order.
             page(editor)->field(QStringLiteral("number"))->setText(QStringLiteral("15"));
             page(editor)->field(QStringLiteral("name1"))->setText(QStringLiteral("Old Edam"));
             EXPECT_TRUE(page(editor)->save());
         },
         {"Brie", "Old Edam"},
         15},
        {"added",
         [&](TFOptions& editor) {
             page(editor)->field(QStringLiteral("name1"))->setText(QStringLiteral("Gouda"));
             // The case expects the new PLU to be listed last and to become the selection as
             // number 16.
             page(editor)->add();
         },
         {"Brie", "Old Edam", "Gouda"},
         16},
        {"moved on and deleted",
         [&](TFOptions& editor) {
             page(editor)->previous(); // 15
             MessageBoxAnswerer answers({QMessageBox::Ok});
             // The Ok answer confirms the deletion of 15. The first PLU the editor then shows, 11,
             // is what the tree selects afterwards.
             page(editor)->remove(); // the editor then shows the first PLU
         },
         {"Brie", "Gouda"},
         11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditorDriver driver(c.work);
        // Opens the editor modally and returns only after the driver has clicked close.
        window_->ArticulProperty();
        // If the editor never opened, the later checks would test the old state, so the loop stops
        // here.
        ASSERT_TRUE(driver.done());
        EXPECT_EQ(groupCaptions(), c.captions);
        ASSERT_EQ(window_->selection().level, TreeLevel::Plu);
        EXPECT_EQ(window_->selection().plu, c.selected);
        ASSERT_FALSE(window_->properties()->rows().isEmpty()) << "the PLU's properties are shown";
    }
}

ZENDRA_ON_BOTH_ENGINES(PluEditorFromTreeTest);

} // namespace
} // namespace zendra::test
