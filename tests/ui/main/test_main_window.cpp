// The main window on a real database: the lazy tree, rights, search, create and
// delete with their confirmations, copy and paste of PLU properties, and a
// screenshot of the window.
#include "ui/ui_fixture.h"

#include "ui/main/catalogue_tree.h"
#include "ui/main/property_list.h"
#include "ui/main/tree_form.h"
#include "ui/widgets/keyboard_access.h"

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSet>

using namespace zendra::ui;

namespace zendra::test {
namespace {

class MainWindowTest : public UiTest {
protected:
    // The window is shown before it is returned, so tests can use visibility and current-item
    // behaviour on it.
    std::unique_ptr<TTreeForm> openWindow() {
        auto window = std::make_unique<TTreeForm>(dm(), TreeFormOptions{false, {}});
        window->show();
        return window;
    }
    // A small catalogue: department 1 with groups 1 and 2, department 2 empty.
    void smallCatalogue() {
        addDepartment(1, QStringLiteral("Dairy"));
        addDepartment(2, QStringLiteral("Bakery"));
        addGroup(1, 1, QStringLiteral("Cheese"));
        addGroup(2, 1, QStringLiteral("Milk"));
        addPlu(12, 1, QStringLiteral("Gouda"));
        addPlu(10, 1, QStringLiteral("Edam"));
        addPlu(11, 1, QStringLiteral("Brie"));
    }
    static QStringList childCaptions(const QTreeWidgetItem* item) {
        QStringList captions;
        for (int i = 0; i < item->childCount(); ++i)
            captions << item->child(i)->text(0);
        return captions;
    }
};

// Departments are top-level nodes and open one level on their own, showing groups but no PLUs yet.
TEST_P(MainWindowTest, TreeOpensDepartmentsOneLevelAndBuildsPlusOnlyWhenAGroupExpands) {
    smallCatalogue();
    logIn();
    auto window = openWindow();
    CatalogueTree* tree = window->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* dairy = tree->topLevelItem(0);
    QTreeWidgetItem* bakery = tree->topLevelItem(1);
    EXPECT_TRUE(dairy->isExpanded());
    EXPECT_EQ(childCaptions(dairy), (QStringList{"Cheese", "Milk"}));
    EXPECT_EQ(bakery->childCount(), 0) << "a department without groups has no expand mark";

    QTreeWidgetItem* cheese = dairy->child(0);
    // Before expanding, a group holds one placeholder child with level None. Expanding replaces it
    // with PLU nodes in number order 10, 11, 12.
    ASSERT_EQ(cheese->childCount(), 1);
    EXPECT_EQ(CatalogueTree::levelOf(cheese->child(0)), TreeLevel::None) << "placeholder only";
    cheese->setExpanded(true);
    EXPECT_EQ(childCaptions(cheese), (QStringList{"Edam", "Brie", "Gouda"})) << "PLU number order";

    QTreeWidgetItem* milk = dairy->child(1);
    // Milk has no PLUs but still shows the mark; expanding finds nothing and removes the
    // placeholder, leaving 0 children.
    EXPECT_EQ(milk->childCount(), 1) << "a group always has an expand mark";
    milk->setExpanded(true);
    EXPECT_EQ(milk->childCount(), 0);

    // Name order when TreeOrderType is 0; the four name lines when AutoCommodity is off.
    dm().settings().PLU.TreeOrderType = 0;
    dm().settings().PLU.AutoCommodity = false;
    sql(QStringLiteral("update TPLU set COMMODITY2='-2' where PLUNUMBER=11"));
    window->UpdateTree();
    // UpdateTree rebuilds the nodes, so the group node is fetched again rather than reused.
    cheese = tree->groupItem(1);
    cheese->setExpanded(true);
    EXPECT_EQ(childCaptions(cheese), (QStringList{"Brie-2", "Edam", "Gouda"}));
}

TEST_P(MainWindowTest, ApprovalFilterListsOnlyTheChosenPlus) {
    smallCatalogue();
    // PLU 10 is approved and 11 is not. PLU 12 has no TPLU2 row and is listed under "Not
    // confirmed" with Brie.
    sql(QStringLiteral("insert into TPLU2 (PLUNUMBER, APPROVED) values (10, ?)"), {true});
    sql(QStringLiteral("insert into TPLU2 (PLUNUMBER, APPROVED) values (11, ?)"), {false});
    // With ConfirmNewPlu on, the filter bar must be visible in the window.
    dm().settings().Communication.ConfirmNewPlu = true;
    logIn();
    auto window = openWindow();
    EXPECT_TRUE(window->filterBar()->isVisibleTo(window.get()));
    const struct {
        const char* button;
        QStringList captions;
    } cases[] = {{"Confirmed", {"Edam"}},
                 {"Not confirmed", {"Brie", "Gouda"}},
                 {"All", {"Edam", "Brie", "Gouda"}}};
    for (const auto& c : cases) {
        for (QRadioButton* button : window->filterBar()->findChildren<QRadioButton*>()) {
            // Button labels are compared after withoutMnemonic, so a mnemonic marker in the text
            // does not stop a match.
            if (withoutMnemonic(button->text()) == QString::fromUtf8(c.button))
                button->click();
        }
        // The group node is fetched anew and checked for null after each click rather than kept
        // from before.
        QTreeWidgetItem* cheese = window->tree()->groupItem(1);
        ASSERT_NE(cheese, nullptr);
        cheese->setExpanded(true);
        EXPECT_EQ(childCaptions(cheese), c.captions) << c.button;
    }
}

// Only the administrator flag decides the settings menu. Add and delete are disabled only for a
// non-administrator with GroupToDVC on, and upload stays enabled in all four cases.
TEST_P(MainWindowTest, RightsDecideTheSettingsMenuAndTheCatalogueCommands) {
    const struct {
        bool administrator;
        bool groupToDvc;
        bool settingsEnabled;
        bool addDeleteEnabled;
    } cases[] = {{true, false, true, true},
                 {false, false, false, true},
                 {true, true, true, true},
                 {false, true, false, false}};
    for (const auto& c : cases) {
        // Each case gets a new data module, so the login and setting of one case do not carry into
        // the next.
        recreateDm();
        logIn(c.administrator);
        dm().settings().Communication.GroupToDVC = c.groupToDvc;
        auto window = openWindow();
        SCOPED_TRACE(testing::Message()
                     << "administrator " << c.administrator << ", GroupToDVC " << c.groupToDvc);
        EXPECT_EQ(window->settingsMenu()->menuAction()->isEnabled(), c.settingsEnabled);
        EXPECT_EQ(window->action("add")->isEnabled(), c.addDeleteEnabled);
        EXPECT_EQ(window->action("delete")->isEnabled(), c.addDeleteEnabled);
        EXPECT_TRUE(window->action("upload")->isEnabled());
    }
}

TEST_P(MainWindowTest, SearchFindsByNumberAndByNameAndRefusesBadInput) {
    smallCatalogue();
    addGroup(3, 2, QStringLiteral("Bread"));
    addPlu(5, 3, QStringLiteral("abc loaf"));
    addPlu(6, 3, QStringLiteral("Rye"));
    addPlu(7, 3, QStringLiteral("ABC rolls"));
    // Name matches for "abc" are 5, 7 and 8, and 5 comes first by number. Its group 3 holds
    // matches 5 and 7, so 7 is selected; "ABC rolls" matching also shows the comparison ignores
    // case.
    addPlu(8, 1, QStringLiteral("Abcd cheese")); // later in number order than PLU 5
    logIn();
    auto window = openWindow();
    const struct {
        const char* text;
        bool byName;
        const char* message; // empty: found
        qint64 selected;
    } cases[] = {
        {"", false, "Input data to search for!", 0},
        {"12a", false, "Invalid PLU number", 0},
        {"99", false, "PLU not found", 0},
        {"zzz", true, "PLU not found", 0},
        {"11", false, "", 11},
        {"abc", true, "", 7}, // group of PLU 5; the last PLU there containing "ABC"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        window->searchField()->setText(QString::fromUtf8(c.text));
        (c.byName ? window->searchByName() : window->searchByNumber())->setChecked(true);
        // Clearing the current node first makes the selection checked below come from this search,
        // not from the previous case.
        window->tree()->setCurrentItem(nullptr);
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window->Search();
        // An empty message string means the case expects a PLU to be found.
        if (*c.message) {
            EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.message)});
            continue;
        }
        EXPECT_TRUE(answers.texts.isEmpty());
        EXPECT_EQ(window->selection().level, TreeLevel::Plu);
        EXPECT_EQ(window->selection().plu, c.selected);
    }
}

