// The scale operator windows: numbering with the 9994 limit, what can be typed,
// editing, the delete confirmation and a database error; screenshots.
#include "ui_fixture.h"
#include "window_screenshot.h"

#include "ui/editor/scale_operator_dialog.h"
#include "ui/editor/scale_operators_form.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Every test runs logged in as the administrator.
class ScaleOperatorsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
    }
    // Each operator gets password 1234 and the PLU range 1 to 500.
    void addOperator(int id, const QString& name) {
        sql(QStringLiteral("insert into ScaleOpers (ID, NAME, PASSWD, STARTPLU, ENDPLU) values "
                           "(?, ?, '1234', 1, 500)"),
            {id, name});
    }
    int count() { return value(QStringLiteral("select count(*) from ScaleOpers")).toInt(); }
};

TEST_P(ScaleOperatorsTest, NewOperatorTakesTheNextFreeIdentifierUpTo9994) {
    const struct {
        std::vector<int> existing;
        int expectedId; // 0: refused
    } cases[] = {{{}, 1}, {{2, 3}, 1}, {{1, 2, 5}, 3}, {{9993}, 1}, {{1, 9994}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedId);
        // The table is emptied so each case sees only its own operators.
        sql(QStringLiteral("delete from ScaleOpers"));
        for (int id : c.existing)
            addOperator(id, QStringLiteral("op%1").arg(id));
        TfrmScaleOper dialog(dm(), std::nullopt);
        dialog.nameField()->setText(QStringLiteral("Anna"));
        // With no answers queued, any box would be answered Cancel. The empty texts check proves
        // that a free number raises no message.
        MessageBoxAnswerer answers;
        dialog.OkCommand();
        EXPECT_TRUE(answers.texts.isEmpty());
        EXPECT_EQ(value(QStringLiteral("select ID from ScaleOpers where NAME='Anna'")).toInt(),
                  c.expectedId);
    }
    // 1..9994 all taken: the 9995th is refused and nothing is stored.
    sql(QStringLiteral("delete from ScaleOpers"));
    // Ten inserts fill 1 to 9994: nine of 1000 rows and a last one of 994 rows (9001 to 9994).
    for (int first = 1; first <= 9994; first += 1000) {
        QStringList rows;
        for (int id = first; id <= std::min(first + 999, 9994); ++id)
            rows << QStringLiteral("(%1, 'o%1', 0, 0)").arg(id);
        sql(QStringLiteral("insert into ScaleOpers (ID, NAME, STARTPLU, ENDPLU) values ") +
            rows.join(u','));
    }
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
        // Letters, the minus sign and the space are dropped, so "1a2-3 4567" leaves "123456".
        QTest::keyClicks(field, QStringLiteral("1a2-3 4567"));
        EXPECT_EQ(field->text(), QStringLiteral("123456")) << field->objectName().toStdString();
        // Backspace still works in the filtered field and removes the last digit.
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), QStringLiteral("12345"));
    }
    EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.nameField()->maxLength(), 16);
}

TEST_P(ScaleOperatorsTest, ListEditsAndDeletesOnlyOnYes) {
    addOperator(1, QStringLiteral("Anna"));
    addOperator(2, QStringLiteral("Boris"));
    TfrmScaleOpers window(dm());
    // Rows follow the inserted order, and column 1 holds the name.
    ASSERT_EQ(window.grid()->rowCount(), 2);
    EXPECT_EQ(window.grid()->item(1, 1)->text(), QStringLiteral("Boris"));

    // A dialog built with an existing operator edits row 2 instead of adding a new one.
    TfrmScaleOper edit(
        dm(), catalogue::ScaleOperator{2, QStringLiteral("Boris"), QStringLiteral("1234"), 1, 500});
    edit.lastPluField()->setText(QStringLiteral("900"));
    edit.OkCommand();
    EXPECT_EQ(value(QStringLiteral("select ENDPLU from ScaleOpers where ID=2")).toInt(), 900);

    // Row 1 is Boris, so each DeleteCommand below asks about him.
    window.grid()->selectRow(1);
    {
        // No leaves both rows, so only Yes deletes.
        MessageBoxAnswerer no({QMessageBox::No});
        window.DeleteCommand();
        EXPECT_EQ(no.texts, QStringList{"Are you sure you want to delete this operator?"});
        EXPECT_EQ(count(), 2);
    }
    {
        MessageBoxAnswerer yes({QMessageBox::Yes});
        window.DeleteCommand();
        EXPECT_EQ(count(), 1);
        // The grid is refreshed after the delete, not only the table.
        EXPECT_EQ(window.grid()->rowCount(), 1);
    }

    // A name already taken is refused by the database; the window says so and
    // stays open.
    TfrmScaleOper duplicate(dm(), std::nullopt);
    // Anna (ID 1) is still stored, so this name collides with hers.
    duplicate.nameField()->setText(QStringLiteral("Anna"));
    MessageBoxAnswerer error({QMessageBox::Ok});
    duplicate.OkCommand();
    ASSERT_EQ(error.texts.size(), 1);
    EXPECT_TRUE(error.texts[0].startsWith(QStringLiteral("Error working with database: \n")));
    // A result of 0 means the dialog was not accepted and stays open for a correction.
    EXPECT_EQ(duplicate.result(), 0);
    EXPECT_EQ(count(), 1);
}

TEST_P(ScaleOperatorsTest, WindowsDrawThemselves) {
    addOperator(1, QStringLiteral("Anna"));
    TfrmScaleOpers window(dm());
    window.show();
    saveScreenshot(window, "ui-operators.png");
    TfrmScaleOper dialog(
        dm(), catalogue::ScaleOperator{1, QStringLiteral("Anna"), QStringLiteral("1234"), 1, 500});
    dialog.show();
    saveScreenshot(dialog, "ui-operator.png");
}

ZENDRA_ON_BOTH_ENGINES(ScaleOperatorsTest);

} // namespace
} // namespace zendra::test
