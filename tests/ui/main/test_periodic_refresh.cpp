// The data module's periodic refresh and the windows: the reference editor
// holds it while shown and switches it on again on closing when Updated is on;
// the main window answers a refresh by rebuilding the tree and selecting the
// last selected PLU again; a connection the server dropped is opened again.
#include "ui/ui_fixture.h"

#include "ui/editor/reference_editor.h"
#include "ui/main/catalogue_tree.h"
#include "ui/main/tree_form.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace zendra::ui;

namespace zendra::test {
namespace {

class PeriodicRefreshTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        addDepartment(1, QStringLiteral("Dairy"));
        addGroup(1, 1, QStringLiteral("Cheese"));
        addGroup(2, 1, QStringLiteral("Milk"));
        addPlu(10, 1, QStringLiteral("Edam"));
        addPlu(11, 1, QStringLiteral("Brie"));
        logIn();
    }
    std::unique_ptr<TTreeForm> openWindow() {
        auto window = std::make_unique<TTreeForm>(dm(), TreeFormOptions{false, {}});
        window->show();
        return window;
    }
};

TEST_P(PeriodicRefreshTest, EditorHoldsTheRefreshWhileShownAndClosingSwitchesItOnByTheSetting) {
    for (const bool updated : {true, false}) {
        SCOPED_TRACE(updated);
        dm().settings().Communication.Updated = updated;
        dm().applyRefreshSettings();
        for (const OptionsPage page : {OptionsPage::Plu, OptionsPage::Groups}) {
            TFOptions editor(dm(), page, 1);
            editor.show();
            EXPECT_FALSE(dm().refreshTimer().isActive()) << "held while the editor is shown";
            editor.button(QStringLiteral("close"))->click();
            EXPECT_FALSE(editor.isVisible());
            EXPECT_EQ(dm().refreshTimer().isActive(), updated);
        }
    }
    // A close the user declines keeps the editor open and the refresh held.
    dm().settings().Communication.Updated = true;
    dm().settings().Communication.WarnOnEmptyUseBy = true;
    sql(QStringLiteral("update TPLU set SELLDATE=0, SELLTIME=0, USEDDATE=0"));
    TFOptions editor(dm(), OptionsPage::Plu, 10);
    editor.show();
    MessageBoxAnswerer answers({QMessageBox::No});
    editor.button(QStringLiteral("close"))->click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_FALSE(dm().refreshTimer().isActive());
}

TEST_P(PeriodicRefreshTest, RefreshRebuildsTheTreeAndSelectsTheLastPluAgain) {
    auto window = openWindow();
    CatalogueTree* tree = window->tree();

    // Nothing selected: the refresh leaves the tree alone.
    addDepartment(2, QStringLiteral("Bakery"));
    dm().Refresh();
    EXPECT_EQ(tree->topLevelItemCount(), 1);

    tree->groupItem(1)->setExpanded(true);
    tree->setCurrentItem(tree->pluItem(11));
    ASSERT_EQ(window->selection().plu, 11);
    // Another workstation renames the PLU and moves it to the other group.
    sql(QStringLiteral("update TPLU set COMMODITY1='Old Brie', WGRP=2 where PLUNUMBER=11"));
    dm().Refresh();
    EXPECT_EQ(tree->topLevelItemCount(), 2) << "the tree was rebuilt";
    ASSERT_EQ(window->selection().level, TreeLevel::Plu);
    EXPECT_EQ(window->selection().plu, 11);
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Old Brie"));
    EXPECT_TRUE(tree->groupItem(2)->isExpanded());

    // A department selection forgets the PLU: the tree is rebuilt, nothing selected.
    tree->setCurrentItem(tree->departmentItem(1));
    dm().Refresh();
    EXPECT_EQ(window->selection().level, TreeLevel::None);

    // A PLU deleted meanwhile is not found again.
    tree->groupItem(1)->setExpanded(true);
    tree->setCurrentItem(tree->pluItem(10));
    sql(QStringLiteral("delete from TPLU where PLUNUMBER=10"));
    dm().Refresh();
    EXPECT_EQ(window->selection().level, TreeLevel::None);

    // A failing look-up warns and leaves the tree as it was.
    tree->groupItem(2)->setExpanded(true);
    tree->setCurrentItem(tree->pluItem(11));
    sql(QStringLiteral("drop table TPLU"));
    MessageBoxAnswerer answers({QMessageBox::Ok});
    window->ReselectLastPlu();
    EXPECT_EQ(answers.texts, QStringList{"Error in the process of searching for PLU!"});
    EXPECT_EQ(window->selection().plu, 11);
}

// The server drops the data module's connection (a restart of the server): a
// failed step, or a failed refresh, has the connection opened again, the main
// window's status line says so, and the next step works.
TEST_P(PeriodicRefreshTest, ADroppedConnectionIsOpenedAgainAndTheStatusLineSaysSo) {
    if (engine() != catalogue::Engine::PostgreSQL)
        GTEST_SKIP() << "only a database server drops a connection";
    auto window = openWindow();
    QLabel* status = window->connectionPanel();
    EXPECT_TRUE(status->text().isEmpty());
    const catalogue::Numbering& numbering = dm().operations().numbering;
    const auto dropConnection = [&] {
        status->clear();
        const int pid = backendPid(dm().connection());
        sql(QStringLiteral("select pg_terminate_backend(?)"), {pid});
        for (int i = 0; i < 500 && value(QStringLiteral("select count(*) from pg_stat_activity "
                                                        "where pid = ?"),
                                         {pid})
                                           .toInt() != 0;
             ++i)
            QTest::qWait(10);
    };
    const QString restored =
        QStringLiteral("The connection to the database was lost and has been opened again");
    const struct {
        const char* what;
        std::function<void()> fail;
    } cases[] = {
        {"a failed step", [&] { EXPECT_EQ(numbering.NextDepartmentNumber(), 0); }},
        {"a failed refresh", [&] { dm().Refresh(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dropConnection();
        errors().clear();
        c.fail();
        QCoreApplication::processEvents();
        EXPECT_EQ(status->text(), restored);
        EXPECT_EQ(numbering.NextDepartmentNumber(), 2) << reportsText();
    }
}

ZENDRA_ON_BOTH_ENGINES(PeriodicRefreshTest);

} // namespace
} // namespace zendra::test
