// The reference editor's PLU, Groups and Sections pages: the PLU Save checks in
// their order, the close warning, and editing groups and departments.
#include "ui/ui_fixture.h"

#include "ui/editor/group_and_section_pages.h"
#include "ui/editor/plu_hi700_panel.h"
#include "ui/editor/plu_page.h"
#include "ui/editor/reference_editor.h"

#include <QLineEdit>
#include <QPushButton>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// The fixture holds department 1, group 1 and the PLUs 100001 Edam and 100002 Brie, and logs in
// before each test.
class ReferenceEditorTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        addDepartment(1);
        addGroup(1, 1);
        addPlu(100001, 1, QStringLiteral("Edam"));
        addPlu(100002, 1, QStringLiteral("Brie"));
        logIn();
    }
};

// Each case types its fields into a fresh editor on 100001 and saves; where two fields are bad,
// the message shows which check runs first.
TEST_P(ReferenceEditorTest, PluSaveChecksRefuseBadFieldsInTheirOrderAndKeepTheRecord) {
    using Fields = std::vector<std::pair<const char*, const char*>>;
    const char* const copiesWarning = "Количество копий не может быть меньше 1";
    const char* const amountWarning = "Неправильный поля \"Требуемый вес\"";
    // The cases with two bad fields pin the order of the checks. A bad number beats a bad price,
    // the 416-day limit beats zero copies, empty copies beat a bad amount, a bad amount beats a
    // wrong group prefix, and the sell date/time check beats a duplicate number.
    const struct {
        Fields fields;
        bool groupToDvc;
        const char* message; // empty: saved
    } cases[] = {
        {{{"number", "0"}}, false, "Invalid PLU number"},
        {{{"number", "100000"}}, true, "Invalid PLU number"},
        {{{"number", "x"}, {"price", "abc"}}, false, "Invalid PLU number"},
        {{{"price", "abc"}}, false, "Invalid number format"},
        {{{"glaze", "x"}}, false, "Invalid number format"},
        {{{"percentTare", "5%"}}, false, "Invalid number format"},
        {{{"hi700Pause", "-1"}}, false, "Invalid number format"},
        {{{"hi700Copies", "two"}}, false, "Invalid number format"},
        {{{"sellDays", "417"}, {"hi700Copies", "0"}},
         false,
         "Для весов SM-100 максимальное значение даты - 416"},
        {{{"hi700Copies", ""}, {"hi700Amount", "abc"}}, false, copiesWarning},
        {{{"hi700Copies", "0"}}, false, copiesWarning},
        {{{"hi700Amount", "abc"}, {"number", "200001"}}, true, amountWarning},
        {{{"hi700Amount", ""}}, false, amountWarning},
        {{{"number", "200001"}, {"sellHours", "5"}},
         true,
         "PLU umber prefix doesn't consist with group number"},
        {{{"sellHours", "5"}, {"number", "100002"}},
         false,
         "Invalid sell date or sell time format"},
        {{{"number", "100002"}}, false, "Plu number already exists\nArticul A100002"},
        {{{"sellDays", "416"}}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fields.front().first << " = " << c.fields.front().second);
        // SELLDATE is reset to 3 before each case, so 416 appears only when that case saved.
        sql(QStringLiteral("update TPLU set SELLDATE=3, SELLTIME=0 where PLUNUMBER=100001"));
        // GroupToDVC is set for each case; with it on, 100000 is refused and 200001 fails the
        // group prefix check.
        dm().settings().Communication.GroupToDVC = c.groupToDvc;
        TFOptions editor(dm(), OptionsPage::Plu, 100001);
        auto* page = static_cast<PluPage*>(editor.page());
        for (const auto& [name, text] : c.fields)
            editor.findChild<QLineEdit*>(QString::fromUtf8(name))->setText(QString::fromUtf8(text));
        MessageBoxAnswerer answers({QMessageBox::Ok});
        const bool saved = page->save();
        EXPECT_EQ(saved, !*c.message);
        EXPECT_EQ(answers.texts,
                  *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        const int sellDays =
            value(QStringLiteral("select SELLDATE from TPLU where PLUNUMBER=100001")).toInt();
        EXPECT_EQ(sellDays, *c.message ? 3 : 416);
        // This compares pointers, so only cases built from the copiesWarning pointer itself take
        // this branch.
        if (c.message == copiesWarning) {
            EXPECT_EQ(page->hi700()->copies()->text(), QStringLiteral("1"))
                << "the copies are set to 1 for the next Save";
        }
    }
}

// Changing the number moves the PLU: the TPLU2 row and its approval follow it to 100005, and no
// row is left at 100001.
TEST_P(ReferenceEditorTest, RenumberedPluKeepsItsSecondRowAndApproval) {
    TFOptions editor(dm(), OptionsPage::Plu, 100001);
    auto* page = static_cast<PluPage*>(editor.page());
    page->field(QStringLiteral("number"))->setText(QStringLiteral("100005"));
    page->field(QStringLiteral("name1"))->setText(QStringLiteral("Old Edam"));
    editor.findChild<QPushButton*>(QStringLiteral("approved"))->setChecked(true);
    ASSERT_TRUE(page->save());
    EXPECT_EQ(
        value(QStringLiteral("select COMMODITY1 from TPLU where PLUNUMBER=100005")).toString(),
        QStringLiteral("Old Edam"));
    EXPECT_TRUE(
        value(QStringLiteral("select APPROVED from TPLU2 where PLUNUMBER=100005")).toBool());
    EXPECT_FALSE(
        value(QStringLiteral("select PLUNUMBER from TPLU where PLUNUMBER=100001")).isValid());

    // previous and next go in number order, so 100005 now comes after 100002.
    page->previous();
    EXPECT_EQ(page->currentNumber(), 100002);
    page->next();
    EXPECT_EQ(page->currentNumber(), 100005);
}

// With every period zero, closing asks one question only when WarnOnEmptyUseBy is on; No keeps the
// window open and Yes closes it.
TEST_P(ReferenceEditorTest, ClosingAPluWithoutPeriodsAsksOnlyWhenTheSettingIsOn) {
    sql(QStringLiteral("update TPLU set SELLDATE=0, SELLTIME=0, USEDDATE=0"));
    const struct {
        bool warn;
        QMessageBox::StandardButton answer;
        bool closes;
        int questions;
    } cases[] = {{false, QMessageBox::No, true, 0},
                 {true, QMessageBox::No, false, 1},
                 {true, QMessageBox::Yes, true, 1}};
    for (const auto& c : cases) {
        dm().settings().Communication.WarnOnEmptyUseBy = c.warn;
        TFOptions editor(dm(), OptionsPage::Plu, 100001);
        // The editor is shown so that isVisible can tell whether close hid the window.
        editor.show();
        MessageBoxAnswerer answers({c.answer});
        editor.button(QStringLiteral("close"))->click();
        EXPECT_EQ(!editor.isVisible(), c.closes);
        EXPECT_EQ(answers.texts.size(), c.questions);
    }
}

TEST_P(ReferenceEditorTest, SectionsAndGroupsPagesSaveTheirRecords) {
    {
        TFOptions editor(dm(), OptionsPage::Sections, 1);
        auto* page = static_cast<SectionsPage*>(editor.page());
        // An empty department name is refused with a message, and a name typed afterwards saves.
        page->nameField()->clear();
        MessageBoxAnswerer answers({QMessageBox::Ok});
        EXPECT_FALSE(page->save());
        EXPECT_EQ(answers.texts, QStringList{"Department name is empty"});
        page->nameField()->setText(QStringLiteral("Dairy"));
        EXPECT_TRUE(page->save());
        EXPECT_EQ(value(QStringLiteral("select DEPARTNAME from TDEPART where DEPARTCODE=1")),
                  QStringLiteral("Dairy"));
        // A department that still has groups is not deleted.
        MessageBoxAnswerer remove({QMessageBox::Ok, QMessageBox::Ok});
        // Two Ok answers are queued for remove; the department still has its group, so it stays.
        page->remove();
        EXPECT_EQ(value(QStringLiteral("select count(*) from TDEPART")).toInt(), 1);
    }
    TFOptions editor(dm(), OptionsPage::Groups, 1);
    auto* page = static_cast<GroupsPage*>(editor.page());
    // A non-numeric or unknown department code gives the same link message, an empty name is
    // refused, and the last case saves.
    const struct {
        const char* department;
        const char* name;
        const char* message;
    } cases[] = {{"x", "Cheese", "Wrong value of department link"},
                 {"9", "Cheese", "Wrong value of department link"},
                 {"1", "", "Group name is empty"},
                 {"1", "Cheese", ""}};
    for (const auto& c : cases) {
        page->departmentField()->setText(QString::fromUtf8(c.department));
        page->nameField()->setText(QString::fromUtf8(c.name));
        MessageBoxAnswerer answers({QMessageBox::Ok});
        EXPECT_EQ(page->save(), !*c.message);
        EXPECT_EQ(answers.texts,
                  *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
    }
    EXPECT_EQ(value(QStringLiteral("select MGROUPNAME from TMGROUP where MGROUPCODE=1")),
              QStringLiteral("Cheese"));
    // Typing stops at the column's 50 characters, so a long name is never refused
    // by one engine and kept whole by the other.
    page->nameField()->setText(QString(60, QLatin1Char('n')));
    // The field cuts the 60 typed characters to 50, so Save raises no message and stores 50
    // characters.
    MessageBoxAnswerer none({QMessageBox::Ok});
    EXPECT_TRUE(page->save());
    EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(value(QStringLiteral("select MGROUPNAME from TMGROUP where MGROUPCODE=1")),
              QString(50, QLatin1Char('n')));
}

// Deleting asks a question whose text depends on what would be removed along with the record.
TEST_P(ReferenceEditorTest, DeletingGroupsAndDepartmentsSaysWhatGoesAndWhy) {
    // Group 2 has no PLUs, unlike group 1, which holds both fixture PLUs.
    addGroup(2, 1, QStringLiteral("Empty"));
    const auto count = [this](const char* table) {
        return value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
    };
    {
        // Department 1 still holds groups, so remove refuses with a single message.
        TFOptions editor(dm(), OptionsPage::Sections, 1);
        MessageBoxAnswerer answers({QMessageBox::Ok});
        editor.page()->remove();
        EXPECT_EQ(answers.texts, QStringList{"Delete groups of the section!"});
        EXPECT_EQ(count("TDEPART"), 1);
    }
    TFOptions editor(dm(), OptionsPage::Groups, 1);
    // Cancel on group 1 keeps both groups and both PLUs. Ok removes group 1 together with its two
    // PLUs. Group 2 then gets the plain question.
    const struct {
        int group;
        QMessageBox::StandardButton answer;
        const char* question;
        int groupsLeft;
        int plusLeft;
    } cases[] = {
        {1, QMessageBox::Cancel, "Delete the group and all binded PLU's?", 2, 2},
        {1, QMessageBox::Ok, "Delete the group and all binded PLU's?", 1, 0},
        {2, QMessageBox::Ok, "Delete current record?", 0, 0}, // no PLUs: the plain question
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // showObject switches the same editor to the group for this case.
        editor.page()->showObject(c.group);
        MessageBoxAnswerer answers({c.answer});
        editor.page()->remove();
        EXPECT_EQ(answers.texts, QStringList{QString::fromUtf8(c.question)});
        EXPECT_EQ(count("TMGROUP"), c.groupsLeft);
        EXPECT_EQ(count("TPLU"), c.plusLeft);
    }
    // With no groups left, the department gets the plain question and is deleted.
    TFOptions sections(dm(), OptionsPage::Sections, 1);
    MessageBoxAnswerer answers({QMessageBox::Ok});
    sections.page()->remove();
    EXPECT_EQ(answers.texts, QStringList{"Delete current record?"});
    EXPECT_EQ(count("TDEPART"), 0);
}

// Runs every TEST_P of this fixture on both database engines.
ZENDRA_ON_BOTH_ENGINES(ReferenceEditorTest);

} // namespace
} // namespace zendra::test
