// The keyboard layout window on a real database: the keyboard drawn for each
// scale type, what keys show, assignment by click written at once, the choice
// grid and its search, the operator key, and the cases that keep the window
// closed.
#include "ui/screenshot_support.h"
#include "ui/ui_fixture.h"

#include "catalogue/schema.h"
#include "ui/settings/keyboard_layout_form.h"
#include "ui/settings/keyboard_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>

using namespace zendra::ui;

namespace zendra::test {
namespace {

class KeyboardLayoutTest : public LocalisedUiTest {
protected:
    // The early return keeps logIn from running on a test that has already failed fatally or was
    // skipped during base setup.
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
    }
    // A scale of the type, number = the last part of its address.
    void addScale(int number, int type, const QString& name) {
        // Each scale gets the address 127.0.0.N from its number, so callers must pass distinct
        // numbers. For example, addScale(3, 7, ...) adds 127.0.0.3. The assertion fails unless the
        // device is actually added.
        ASSERT_EQ(dm().operations().devices.AddDevice(QStringLiteral("127.0.0.%1").arg(number),
                                                      type, name, 0),
                  catalogue::AddDeviceResult::Added);
    }
    void setKey(int device, int key, qint64 value) {
        // The key index is spliced into the column name, while the value and the device are bound.
        // For example, setKey(1, 5, 202) runs "update ScaleKbrd set Key5 = ? where Num = ?" with
        // 202 and 1.
        sql(QStringLiteral("update ScaleKbrd set Key%1 = ? where Num = ?").arg(key),
            {value, device});
    }
    // Reads back the column that setKey writes. toInt turns a null or freed key into 0, which is
    // what the click tests compare against.
    int storedKey(int device, int key) {
        return value(QStringLiteral("select Key%1 from ScaleKbrd where Num = ?").arg(key), {device})
            .toInt();
    }
    // Sets the combo's index and also calls ChooseDevice directly, so the window switches scales
    // without depending on signal delivery. A failed ASSERT here returns only from this helper,
    // and the caller goes on.
    static void chooseDevice(TFKeyType& window, const QString& name) {
        const int index = window.devices()->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        window.devices()->setCurrentIndex(index);
        window.ChooseDevice(index);
    }
    // Finds the first row whose column 0 holds the number and makes it current. If none matches, a
    // non-fatal failure is recorded and the test continues with the old selection.
    static void selectChoice(TFKeyType& window, qint64 number) {
        for (int row = 0; row < window.choices()->rowCount(); ++row) {
            if (window.choices()->item(row, 0)->text() == QString::number(number)) {
                window.choices()->setCurrentCell(row, 0);
                return;
            }
        }
        ADD_FAILURE() << "no choice " << number;
    }
};

// Each case gives a scale type, the key count its keyboard must have, whether the operator
// checkbox shows and the entries of the kind combo. Types 7 and 12 get no keys at all.
TEST_P(KeyboardLayoutTest, EachScaleTypeGetsItsKeyboard) {
    const struct {
        int type;
        int keys;
        bool operatorKey;
        QStringList kinds;
    } cases[] = {{0, 56, false, {"PLU", "Функции"}},
                 {1, 32, false, {"PLU", "Функции"}},
                 {2, 100, true, {"PLU"}},
                 {13, 72, false, {"PLU", "Функции"}},
                 {8, 120, true, {"PLU"}},
                 {9, 96, true, {"PLU"}},
                 {5, 86, false, {"PLU"}},
                 {6, 56, true, {"PLU"}},
                 {7, 0, false, {"PLU"}},
                 {12, 0, false, {"PLU"}}};
    // Numbering from 1 gives each case its own address and a name "Type N" that chooseDevice can
    // find later.
    int number = 1;
    for (const auto& c : cases)
        addScale(number++, c.type, QStringLiteral("Type %1").arg(c.type));
    TFKeyType window(dm());
    ASSERT_TRUE(window.prepare());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        chooseDevice(window, QStringLiteral("Type %1").arg(c.type));
        EXPECT_EQ(window.keyboard()->keyCount(), c.keys);
        // isVisibleTo is used because the window is never shown here, so plain isVisible would
        // always be false.
        EXPECT_EQ(window.operatorKey()->isVisibleTo(&window), c.operatorKey);
        QStringList kinds;
        for (int i = 0; i < window.kind()->count(); ++i)
            kinds << window.kind()->itemText(i);
        EXPECT_EQ(kinds, c.kinds);
    }