TEST_P(MainWindowTest, AFailedSearchIsReportedOnceInItsWarning) {
    smallCatalogue();
    logIn();
    auto window = openWindow();
    // Dropping TPLU after the window opened makes both search kinds fail inside Search. Any errors
    // from earlier are cleared first.
    sql(QStringLiteral("drop table TPLU"));
    errors().clear();
    for (bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by name" : "by number");
        window->searchField()->setText(QStringLiteral("11"));
        (byName ? window->searchByName() : window->searchByNumber())->setChecked(true);
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window->Search();
        EXPECT_EQ(answers.texts, QStringList{"Error in the process of searching for PLU!"});
        // The failure must show only the warning box and add nothing to errors().
        EXPECT_TRUE(errors().reports().empty()) << reportsText();
    }
}

TEST_P(MainWindowTest, EmptyCatalogueDeletesNothingAndAddCreatesADepartment) {
    logIn();
    auto window = openWindow();
    EXPECT_EQ(window->tree()->topLevelItemCount(), 0);
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        // With nothing in the tree, Delete must return without asking anything.
        window->DeleteCommand();
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    // With no node selected, Add creates a department: one node and one TDEPART row, while the
    // selection stays at level None.
    window->AddCommand();
    ASSERT_EQ(window->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from TDEPART")).toInt(), 1);
    EXPECT_EQ(window->selection().level, TreeLevel::None);
}

TEST_P(MainWindowTest, DeletionsAskFirstAndRefuseADepartmentWithGroups) {
    smallCatalogue();
    logIn();
    auto window = openWindow();
    CatalogueTree* tree = window->tree();

    // Department 1 still holds groups, so Delete only warns and both TDEPART rows stay.
    tree->setCurrentItem(tree->departmentItem(1));
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window->DeleteCommand();
        EXPECT_EQ(answers.texts, QStringList{"Delete groups of the section!"});
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from TDEPART")).toInt(), 2);

    // Group: Cancel keeps it, OK deletes it with its PLUs; the department is selected.
    tree->setCurrentItem(tree->groupItem(1));
    {
        MessageBoxAnswerer answers({QMessageBox::Cancel});
        window->DeleteCommand();
        EXPECT_EQ(answers.texts, QStringList{"Delete the group and all binded PLU's?"});
    }
    // Cancel leaves all three PLUs of group 1 in TPLU.
    EXPECT_EQ(value(QStringLiteral("select count(*) from TPLU")).toInt(), 3);
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window->DeleteCommand();
    }
    // Ok deletes group 1 together with its three PLUs, removes its node and selects its
    // department.
    EXPECT_EQ(value(QStringLiteral("select count(*) from TPLU")).toInt(), 0);
    EXPECT_EQ(tree->groupItem(1), nullptr);
    EXPECT_EQ(window->selection().level, TreeLevel::Department);
    EXPECT_EQ(window->selection().department, 1);

    // The empty department goes after its confirmation.
    tree->setCurrentItem(tree->departmentItem(2));
    {
        // Department 2 never had groups, so it is deleted once "Delete section?" is answered.
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window->DeleteCommand();
        EXPECT_EQ(answers.texts, QStringList{"Delete section?"});
    }
    EXPECT_EQ(tree->departmentItem(2), nullptr);
}

