// The database round trips of the main window's actions, counted by the
// program itself (ZENDRA_SQL_TRACE): each stays within what a workstation on a
// shop's WAN link can afford, on both engines (SQLite counts one per
// statement). A statement with values that goes as prepare, execute and
// release, a read per tree node or a save that reads its row back shows here.
#include "ui/ui_fixture.h"

#include "ui/editor/plu_page.h"
#include "ui/editor/reference_editor.h"
#include "ui/main/catalogue_tree.h"
#include "ui/main/property_list.h"
#include "ui/main/tree_form.h"

#include <QLineEdit>
#include <QRadioButton>
#include <functional>

using namespace zendra::ui;

namespace zendra::test {
namespace {

// Round trips of one user action over a WAN link.
constexpr qint64 kActionBound = 5;

class WindowRoundTripsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        addDepartment(1);
        for (int group = 1; group <= 2; ++group) {
            addGroup(group, 1);
            for (int plu = 1; plu <= 20; ++plu)
                addPlu(group * 100 + plu, group, QStringLiteral("Cheese %1").arg(plu));
        }
        sql(QStringLiteral("insert into TPLU2 (PLUNUMBER) values (101)"));
        qputenv("ZENDRA_SQL_TRACE", "1");
        recreateDm();
        qunsetenv("ZENDRA_SQL_TRACE");
        ASSERT_TRUE(dm().connection().traceCounts().has_value());
    }
    void TearDown() override {
        window_.reset();
        UiTest::TearDown();
    }
    // Every round trip of the data module's database so far.
    qint64 roundTrips() {
        qint64 total = dm().connection().traceCounts().value_or(catalogue::SqlCounts{}).roundTrips;
        if (const auto closed = dm().database().traceTotals())
            total += closed->roundTrips;
        return total;
    }
    // Runs `trigger`, and `inside` on the reference editor it opens modally.
    static void inEditor(const std::function<void()>& trigger,
                         const std::function<void(TFOptions&)>& inside) {
        QTimer watch;
        bool done = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* editor = qobject_cast<TFOptions*>(QApplication::activeModalWidget());
            if (!editor || done)
                return;
            done = true;
            inside(*editor);
        });
        watch.start(5);
        trigger();
        EXPECT_TRUE(done);
    }
    std::unique_ptr<TTreeForm> window_;
};

TEST_P(WindowRoundTripsTest, EveryActionStaysWithinTheBound) {
    MessageBoxAnswerer answerer;
    qint64 mark = 0;
    // Round trips since the last call.
    const auto taken = [&] {
        const qint64 now = roundTrips();
        const qint64 spent = now - mark;
        mark = now;
        return spent;
    };
    struct Step {
        const char* action;
        std::function<void()> run;
    };
    qint64 saved = 0;
    const Step steps[] = {
        {"log-in to the shown main window",
         [&] {
             logIn();
             window_ = std::make_unique<TTreeForm>(dm(), TreeFormOptions{false, {}, {}});
             window_->show();
             QApplication::processEvents();
             ASSERT_NE(window_->tree()->groupItem(1), nullptr);
         }},
        {"expanding a group",
         [&] {
             window_->tree()->groupItem(1)->setExpanded(true);
             EXPECT_EQ(window_->tree()->groupItem(1)->childCount(), 20);
         }},
        {"selecting a PLU",
         [&] {
             window_->tree()->setCurrentItem(window_->tree()->pluItem(101));
             EXPECT_EQ(window_->selection().plu, 101);
             EXPECT_FALSE(window_->properties()->rows().isEmpty());
         }},
        {"opening, saving and closing the PLU editor",
         [&] {
             inEditor([&] { window_->PropertiesCommand(); },
                      [&](TFOptions& editor) {
                          // Opening, then saving one price: each an action of its own.
                          EXPECT_LE(taken(), kActionBound) << "opening the PLU editor";
                          editor.findChild<QLineEdit*>(QStringLiteral("price"))
                              ->setText(QLocale::system().toString(7.25, 'f', 2));
                          editor.button(QStringLiteral("save"))->click();
                          saved = taken();
                          editor.button(QStringLiteral("close"))->click();
                      });
             EXPECT_LE(saved, kActionBound) << "saving one PLU";
         }},
        {"search by name",
         [&] {
             window_->searchField()->setText(QStringLiteral("Cheese 7"));
             window_->searchByName()->setChecked(true);
             window_->Search();
             ASSERT_NE(window_->tree()->currentItem(), nullptr);
             EXPECT_EQ(window_->tree()->currentItem()->text(0), QStringLiteral("Cheese 7"));
         }},
    };
    mark = roundTrips();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        step.run();
        if (HasFatalFailure())
            return;
        const qint64 spent = taken();
        EXPECT_GT(spent, 0);
        EXPECT_LE(spent, kActionBound);
    }
    // The save wrote the price, and the page shows it.
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select UNITPRICE from TPLU where PLUNUMBER = 101")).toDouble(), 7.25);
    EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors().reports().empty()) << reportsText();
}

} // namespace

ZENDRA_ON_BOTH_ENGINES(WindowRoundTripsTest);

} // namespace zendra::test