    // The self-service keyboard: keys 11 and 12 are the fixed total keys.
    chooseDevice(window, QStringLiteral("Type 5"));
    KeyboardPanel* keyboard = window.keyboard();
    EXPECT_FALSE(keyboard->key(11)->isEnabled());
    EXPECT_FALSE(keyboard->key(12)->isEnabled());
    EXPECT_EQ(keyboard->key(11)->caption(), QStringLiteral("Subtotal"));
    EXPECT_EQ(keyboard->key(12)->caption(), QStringLiteral("Total"));
    EXPECT_TRUE(keyboard->key(86)->isEnabled());
    // The self-service layout is checked for narrower keys, not for an exact width.
    EXPECT_LT(keyboard->key(1)->width(), 50) << "smaller keys";

    // Type 8: key 1 top left, key 61 below the gap.
    chooseDevice(window, QStringLiteral("Type 8"));
    keyboard = window.keyboard();
    EXPECT_EQ(keyboard->key(1)->pos(), QPoint(0, 0));
    EXPECT_EQ(keyboard->key(13)->x(), 0);
    EXPECT_GT(keyboard->key(13)->y(), 0);
    // Key 13 sits at x 0 below key 1, so rows hold 12 keys and key 13's y is one row step. Key 61
    // starts the sixth row (5 × 12 + 1), so without a gap its y would be exactly 5 × rowStep; the
    // test requires more.
    const int rowStep = keyboard->key(13)->y();
    EXPECT_GT(keyboard->key(61)->y(), 5 * rowStep) << "a gap before key 61";
    // Type 0: key 1 bottom left, rows upward.
    chooseDevice(window, QStringLiteral("Type 0"));
    keyboard = window.keyboard();
    // Key 9 is in key 1's column and above it, so a type 0 keyboard has rows of 8 keys that count
    // upward from the bottom row.
    EXPECT_GT(keyboard->key(1)->y(), keyboard->key(9)->y());
    EXPECT_EQ(keyboard->key(1)->x(), keyboard->key(9)->x());
}

TEST_P(KeyboardLayoutTest, KeysShowWhatTheyHold) {
    addScale(1, 0, QStringLiteral("Counter"));
    addScale(2, 6, QStringLiteral("Self"));
    // Key 1 holds a PLU, key 2 a function code (base + 7), and key 3 the bare base, which shows as
    // "err". Key 4 stays empty.
    setKey(1, 1, 312345);
    setKey(1, 2, catalogue::kFunctionKeyBase + 7);
    setKey(1, 3, catalogue::kFunctionKeyBase);
    const struct {
        bool groupToDvc;
        const char* key1;
    } cases[] = {{true, "12345"}, {false, "312345"}};
    for (const auto& c : cases) {
        // The flag is set before each window is built, because the captions are worked out when
        // the window is prepared.
        dm().settings().Communication.GroupToDVC = c.groupToDvc;
        TFKeyType window(dm());
        ASSERT_TRUE(window.prepare());
        KeyboardPanel* keyboard = window.keyboard();
        // With GroupToDVC on, key 1 shows "12345", and with it off the full "312345". The tooltip
        // shows the full stored value in both cases.
        EXPECT_EQ(keyboard->key(1)->caption(), QString::fromLatin1(c.key1));
        EXPECT_EQ(keyboard->key(1)->toolTip(), QStringLiteral("Articul : 312345"));
        EXPECT_EQ(keyboard->key(2)->caption(), QStringLiteral("f7"));
        EXPECT_EQ(keyboard->key(3)->caption(), QStringLiteral("err"));
        EXPECT_EQ(keyboard->key(4)->caption(), QString());
        EXPECT_EQ(keyboard->key(4)->toolTip(), QString()) << "an empty key has no hint";

        chooseDevice(window, QStringLiteral("Self"));
        // On the type 6 scale nothing was stored in keys 55 and 56, yet they show the fixed total
        // captions.
        EXPECT_EQ(window.keyboard()->key(55)->caption(), QStringLiteral("Subtotal"));
        EXPECT_EQ(window.keyboard()->key(56)->caption(), QStringLiteral("Total"));
    }
}