TEST_P(MainWindowTest, CreatingAndDeletingPlusChangesOnlyTheirGroup) {
    smallCatalogue();
    logIn();
    auto window = openWindow();
    CatalogueTree* tree = window->tree();
    QTreeWidgetItem* cheese = tree->groupItem(1);
    cheese->setExpanded(true);
    tree->setCurrentItem(cheese->child(0));
    // The new PLU's WGRP must be group 1, and the group must show it as a fourth node.
    window->AddCommand(); // at PLU level: a new PLU in the same group
    ASSERT_EQ(window->selection().level, TreeLevel::Plu);
    const qint64 created = window->selection().plu;
    EXPECT_EQ(value(QStringLiteral("select WGRP from TPLU where PLUNUMBER=?"), {created}).toInt(),
              1);
    EXPECT_EQ(tree->groupItem(1)->childCount(), 4);

    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window->DeleteCommand();
        EXPECT_EQ(answers.texts, QStringList{"Delete PLU?"});
    }
    EXPECT_EQ(tree->groupItem(1)->childCount(), 3);
    // An invalid value means no TPLU row is left for the created number.
    EXPECT_FALSE(
        value(QStringLiteral("select PLUNUMBER from TPLU where PLUNUMBER=?"), {created}).isValid());

    // A group or PLU selected: no department can be added there.
    tree->setCurrentItem(tree->groupItem(2));
    // CreateDepartment with a group current must only warn.
    MessageBoxAnswerer warning({QMessageBox::Ok});
    window->CreateDepartment();
    EXPECT_EQ(warning.texts, QStringList{"Section level not selected!"});
}

