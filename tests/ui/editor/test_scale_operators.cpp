// The scale operator windows: numbering with the 9994 limit, what can be typed,
// editing, the delete confirmation and a database error; screenshots.
#include "ui/ui_fixture.h"
#include "ui/window_screenshot.h"

#include "ui/editor/scale_operator_dialog.h"
#include "ui/editor/scale_operators_form.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Each test in this fixture starts logged in, with the ScaleOpers table open to direct SQL through
// sql() and value().
class ScaleOperatorsTest : public UiTest {
protected:
    // A fatal failure or skip in the base SetUp returns at once, so logIn is never tried on a
    // fixture that is not ready.
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
    }
    // Each operator added this way gets password '1234' and PLU range 1 to 500, so the edit test
    // at 114 can rebuild the same record.
    void addOperator(int id, const QString& name) {
        sql(QStringLiteral("insert into ScaleOpers (ID, NAME, PASSWD, STARTPLU, ENDPLU) values "
                           "(?, ?, '1234', 1, 500)"),
            {id, name});
    }
    // Counts rows straight from the table, not from the grid, so it shows what was really stored
    // or deleted.
    int count() { return value(QStringLiteral("select count(*) from ScaleOpers")).toInt(); }
    // Operators 1..last, in statements of a thousand rows.
    void addOperators(int last) {
        // Rows are batched a thousand to a statement; for last = 9994 that makes ten inserts
        // starting at 1, 1001, …, 9001, and the final one covers 9001..9994. Names are 'o' plus
        // the id, the PLU range is 0..0, and PASSWD is left out.
        for (int first = 1; first <= last; first += 1000) {
            QStringList rows;
            for (int id = first; id <= std::min(first + 999, last); ++id)
                rows << QStringLiteral("(%1, 'o%1', 0, 0)").arg(id);
            sql(QStringLiteral("insert into ScaleOpers (ID, NAME, STARTPLU, ENDPLU) values ") +
                rows.join(u','));
        }
    }
    // Reads the display text through the grid's model, with zero-based row and column. Column 1
    // holds the operator name, as the check at 112 shows.
    static QString cell(const TfrmScaleOpers& window, int row, int column) {
        return window.grid()->model()->index(row, column).data().toString();
    }
};

// Counts how often the grid measures a cell.
class MeasuringDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Counts each call and then measures as usual, so the grid lays out just as it would without
    // it. measured is mutable because sizeHint is const.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int measured = 0;
};

// Each case expects the lowest identifier not yet taken. For example, {1, 2, 5} gives 3, {9993}
// gives 1 because 1 is free, and {1, 9994} gives 2.
TEST_P(ScaleOperatorsTest, NewOperatorTakesTheNextFreeIdentifierUpTo9994) {
    const struct {
        std::vector<int> existing;
        int expectedId; // 0: refused
    } cases[] = {{{}, 1}, {{2, 3}, 1}, {{1, 2, 5}, 3}, {{9993}, 1}, {{1, 9994}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedId);
        // Every case starts from an empty table, so identifiers left by the previous case cannot
        // change the free number.
        sql(QStringLiteral("delete from ScaleOpers"));
        for (int id : c.existing)
            addOperator(id, QStringLiteral("op%1").arg(id));
        // Passing std::nullopt, unlike the ScaleOperator given at 114, opens the dialog on a new
        // record that has no identifier yet.
        TfrmScaleOper dialog(dm(), std::nullopt);
        dialog.nameField()->setText(QStringLiteral("Anna"));
        // The answerer has no answers, and the check below requires that saving showed no message
        // box at all.
        MessageBoxAnswerer answers;
        dialog.OkCommand();
        EXPECT_TRUE(answers.texts.isEmpty());
        EXPECT_EQ(value(QStringLiteral("select ID from ScaleOpers where NAME='Anna'")).toInt(),
                  c.expectedId);
    }
    // 1..9994 all taken: the 9995th is refused and nothing is stored.
    sql(QStringLiteral("delete from ScaleOpers"));
    // This fills every identifier from 1 to 9994, so none is left for the new operator.
    addOperators(9994);
    ASSERT_EQ(count(), 9994);
    TfrmScaleOper dialog(dm(), std::nullopt);
    dialog.nameField()->setText(QStringLiteral("Late"));
    MessageBoxAnswerer answers({QMessageBox::Ok});
    dialog.OkCommand();
    EXPECT_EQ(answers.texts, QStringList{"Couldn't add operator: no more operators allowed"});
    EXPECT_EQ(count(), 9994);
}

TEST_P(ScaleOperatorsTest, OnlyDigitsCanBeTypedAndThePasswordIsMasked) {
    TfrmScaleOper dialog(dm(), std::nullopt);
    for (QLineEdit* field :
         {dialog.passwordField(), dialog.firstPluField(), dialog.lastPluField()}) {
        // The typed text mixes a letter, a minus sign and a space among the digits. Only the
        // digits may land, giving "123456".
        QTest::keyClicks(field, QStringLiteral("1a2-3 4567"));
        EXPECT_EQ(field->text(), QStringLiteral("123456")) << field->objectName().toStdString();
        // Backspace must still work in a field that filters input, taking "123456" down to
        // "12345".
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), QStringLiteral("12345"));
    }
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.nameField()->maxLength(), 16);
}