TEST_P(KeyboardLayoutTest, ClickingAKeyWritesTheAssignmentAtOnce) {
    addDepartment(1);
    addGroup(1, 1);
    addGroup(2, 1);
    addPlu(101, 1, QStringLiteral("Cheese"));
    addPlu(202, 2, QStringLiteral("Bread"));
    addScale(1, 0, QStringLiteral("Counter"));
    TFKeyType window(dm());
    ASSERT_TRUE(window.prepare());
    // No group is bound to a device yet, so the grid lists both PLUs.
    EXPECT_EQ(window.choices()->rowCount(), 2) << "all PLUs while GroupToDVC is off";

    selectChoice(window, 202);
    // A click with a choice selected writes the row to the database at once, with no separate save
    // step.
    window.keyboard()->key(5)->click();
    EXPECT_EQ(storedKey(1, 5), 202);
    EXPECT_EQ(window.keyboard()->key(5)->caption(), QStringLiteral("202"));
    // Clicking the same key again frees it and writes 0, even though PLU 202 is still selected.
    window.keyboard()->key(5)->click();
    EXPECT_EQ(storedKey(1, 5), 0) << "an assigned key becomes free";
    EXPECT_EQ(window.keyboard()->key(5)->caption(), QString());

    // Index 1 of the kind combo switches the grid to the function table, with its own heading.
    window.kind()->setCurrentIndex(1);
    EXPECT_EQ(window.choices()->horizontalHeaderItem(0)->text(), QStringLiteral("Function num"));
    ASSERT_GT(window.choices()->rowCount(), 0) << "the functions table";
    const int function = window.choices()->item(0, 0)->text().toInt();
    window.choices()->setCurrentCell(0, 0);
    window.keyboard()->key(6)->click();
    // A function is stored as kFunctionKeyBase plus its number and shown as "f" followed by the
    // number.
    EXPECT_EQ(storedKey(1, 6), catalogue::kFunctionKeyBase + function);
    EXPECT_EQ(window.keyboard()->key(6)->caption(), QStringLiteral("f%1").arg(function));

    // With one group per device the grid offers the PLUs of the bound groups.
    sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (2, 1, 10)"));
    dm().settings().Communication.GroupToDVC = true;
    // Re-selecting PLU mode reloads the grid under the new GroupToDVC value, so only Bread from
    // the bound group remains.
    window.kind()->setCurrentIndex(0);
    ASSERT_EQ(window.choices()->rowCount(), 1);
    EXPECT_EQ(window.choices()->item(0, 0)->text(), QStringLiteral("202"));
    EXPECT_EQ(window.choices()->item(0, 1)->text(), QStringLiteral("Bread"));
}