// Building a group's PLU nodes again (collapse and expand) must leave the
// window's selection on the tree's current node: department codes are not group
// codes, so a stale PLU selection would add to or delete from the wrong place.
TEST_P(MainWindowTest, SelectionFollowsTheCurrentNodeWhenItsGroupIsBuiltAgain) {
    // Group 7 sits in department 1 and department 7 holds group 5. Code 7 is thus both a group and
    // a department, so a stale selection holding 7 would act on the wrong object.
    addDepartment(1);
    addGroup(7, 1);
    addDepartment(7);
    addGroup(5, 7);
    addPlu(100500, 5, QStringLiteral("Gouda"));
    addPlu(100502, 5, QStringLiteral("Edam"));
    logIn();
    auto window = openWindow();
    CatalogueTree* tree = window->tree();
    const auto collapseAndExpand = [tree] {
        tree->groupItem(5)->setExpanded(false);
        tree->groupItem(5)->setExpanded(true);
    };
    // The selection's level must equal the current node's, and its plu or group code must equal
    // the node's key. The ASSERT there returns only from the lambda.
    const auto expectSelectionOnCurrentNode = [&] {
        const QTreeWidgetItem* current = tree->currentItem();
        ASSERT_EQ(window->selection().level, CatalogueTree::levelOf(current));
        const qint64 key = CatalogueTree::keyOf(current);
        EXPECT_EQ(window->selection().level == TreeLevel::Plu ? window->selection().plu
                                                              : window->selection().group,
                  key);
    };
    tree->groupItem(5)->setExpanded(true);

    // The PLU is still there: it stays selected, and Add makes a PLU in its group.
    tree->setCurrentItem(tree->pluItem(100500));
    // Collapsing and expanding builds group 5's PLU nodes again, and PLU 100500 must come back as
    // the current node.
    collapseAndExpand();
    EXPECT_EQ(tree->currentItem(), tree->pluItem(100500));
    expectSelectionOnCurrentNode();
    // The new PLU must land in group 5, the group of the selected PLU.
    window->AddCommand();
    ASSERT_EQ(window->selection().level, TreeLevel::Plu);
    const qint64 created = window->selection().plu;
    EXPECT_EQ(value(QStringLiteral("select WGRP from TPLU where PLUNUMBER=?"), {created}).toInt(),
              5);

    // Delete removes the PLU that is shown selected, and only its node.
    tree->setCurrentItem(tree->pluItem(100500));
    // After the rebuild, Delete must still target 100500. 100502 keeps both its row and its node.
    collapseAndExpand();
    {
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window->DeleteCommand();
        EXPECT_EQ(answers.texts, QStringList{"Delete PLU?"});
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from TPLU where PLUNUMBER=100500")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("select count(*) from TPLU where PLUNUMBER=100502")).toInt(), 1);
    ASSERT_NE(tree->groupItem(5), nullptr);
    EXPECT_EQ(tree->pluItem(100500), nullptr);
    EXPECT_NE(tree->pluItem(100502), nullptr);

    // The PLU went meanwhile (another workstation): the group is selected.
    tree->setCurrentItem(tree->pluItem(100502));
    // The row is removed behind the window's back. Rebuilding then finds no node for 100502, so
    // group 5 becomes current and selected.
    sql(QStringLiteral("delete from TPLU where PLUNUMBER=100502"));
    collapseAndExpand();
    EXPECT_EQ(tree->currentItem(), tree->groupItem(5));
    expectSelectionOnCurrentNode();
    EXPECT_EQ(window->selection().group, 5);
}

TEST_P(MainWindowTest, CopiedPluPropertiesArePastedIntoTheSelectedPlu) {
    smallCatalogue();
    sql(QStringLiteral("update TPLU set SELLDATE=9, USEDDATE=4 where PLUNUMBER=10"));
    logIn();
    auto window = openWindow();
    CatalogueTree* tree = window->tree();
    tree->groupItem(1)->setExpanded(true);
    // Nothing has been copied yet, so Paste starts disabled.
    EXPECT_FALSE(window->action("pastePlu")->isEnabled());

    tree->setCurrentItem(tree->pluItem(10));
    EXPECT_TRUE(window->action("copyPlu")->isEnabled());
    // SELLDATE 9 and USEDDATE 4 of PLU 10 are copied, then pasted into PLU 11.
    window->CopyPluProperties();
    tree->setCurrentItem(tree->pluItem(11));
    ASSERT_TRUE(window->action("pastePlu")->isEnabled());
    window->PastePluProperties();
    EXPECT_EQ(value(QStringLiteral("select SELLDATE from TPLU where PLUNUMBER=11")).toInt(), 9);
    EXPECT_EQ(value(QStringLiteral("select USEDDATE from TPLU where PLUNUMBER=11")).toInt(), 4);
    bool shown = false;
    // The property list shown for PLU 11 must already carry the pasted "Sell By(days)" value 9.
    for (const auto& [parameter, shownValue] : window->properties()->rows())
        shown |= parameter == QStringLiteral("Sell By(days)") && shownValue == QStringLiteral("9");
    EXPECT_TRUE(shown) << "the property list is filled again";

    // At group level there is no PLU to copy from or paste into, so both actions are disabled.
    tree->setCurrentItem(tree->groupItem(1));
    EXPECT_FALSE(window->action("copyPlu")->isEnabled());
    EXPECT_FALSE(window->action("pastePlu")->isEnabled());
}

TEST_P(MainWindowTest, PropertyListShowsBindingsAndPluFields) {
    smallCatalogue();
    sql(QStringLiteral("update TPLU set GOODSTYPE=1, EANDATA='2200010' where PLUNUMBER=10"));
    // Two WAAGLOAD rows with ObjNUM 1 and WAGNum 1 and 4 give group 1 two bindings. Group 2 has
    // none and shows "Not defined".
    sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, 1, 10)"));
    sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, 4, 10)"));
    logIn();
    auto window = openWindow();
    CatalogueTree* tree = window->tree();
    tree->setCurrentItem(tree->groupItem(1));
    ASSERT_FALSE(window->properties()->rows().isEmpty());
    EXPECT_EQ(window->properties()->rows().first().second, QStringLiteral(" ->RS232 ->4"));
    tree->setCurrentItem(tree->groupItem(2));
    EXPECT_EQ(window->properties()->rows().first().second, QStringLiteral("Not defined"));

    tree->groupItem(1)->setExpanded(true);
    tree->setCurrentItem(tree->pluItem(10));
    QMap<QString, QString> rows;
    for (const auto& [parameter, shownValue] : window->properties()->rows())
        rows.insert(parameter, shownValue);
    EXPECT_EQ(rows.value("Uploading into device: "), QStringLiteral(" ->1 ->4"));
    // GOODSTYPE 1 is shown as "non-weight", and for that type the Pricebase row stays empty.
    EXPECT_EQ(rows.value("PLU Type"), QStringLiteral("non-weight"));
    EXPECT_EQ(rows.value("Pricebase"), QString()) << "no price base for non-weight goods";
    EXPECT_EQ(rows.value("Unit Price"), QStringLiteral("1.50"));
    EXPECT_EQ(rows.value("Barcode"), QStringLiteral("2200010"));
}

TEST_P(MainWindowTest, ScreenshotOfASmallCatalogueIsNotBlank) {
    // The picture is taken on the SQLite run only; the other engine's run is skipped.
    if (engine() != catalogue::Engine::SQLite)
        GTEST_SKIP() << "one picture is enough";
    smallCatalogue();
    logIn();
    auto window = openWindow();
    window->resize(900, 600);
    window->tree()->groupItem(1)->setExpanded(true);
    window->tree()->setCurrentItem(window->tree()->pluItem(10));
    QApplication::processEvents();
    const QImage image = window->grab().toImage();
    const QString path = QStringLiteral(ZENDRA_BINARY_DIR "/ui-main-window.png");
    ASSERT_TRUE(image.save(path));
    QSet<QRgb> colours;
    // Every fourth pixel in both directions is sampled, 225 × 150 = 33750 samples at 900 × 600.
    // More than 8 distinct colours means controls and text were drawn.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 8) << "the window drew its controls and texts";
}

ZENDRA_ON_BOTH_ENGINES(MainWindowTest);

} // namespace
} // namespace zendra::test