// Operators 1 and 2 are shown in identifier order, so grid row 1 is Boris.
TEST_P(ScaleOperatorsTest, ListEditsAndDeletesOnlyOnYes) {
    addOperator(1, QStringLiteral("Anna"));
    addOperator(2, QStringLiteral("Boris"));
    TfrmScaleOpers window(dm());
    ASSERT_EQ(window.grid()->model()->rowCount(), 2);
    EXPECT_EQ(cell(window, 1, 1), QStringLiteral("Boris"));

    TfrmScaleOper edit(
        dm(), catalogue::ScaleOperator{2, QStringLiteral("Boris"), QStringLiteral("1234"), 1, 500});
    // Only the last PLU changes; the other fields keep the values addOperator stored for id 2.
    edit.lastPluField()->setText(QStringLiteral("900"));
    edit.OkCommand();
    EXPECT_EQ(value(QStringLiteral("select ENDPLU from ScaleOpers where ID=2")).toInt(), 900);

    // DeleteCommand acts on the selected grid row, which here is Boris.
    window.grid()->selectRow(1);
    {
        // Each DeleteCommand gets its own answerer in its own block. The No answer must leave both
        // rows in place.
        MessageBoxAnswerer no({QMessageBox::No});
        window.DeleteCommand();
        EXPECT_EQ(no.texts, QStringList{"Are you sure you want to delete this operator?"});
        EXPECT_EQ(count(), 2);
    }
    {
        MessageBoxAnswerer yes({QMessageBox::Yes});
        window.DeleteCommand();
        EXPECT_EQ(count(), 1);
        // The grid must be refilled after the delete, not just the table changed.
        EXPECT_EQ(window.grid()->model()->rowCount(), 1);
    }

    // A name already taken is refused by the database; the window says so and
    // stays open.
    TfrmScaleOper duplicate(dm(), std::nullopt);
    // Anna (id 1) is still in the table after Boris was deleted, so this new record repeats a name
    // that is already taken.
    duplicate.nameField()->setText(QStringLiteral("Anna"));
    MessageBoxAnswerer error({QMessageBox::Ok});
    duplicate.OkCommand();
    ASSERT_EQ(error.texts.size(), 1);
    EXPECT_TRUE(error.texts[0].startsWith(QStringLiteral("Error working with database: \n")));
    // result() 0 is QDialog::Rejected, meaning the dialog was not accepted after the error. The
    // count of 1 confirms nothing was stored.
    EXPECT_EQ(duplicate.result(), 0);
    EXPECT_EQ(count(), 1);
}

// Refilling the shown list after New, Edit or Delete measures its cells a
// bounded number of times, not every cell for every cell set.
TEST_P(ScaleOperatorsTest, AFullListIsRefilledAtOnce) {
    // The table is filled before the window opens, so the first fill of the grid is not measured.
    addOperators(9994);
    TfrmScaleOpers window(dm());
    window.show();
    QApplication::processEvents();
    ASSERT_EQ(window.grid()->model()->rowCount(), 9994);
    // The delegate is parented to the grid, which then owns it. It is installed after the first
    // fill, so only measurements made by the refill are counted.
    auto* delegate = new MeasuringDelegate(window.grid());
    window.grid()->setItemDelegate(delegate);
    // NewCommand opens the operator dialog modally. Every 5 ms this timer rejects whichever such
    // dialog is active, so the call returns without adding a row.
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<TfrmScaleOper*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    cancel.start(5);
    window.NewCommand();
    QApplication::processEvents();
    EXPECT_EQ(window.grid()->model()->rowCount(), 9994);
    EXPECT_EQ(cell(window, 9993, 1), QStringLiteral("o9994"));
    // The limit is 9994 × 4 = 39976, one measurement for each cell of a four-column list. The
    // refill must stay below it.
    EXPECT_LT(delegate->measured, 9994 * 4) << "fewer measurements than the list has cells";
    // The name column must be wider than its heading text, so the heading is shown in full and not
    // cut off.
    EXPECT_GT(window.grid()->columnWidth(1),
              window.grid()->horizontalHeader()->fontMetrics().horizontalAdvance(
                  QStringLiteral("Operator name")))
        << "headings in full";
}

TEST_P(ScaleOperatorsTest, WindowsDrawThemselves) {
    addOperator(1, QStringLiteral("Anna"));
    TfrmScaleOpers window(dm());
    window.show();
    // Screenshots of the list window and the edit dialog, each taken while the window is shown
    // with one operator in it.
    saveScreenshot(window, "ui-operators.png");
    TfrmScaleOper dialog(
        dm(), catalogue::ScaleOperator{1, QStringLiteral("Anna"), QStringLiteral("1234"), 1, 500});
    dialog.show();
    saveScreenshot(dialog, "ui-operator.png");
}

// TEST_P tests run only after they are instantiated; this macro does that for the fixture.
ZENDRA_ON_BOTH_ENGINES(ScaleOperatorsTest);

} // namespace
} // namespace zendra::test