TEST_P(KeyboardLayoutTest, SearchFindsAPluInTheGrid) {
    addDepartment(1);
    addGroup(1, 1);
    for (qint64 plu : {11, 12, 13})
        addPlu(plu, 1);
    addScale(1, 0, QStringLiteral("Counter"));
    TFKeyType window(dm());
    ASSERT_TRUE(window.prepare());
    const struct {
        const char* text;
        const char* message; // empty: found
        // PLUs 11, 12 and 13 fill rows 0, 1 and 2. Searching 13 and then 12 shows the search moves
        // the current row back as well as forward.
        int row;
    } cases[] = {{"", "No data to search for", 0},
                 {"99", "PLU not found or error in the search process", 0},
                 {"13", "", 2},
                 {"12", "", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        window.searchField()->setText(QString::fromLatin1(c.text));
        // A new answerer is made for each case. It closes any message box with Ok and records its
        // text.
        MessageBoxAnswerer answers({QMessageBox::Ok});
        window.Search();
        // An empty message in the table means the search should find the PLU, silently select its
        // row and show no box.
        if (*c.message) {
            EXPECT_EQ(answers.texts, QStringList{QString::fromLatin1(c.message)});
        } else {
            EXPECT_TRUE(answers.texts.isEmpty());
            EXPECT_EQ(window.choices()->currentRow(), c.row);
        }
    }
}

TEST_P(KeyboardLayoutTest, OperatorKeyIsWrittenAtOnceAndClearedOnAnotherScale) {
    addScale(1, 8, QStringLiteral("Big"));
    addScale(2, 0, QStringLiteral("Counter"));
    TFKeyType window(dm());
    ASSERT_TRUE(window.prepare());
    QCheckBox* operatorKey = window.operatorKey();
    ASSERT_FALSE(operatorKey->isChecked());
    // A click writes OPER_KEY for scale 1 at once.
    operatorKey->click();
    EXPECT_TRUE(value(QStringLiteral("select OPER_KEY from ScaleKbrd where Num = 1")).toBool());
    chooseDevice(window, QStringLiteral("Counter"));
    // On a type 0 scale the box is hidden and unchecked, so a value from the previous scale is not
    // carried over.
    EXPECT_FALSE(operatorKey->isVisibleTo(&window));
    EXPECT_FALSE(operatorKey->isChecked());
    chooseDevice(window, QStringLiteral("Big"));
    // Returning to Big reloads the stored true value, and the second click writes false.
    EXPECT_TRUE(operatorKey->isChecked()) << "shows the stored value";
    operatorKey->click();
    EXPECT_FALSE(value(QStringLiteral("select OPER_KEY from ScaleKbrd where Num = 1")).toBool());
}

TEST_P(KeyboardLayoutTest, WithoutScalesOrLayoutTheWindowStaysClosed) {
    {
        TFKeyType window(dm());
        MessageBoxAnswerer answers({QMessageBox::Ok});
        // With an empty database, prepare refuses and shows one message.
        EXPECT_FALSE(window.prepare());
        EXPECT_EQ(answers.texts, QStringList{"No scales in system"});
    }
    addScale(1, 0, QStringLiteral("Counter"));
    addScale(2, 8, QStringLiteral("Big"));
    // Packers and labellers are not offered.
    ASSERT_EQ(dm().operations().devices.AddDevice(QStringLiteral("127.0.0.3"), 3,
                                                  QStringLiteral("Packer"), 60),
              catalogue::AddDeviceResult::Added);
    // Removing scale 1's keyboard row makes prepare fail, even though the combo was already filled
    // with both scales.
    sql(QStringLiteral("delete from ScaleKbrd where Num = 1"));
    {
        TFKeyType window(dm());
        MessageBoxAnswerer answers({QMessageBox::Ok});
        EXPECT_FALSE(window.prepare());
        EXPECT_EQ(answers.texts, QStringList{"Keyboard layoud not defined!\rReinstall the scale"});
        EXPECT_EQ(window.devices()->count(), 2);
    }
    // A later scale without a row leaves the window as it was.
    sql(QStringLiteral("delete from ScaleKbrd where Num = 2"));
    // A row is put back for scale 1 only, so Big still has none.
    sql(QStringLiteral("insert into ScaleKbrd (Num, OPER_KEY) values (1, ?)"), {false});
    TFKeyType window(dm());
    ASSERT_TRUE(window.prepare());
    chooseDevice(window, QStringLiteral("Big"));
    // Choosing a scale without a row keeps the previous layout: device 1 with its 56-key type 0
    // keyboard.
    EXPECT_EQ(window.layout()->device, 1);
    EXPECT_EQ(window.keyboard()->keyCount(), 56);
}

// After switching scales the panel has its own keyboard's size (a larger one
// left behind showed scroll bars), and the grid's headings are not cut.
TEST_P(KeyboardLayoutTest, SwitchingScalesFitsTheKeyboardAndTheHeadings) {
    addScale(1, 8, QStringLiteral("Big"));
    addScale(2, 1, QStringLiteral("Small"));
    addScale(3, 7, QStringLiteral("No keys"));
    // The window is built on a Russian-mode database so the grid headings are the translated ones.
    const auto russian = openIn(false);
    TFKeyType window(*russian);
    ASSERT_TRUE(window.prepare());
    window.show();
    auto* area = window.findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    // The order goes from small to large, then to no keys, then back to small. This checks that
    // the panel shrinks again and does not keep a larger size.
    for (const char* name : {"Small", "Big", "No keys", "Small"}) {
        SCOPED_TRACE(name);
        chooseDevice(window, QString::fromUtf8(name));
        // Pending layout events are processed so the sizes are checked after the panel has
        // settled.
        QApplication::processEvents();
        EXPECT_EQ(window.keyboard()->size(), window.keyboard()->sizeHint());
        if (window.keyboard()->keyCount() == 0) {
            // Scroll bars are checked only for the keyless scale, where any visible bar could only
            // come from a stale, larger panel.
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        }
    }
    window.kind()->setCurrentIndex(1); // the scale's functions
    QHeaderView* header = window.choices()->horizontalHeader();
    ASSERT_EQ(header->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Номер функции"));
    // The first column must be at least as wide as its heading needs, so the Russian text is not
    // cut.
    EXPECT_GE(header->sectionSize(0), header->sectionSizeHint(0));
}

TEST_P(KeyboardLayoutTest, Screenshots) {
    addDepartment(1);
    addGroup(1, 1);
    addPlu(101, 1, QStringLiteral("Cheese"));
    addPlu(102, 1, QStringLiteral("Butter"));
    addScale(1, 0, QStringLiteral("Counter"));
    addScale(2, 8, QStringLiteral("Big"));
    addScale(3, 5, QStringLiteral("Self service"));
    // All three scales get the same PLUs in keys 1 and 2 and a function in key 40, so each picture
    // shows filled keys.
    for (int device : {1, 2, 3}) {
        setKey(device, 1, 101);
        setKey(device, 2, 102);
        setKey(device, 40, catalogue::kFunctionKeyBase + 3);
    }
    TFKeyType window(dm());
    ASSERT_TRUE(window.prepare());
    // The test screen is small: the window is made large enough for the whole keyboard.
    const auto shoot = [&](const char* file) {
        // The window is resized before every shot because each scale's keyboard has a different
        // preferred size.
        window.resize(window.keyboard()->sizeHint() + QSize(340, 90));
        saveScreenshot(window, file);
    };
    shoot("ui-keyboard-type0.png");
    chooseDevice(window, QStringLiteral("Big"));
    shoot("ui-keyboard-type8.png");
    chooseDevice(window, QStringLiteral("Self service"));
    shoot("ui-keyboard-type5.png");
}

} // namespace

// The TEST_P cases above run only once the suite is instantiated with its parameters, and this
// line does that for the engines.
ZENDRA_ON_BOTH_ENGINES(KeyboardLayoutTest);

} // namespace zendra::test
