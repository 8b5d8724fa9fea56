// Report queries and grouping on both engines: PLU lists by device and by
// group, the upload log, the sales periods and sums, and the transactional
// report's window, session matching, DI-90 variant, staging and CSV.
#include "catalogue/catalogue_ops_fixture.h"

#include "catalogue/reports/catalogue_lists.h"
#include "catalogue/reports/sales_report.h"
#include "catalogue/reports/trans_report_output.h"
#include "catalogue/reports/upload_log_report.h"

using namespace zendra::catalogue;
using namespace zendra::catalogue::reports;

namespace zendra::test {
namespace {

// Collects the cell at one column from every row of every group, in document order, so a whole
// column can be compared as one list; a row with fewer cells contributes an empty string because
// QList::value returns a default for an index out of range.
QStringList column(const ReportDocument& doc, int index) {
    QStringList values;
    for (const ReportGroup& group : doc.groups)
        for (const ReportLine& line : group.rows)
            values << line.cells.value(index);
    return values;
}

// Worked numbers: with from and to both 1 May and an 08:00 shift, the window runs from 1 May 08:00
// to 2 May 07:45:36, which is 14 min 24 s before the next shift start, and sessions are looked for
// from 28 April 08:00, three days before the start.
TEST(TransWindow, ShiftMovesBothEndsAndSessionsStartThreeDaysEarlier) {
    TransOptions options;
    options.from = QDate(2026, 5, 1);
    options.to = QDate(2026, 5, 1);
    options.shiftStart = QTime(8, 0);
    const TransWindow window = transWindow(options);
    EXPECT_EQ(window.start, QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
    EXPECT_EQ(window.end, QDateTime(QDate(2026, 5, 2), QTime(7, 45, 36)));
    EXPECT_EQ(window.sessionsFrom, QDateTime(QDate(2026, 4, 28), QTime(8, 0)));

    // With a midnight shift the end stays on the "to" date itself: 3 May 00:00 plus one day, less
    // 14 min 24 s, gives 3 May 23:45:36.
    options.shiftStart = QTime(0, 0);
    options.to = QDate(2026, 5, 3);
    EXPECT_EQ(transWindow(options).end, QDateTime(QDate(2026, 5, 3), QTime(23, 45, 36)));
}

// Only six-digit numbers change: 123456 drops its 1 to give 23456, and 100001 gives 1 because the
// zeros left after the first digit vanish; 99999, 7 and the seven-digit 1234567 pass through
// unchanged.
TEST(UploadedPluNumber, SixDigitsLoseTheirFirstDigit) {
    const std::pair<qint64, qint64> cases[] = {
        {123456, 23456}, {100001, 1}, {99999, 99999}, {7, 7}, {1234567, 1234567}};
    for (const auto& [plu, uploaded] : cases)
        EXPECT_EQ(uploadedPluNumber(plu), uploaded) << plu;
}

// Each test starts with department 1, groups 10 and 11 and devices 1 and 2; the helpers below
// write raw rows straight into the tables the reports read.
class ReportsTest : public CatalogueOpsTest {
protected:
    void SetUp() override {
        CatalogueOpsTest::SetUp();
        // Stops before the inserts when the base setup failed or skipped, so nothing runs against
        // a connection that is not there.
        if (HasFatalFailure() || IsSkipped())
            return;
        addDepartment(1);
        addGroup(10);
        addGroup(11);
        addDevice(1);
        addDevice(2);
    }
    // One raw sale row in PLUTotal; unless given, the quantity is 1, the weight 0.5 and the price
    // 2.25, which the sums in later tests rely on.
    void sale(int scale, qint64 plu, const QDateTime& time, int qty = 1, double weight = 0.5,
              double price = 2.25) {
        sql(QStringLiteral("insert into PLUTotal (ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, "
                           "TRANS_TP, LogDateTime) values (?, ?, ?, ?, ?, ?)"),
            {scale, plu, weight, qty, price, time});
    }
    // One operator session on a device between login and logout, stored with LastClerk false.
    void session(int scale, int clerk, const QDateTime& in, const QDateTime& out) {
        sql(QStringLiteral("insert into ClerkLog (ScaleID, ClerkID, LogINDateTime, "
                           "LogOUTDateTime, LastClerk) values (?, ?, ?, ?, ?)"),
            {scale, clerk, in, out, false});
    }
    // One row of the Report table, the source of the sales reports, stored with AutoReport false.
    void reportRow(const QDate& date, int scale, int plu, int qty, double weight, double price) {
        sql(QStringLiteral("insert into Report (RDate, Scale, PLU, Quantity, Weight, Price, "
                           "AutoReport) values (?, ?, ?, ?, ?, ?, ?)"),
            {date, scale, plu, qty, weight, price, false});
    }
    void addOperator(int id, const QString& name) {
        sql(QStringLiteral("insert into ScaleOpers (ID, NAME, PASSWD, STARTPLU, ENDPLU) "
                           "values (?, ?, '', 0, 0)"),
            {id, name});
    }
    // Runs the transactional report under the tag "vozod-test" and the current time; a failure
    // goes to a throwaway unless the caller asks for it. The staging test below plants a row under
    // another tag to show those rows are not counted.
    std::optional<TransData> trans(TransOptions options, TransFailure* failure = nullptr) {
        TransFailure ignored;
        return runTransReport(connection(), options, QStringLiteral("vozod-test"),
                              QDateTime::currentDateTime(), failure ? failure : &ignored);
    }
    // Builds a timestamp in 2026, the year every sale and session in these tests uses.
    static QDateTime at(int month, int day, int hour, int minute = 0, int second = 0) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
    }
    // One day, 1 May, with an 08:00 shift, so the window is 1 May 08:00 to 2 May 07:45:36 and
    // sessions are staged from 28 April 08:00.
    static TransOptions mayFirst(TransGrouping grouping, bool di90 = false) {
        TransOptions options;
        options.from = QDate(2026, 5, 1);
        options.to = QDate(2026, 5, 1);
        options.shiftStart = QTime(8, 0);
        options.grouping = grouping;
        options.di90 = di90;
        return options;
    }
    // Language convertor handed to every document builder; the expected texts below are those it
    // yields in this test setup.
    localisation::TLanguageConvertor language_;
};

// Only groups bound to the device as kind 10 count; device 2 has no bindings at all.
TEST_P(ReportsTest, PluListByDevice) {
    addPlu(123456, 10, QStringLiteral("Gouda"));
    addPlu(42, 10, QStringLiteral("Brie"));
    addPlu(7, 11, QStringLiteral("Feta")); // group not bound
    sql(QStringLiteral("update TPLU set COMMODITY2 = 'Young', GOODSTYPE = 1 where PLUNUMBER = 42"));
    bind(10, 1, 10);
    bind(11, 1, 4); // another object kind with the same number does not count

    // A device without bound groups: an empty list with count 0.
    const ReportResult empty = pluListByDevice(connection(), settings(), language_, {2, "Two"});
    ASSERT_TRUE(empty.document);
    EXPECT_EQ(empty.document->rowCount(), 0);
    EXPECT_EQ(empty.document->summary, (QStringList{"PLU count", "0"}));

    // OrderType 1 orders by number, so 42 comes before 123456; with AutoCommodity off, COMMODITY2
    // is appended to the name, giving "BrieYoung", and GOODSTYPE 1 shows as the piece-goods type.
    settings().PLU.OrderType = 1;
    settings().PLU.AutoCommodity = false;
    ReportResult list = pluListByDevice(connection(), settings(), language_, {1, "Counter"});
    ASSERT_TRUE(list.document);
    EXPECT_EQ(list.document->title, QStringLiteral("List of PLU assigned to device #Counter"));
    EXPECT_EQ(column(*list.document, 0), (QStringList{"42", "123456"}));
    EXPECT_EQ(column(*list.document, 1), (QStringList{"BrieYoung", "Gouda"}));
    EXPECT_EQ(column(*list.document, 2), (QStringList{"Штучный", "Весовой"}));
    EXPECT_EQ(list.document->summary, (QStringList{"PLU count", "2"}));

    // Groups bound to devices: the device's number beside the catalogue's.
    settings().Communication.GroupToDVC = true;
    settings().PLU.AutoCommodity = true;
    settings().PLU.OrderType = 0; // by name
    // With GroupToDVC a second column carries the number the device receives, so each column
    // shifts by one: 123456 is shown as 23456 by the uploadedPluNumber rule, and 42 is unchanged.
    list = pluListByDevice(connection(), settings(), language_, {1, "Counter"});
    ASSERT_TRUE(list.document);
    EXPECT_EQ(list.document->columns.at(1).title, QStringLiteral("UPLD. number"));
    EXPECT_EQ(column(*list.document, 0), (QStringList{"42", "123456"}));
    // The order by name (Brie before Gouda) happens to match the order by number here; the names
    // lose their commodity suffix because AutoCommodity is now on.
    EXPECT_EQ(column(*list.document, 1), (QStringList{"42", "23456"}));
    EXPECT_EQ(column(*list.document, 2), (QStringList{"Brie", "Gouda"}));
    EXPECT_EQ(column(*list.document, 3), (QStringList{"Non-weight", "Weight"}));
}

// PLU 2 gets goods type 7, outside the known types, to check how the type column prints it.
TEST_P(ReportsTest, GroupListByDepartmentAndGroupInBothOrders) {
    addPlu(3, 10, QStringLiteral("Apple"));
    addPlu(1, 10, QStringLiteral("Cherry"));
    addPlu(2, 11, QStringLiteral("Banana"));
    sql(QStringLiteral("update TPLU set GOODSTYPE = 7 where PLUNUMBER = 2"));
    QString error;
    // In department mode, ordering by number still sorts by group first: group 10's PLUs 1 and 3,
    // then group 11's PLU 2.
    auto rows =
        groupListRows(connection(), GroupListMode::Department, 1, GroupListOrder::ByNumber, &error);
    ASSERT_TRUE(rows) << error.toStdString();
    QStringList plus;
    for (const GroupListRow& row : *rows)
        plus << QString::number(row.plu);
    EXPECT_EQ(plus, (QStringList{"1", "3", "2"})); // group name first, then number
    // The full name arrives padded with trailing spaces and is compared exactly as returned.
    EXPECT_EQ(rows->front().fullName, QStringLiteral("Cherry   "));

    // Ordering by name inside group 10: Apple (PLU 3) before Cherry (PLU 1).
    rows = groupListRows(connection(), GroupListMode::Group, 10, GroupListOrder::ByName, &error);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(rows->front().plu, 3);
    // The group-mode title names the group of the rows, and the summary counts the rows, 2 here.
    const ReportDocument doc = groupListDocument(language_, GroupListMode::Group, *rows);
    EXPECT_EQ(doc.title, QStringLiteral("PLU list: Group 10"));
    EXPECT_EQ(doc.summary, (QStringList{"PLU quantity =", "2"}));

    rows = groupListRows(connection(), GroupListMode::Group, 11, GroupListOrder::ByName, &error);
    ASSERT_TRUE(rows);
    // Types beyond the four known ones print as their number.
    EXPECT_EQ(column(groupListDocument(language_, GroupListMode::Department, *rows), 2),
              (QStringList{"7"}));
}

TEST_P(ReportsTest, UploadLogOfTheDayNewestFirstWithOutcomeShades) {
    const QDate today = QDate::currentDate();
    // Writes one upload log row for a given day, time, device, object kind and result status.
    const auto log = [&](QTime time, int scale, int object, int result, QDate day) {
        sql(QStringLiteral("insert into Log (UPLDDate, UPLDTime, Scale, UPLDObject, HResult) "
                           "values (?, ?, ?, ?, ?)"),
            {day, time, scale, object, result});
    };
    log(QTime(9, 0), 1, 0, 0, today);
    // The successful-upload kind together with the job-end status is the one row shaded green;
    // kind 16 with the same status is shaded red; the plain row gets no shade.
    log(QTime(9, 5), 0, kSuccessfulUploadKind, kJobEndStatus, today);
    log(QTime(10, 0), 0, 16, kJobEndStatus, today);
    // Yesterday's row is left out, so only today's three rows appear.
    log(QTime(11, 0), 1, 0, 0, today.addDays(-1));
    UploadLogTexts names;
    // The callbacks replace the real object and status names, so column 5 shows "kind N" and the
    // check does not depend on translations.
    names.objectName = [](int kind) { return QStringLiteral("kind %1").arg(kind); };
    names.resultText = [](int status) { return QStringLiteral("status %1").arg(status); };
    const ReportResult result = uploadLogReport(connection(), language_, names, today);
    ASSERT_TRUE(result.document);
    const ReportDocument& doc = *result.document;
    // Rows come out newest first: 10:00, 09:05, 09:00.
    EXPECT_EQ(column(doc, 1), (QStringList{"10:00:00", "09:05:00", "09:00:00"}));
    EXPECT_EQ(column(doc, 3), (QStringList{"", "", "127.0.0.1"}));
    EXPECT_EQ(column(doc, 5), (QStringList{"kind 16", "kind 15", "kind 0"}));
    const auto& rows = doc.groups.front().rows;
    EXPECT_EQ(rows[0].shade, RowShade::Red);
    EXPECT_EQ(rows[1].shade, RowShade::Green);
    EXPECT_EQ(rows[2].shade, RowShade::None);
}

TEST_P(ReportsTest, SalesPeriodsAndSums) {
    addPlu(5, 10, QStringLiteral("Ham"));
    const QDate day(2026, 5, 10);
    reportRow(QDate(2026, 5, 3), 1, 5, 100, 0, 0);    // just before the week
    reportRow(QDate(2026, 5, 4), 1, 5, 1, 1.25, 10);  // first day of the week
    reportRow(QDate(2026, 5, 10), 1, 5, 2, 0.5, 5.5); // the day itself
    reportRow(QDate(2026, 5, 11), 1, 5, 1000, 0, 0);  // after it
    reportRow(QDate(2026, 5, 10), 1, 6, 3, 0, 1);     // a PLU not in the catalogue
    reportRow(QDate(2026, 4, 30), 1, 5, 10000, 0, 0); // another month
    reportRow(QDate(2025, 5, 10), 1, 5, 100000, 0, 0);
    reportRow(QDate(2026, 5, 10), 2, 5, 7, 0, 0); // another device

    // Worked sums for device 1 up to 10 May: the day gives 2 + 3 = 5; the week from 4 May gives 1
    // + 5 = 6, without the 100 from 3 May; the month adds 100 and 1000 for 1106; the year adds
    // April's 10000 for 11106. The 2025 row and device 2's 7 never count.
    struct Case {
        SalesPeriod period;
        qint64 quantity; // device 1
        const char* heading;
    } cases[] = {
        {SalesPeriod::Day, 5, " for 10.05.2026"},
        {SalesPeriod::Week, 6, " last week from 10.05.2026"},
        {SalesPeriod::Month, 1106, " for 5.2026"},
        {SalesPeriod::Year, 11106, " for 2026 year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        const ReportResult result =
            salesReportByDevice(connection(), language_, {1, "Counter"}, c.period, day);
        // On failure, the details text is printed to help find out why no document was built.
        ASSERT_TRUE(result.document) << result.failure.details.toStdString();
        EXPECT_EQ(result.document->title,
                  QStringLiteral("Commodity report for scales1") + QLatin1String(c.heading));
        EXPECT_EQ(result.document->summary.value(2), QString::number(c.quantity));
    }

    const ReportResult week =
        salesReportByDevice(connection(), language_, {1, "Counter"}, SalesPeriod::Week, day);
    ASSERT_TRUE(week.document);
    const ReportGroup& group = week.document->groups.front();
    EXPECT_EQ(group.header, QStringLiteral("Scale 1 Counter"));
    // PLU 6 is not in the catalogue but is still listed, with an empty name.
    EXPECT_EQ(column(*week.document, 1), (QStringList{"Ham", "Ham", ""}));
    // Footer sums for the week: quantity 1 + 2 + 3 = 6, weight 1.25 + 0.5 + 0 = 1.750, price 10 +
    // 5.5 + 1 = 16.500, with three decimals.
    EXPECT_EQ(group.footer, (QStringList{"Total for scale N: 1", "", "6", "1.750", "16.500"}));

    // The total over all devices for the day merges both devices per PLU: PLU 5 is 2 + 7 = 9 and
    // PLU 6 is 3, so the total is 12; the weight is 0.5, and the price is 5.5 + 1 + 0 = 6.500.
    const ReportResult total = salesReportTotal(connection(), language_, SalesPeriod::Day, day);
    ASSERT_TRUE(total.document);
    EXPECT_EQ(column(*total.document, 0), (QStringList{"5", "6"}));
    EXPECT_EQ(column(*total.document, 2), (QStringList{"9", "3"}));
    EXPECT_EQ(total.document->summary, (QStringList{"TOTAL :", "", "12", "0.500", "6.500"}));
}

TEST_P(ReportsTest, TransactionalWindowSessionsAndDi90) {
    addPlu(5, 10, QStringLiteral("Ham"));
    addPlu(6, 10, QStringLiteral("Salami"));
    addOperator(3, QStringLiteral("Olga"));
    addOperator(4, QStringLiteral("Nino"));
    // A session from before the three days is not staged; one ending on
    // 28 April 08:00 is, and covers nothing in the window.
    session(1, 4, at(4, 20, 8), at(4, 28, 7, 59, 59));
    session(1, 4, at(4, 27, 8), at(4, 28, 8));
    session(1, 3, at(5, 1, 7), at(5, 1, 12));
    session(2, 4, at(5, 1, 9), at(5, 2, 9)); // open past the window's end
    sale(1, 5, at(5, 1, 7, 59, 59));         // before the window
    sale(1, 5, at(5, 1, 8), 1, 0.25, 1.5);   // first second of the window
    // This 11:00 sale and the 09:30 one merge with operator 3's PLU 6 line: quantity 2 + 1 = 3,
    // weight 1.0 + 0.5 = 1.5, price 3 + 1 = 4.
    sale(1, 6, at(5, 1, 11), 2, 1.0, 3.0);
    sale(1, 5, at(5, 1, 13));                     // outside every session
    sale(2, 5, at(5, 2, 7, 45, 36), 1, 0.5, 2.0); // last second of the window
    sale(2, 5, at(5, 2, 7, 45, 37));              // after it
    // Device 2 is inside operator 4's session at 10:00, yet this sale appears in no result below,
    // not even the DI-90 list of every sale.
    sale(2, 99, at(5, 1, 10));                    // PLU not in the catalogue
    sale(1, 6, at(5, 1, 9, 30), 1, 0.5, 1.0);     // stored after later sales
    // The rewritten 11:00 sale must still land in operator 3's line and at 11:00 in the DI-90
    // times.
    if (connection().dialect().engine() == Engine::SQLite) {
        // A time in a form the program does not write still counts where it falls.
        sql(QStringLiteral("update PLUTotal set LogDateTime = '2026-05-01T11:00:00+00:00' "
                           "where LogDateTime = ?"),
            {at(5, 1, 11)});
    }

    // By devices there is one line per device, operator and PLU; the line for device 2 comes from
    // operator 4's session, which runs until 2 May 09:00, past the end of the window.
    auto data = trans(mayFirst(TransGrouping::Devices));
    ASSERT_TRUE(data);
    QStringList lines;
    for (const TransLine& l : data->lines)
        lines << QStringLiteral("%1/%2/%3:%4:%5:%6")
                     .arg(l.scale)
                     .arg(l.clerk)
                     .arg(l.plu)
                     .arg(l.quantity)
                     .arg(l.weight.toString(), l.price.toString());
    EXPECT_EQ(lines, (QStringList{"1/3/5:1:0.25:1.5", "1/3/6:3:1.5:4", "2/4/5:1:0.5:2"}));
    EXPECT_EQ(data->lines.front().operatorName, QStringLiteral("Olga"));
    // Operator and device names are looked up from ScaleOpers and the device rows set up by the
    // fixture.
    EXPECT_EQ(data->lines.back().scaleName, QStringLiteral("Device 2"));

    // DI-90: every sale of the window, operator 0 shown as "-".
    data = trans(mayFirst(TransGrouping::None, true));
    ASSERT_TRUE(data);
    QStringList times;
    for (const TransLine& l : data->lines)
        times << transSaleTime(l.timeMs);
    EXPECT_EQ(times,
              (QStringList{"01.05.2026 08:00:00", "01.05.2026 09:30:00", "01.05.2026 11:00:00",
                           "01.05.2026 13:00:00", "02.05.2026 07:45:36"}));
    const ReportDocument doc = transDocument(language_, *data);
    // In DI-90 the operator number and name columns are "-" on every row, including the sale at
    // 13:00 that no session covers.
    EXPECT_EQ(column(doc, 1), (QStringList{"-", "-", "-", "-", "-"}));
    EXPECT_EQ(column(doc, 2), (QStringList{"-", "-", "-", "-", "-"}));
    EXPECT_EQ(doc.title, QStringLiteral("Transactional report from 01.05.2026 to 01.05.2026"));

    // Not grouped, normal: the sale at 13:00 is in no session.
    data = trans(mayFirst(TransGrouping::None));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->lines.size(), 4u);

    // By operators, with one device chosen.
    TransOptions options = mayFirst(TransGrouping::Operators);
    options.device = 2;
    data = trans(options);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->lines.size(), 1u);
    EXPECT_EQ(data->lines.front().clerk, 4);
    const ReportDocument byOperator = transDocument(language_, *data);
    EXPECT_EQ(byOperator.groups.front().header, QStringLiteral("Oper. number 4 Nino"));

    // One operator chosen.
    options = mayFirst(TransGrouping::Devices);
    options.operatorId = 4;
    data = trans(options);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->lines.size(), 1u);
    EXPECT_EQ(data->lines.front().scale, 2);

    // The session tables are empty after every run.
    EXPECT_EQ(count(QStringLiteral("tmpPLUTotal")), 0);
    EXPECT_EQ(count(QStringLiteral("tmpClerkLog")), 0);
}

// A session left open overlaps the ones after it: a sale counts once, for the
// session that began last before it, in every grouping.
TEST_P(ReportsTest, TransactionalOverlappingSessionsCountTheSaleOnceInTheLatestBegun) {
    addPlu(5, 10, QStringLiteral("Ham"));
    // Operator 3's long session overlaps 5's (from 08:30) and 4's (from 09:00), so the winner for
    // each sale is chosen by latest login: 9:15 goes to 4, 8:45 to 5, 9:00 to 4 (a login at that
    // very second counts), 11:00 to 3.
    session(1, 3, at(5, 1, 8), at(5, 1, 20));
    session(1, 4, at(5, 1, 9), at(5, 1, 10));
    session(1, 5, at(5, 1, 8, 30), at(5, 1, 9, 30));
    // Operator 6's session on device 2 takes no sales from device 1, so sessions are matched per
    // device.
    session(2, 6, at(5, 1, 8), at(5, 1, 20)); // another device's session at the same time
    sale(1, 5, at(5, 1, 9, 15));              // in 3, 4 and 5: 4 began last
    sale(1, 5, at(5, 1, 8, 45));              // in 3 and 5
    sale(1, 5, at(5, 1, 9));                  // at 4's very login
    sale(1, 5, at(5, 1, 11));                 // in 3 alone
    const struct {
        TransGrouping grouping;
        QStringList lines; // clerk:quantity in report order
    } cases[] = {
        {TransGrouping::Devices, {"3:1", "4:2", "5:1"}},
        {TransGrouping::Operators, {"3:1", "4:2", "5:1"}},
        {TransGrouping::None, {"5:1", "4:1", "4:1", "3:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.grouping));
        auto data = trans(mayFirst(c.grouping));
        ASSERT_TRUE(data);
        QStringList lines;
        for (const TransLine& l : data->lines)
            lines << QStringLiteral("%1:%2").arg(l.clerk).arg(l.quantity);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_P(ReportsTest, StagedRowsOfAnotherInstanceAreClearedAndNotCounted) {
    addPlu(5, 10, QStringLiteral("Ham"));
    session(1, 3, at(5, 1, 8), at(5, 1, 20));
    // A row staged under another tag, with quantity 50 inside operator 3's session; PLUTotal
    // itself is empty.
    sql(QStringLiteral("insert into tmpPLUTotal (tmpid, ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, "
                       "TRANS_TP, LogDateTime) values ('vozod-other', 1, 5, 1, 50, 1, ?)"),
        {at(5, 1, 9)});
    auto data = trans(mayFirst(TransGrouping::Devices));
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->lines.empty());
    // The report is empty and the staged row of the other tag is gone as well.
    EXPECT_EQ(count(QStringLiteral("tmpPLUTotal")), 0);
}

TEST_P(ReportsTest, TransactionalCsvByDevices) {
    addPlu(5, 10, QStringLiteral("Ham \"smoked\""));
    addPlu(6, 10, QStringLiteral("Шпроты"));
    addOperator(3, QStringLiteral("Olga"));
    session(1, 3, at(5, 1, 8), at(5, 1, 20));
    session(2, 3, at(5, 1, 8), at(5, 1, 20));
    sale(1, 5, at(5, 1, 9), 1, 0.125, 1.1);
    sale(1, 5, at(5, 1, 10), 2, 0.2, 2.2);
    sale(1, 6, at(5, 1, 10), 1, 1.0, 3.0);
    sale(2, 6, at(5, 1, 10), 4, 0.3333, 0.1);
    // Worked sums for device 1: PLU 5 gives quantity 1 + 2 = 3, weight 0.125 + 0.2 = 0.325, price
    // 1.1 + 2.2 = 3.3; with PLU 6 the device total is 4, 1.325 and 6.3, and the grand total is 8,
    // 1.6583 and 6.4.
    auto data = trans(mayFirst(TransGrouping::Devices));
    ASSERT_TRUE(data);
    // A semicolon separates fields and a comma is the decimal mark, so numbers print as 0,325 and
    // text cells are quoted with inner quotes doubled.
    const QByteArray csv = transCsv(language_, *data, {QLatin1Char(';'), QLatin1Char(',')});
    // The export opens with the UTF-8 byte order mark; it is stripped with mid(3) before splitting
    // into lines.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QLatin1Char('\n'));
    const QString titles = "\"Operator\";\"Operator name\";\"PLU num\";\"PLU name\";"
                           "\"Weighings\";\"Total weight, kg\";\"Total price\"";
    const QStringList expected{"\"Transactional report from 01.05.2026 to 01.05.2026\"",
                               "\"Scale num\";1",
                               titles,
                               "3;\"Olga\";5;\"Ham \"\"smoked\"\"\";3;0,325;3,3",
                               "3;\"Olga\";6;\"Шпроты\";1;1;3",
                               "\"Total on the scale \";1;;;4;1,325;6,3",
                               "\"Scale num\";2",
                               titles,
                               "3;\"Olga\";6;\"Шпроты\";4;0,3333;0,1",
                               "\"Total on the scale \";2;;;4;0,3333;0,1",
                               "\"Toltal on all scales \";;;;8;1,6583;6,4;",
                               ""};
    EXPECT_EQ(lines, expected);
}

TEST_P(ReportsTest, TransactionalCsvNotGroupedAndByOperators) {
    addPlu(5, 10, QStringLiteral("Ham"));
    addOperator(3, QStringLiteral("Olga"));
    session(1, 3, at(5, 1, 8), at(5, 1, 20));
    sale(1, 5, at(5, 1, 9), 2, 0.5, 1.25);
    auto data = trans(mayFirst(TransGrouping::None));
    ASSERT_TRUE(data);
    // Default options give a comma separator and a point decimal mark; mid(1) skips the title
    // line, and the final empty string comes from the newline after the last line.
    QStringList lines = QString::fromUtf8(transCsv(language_, *data, {}).mid(3)).split('\n');
    EXPECT_EQ(lines.mid(1),
              (QStringList{"\"Time\",\"Operator\",\"Name\",\"Scale num\",\"Scale name\","
                           "\"PLU number\",\"PLU name\",\"Total weight, kg\",\"Total price\"",
                           "\"01.05.2026 09:00:00\",3,\"Olga\",1,\"Device 1\",5,\"Ham\",0.5,1.25",
                           "\"ИТОГО:\",,,,,,2,0.5,1.25,", ""}));
    // By operators there is one block per operator, with rows by device and PLU, then a
    // per-operator total and a closing total for all operators.
    data = trans(mayFirst(TransGrouping::Operators));
    ASSERT_TRUE(data);
    lines = QString::fromUtf8(transCsv(language_, *data, {}).mid(3)).split('\n');
    EXPECT_EQ(lines.mid(1),
              (QStringList{"\"Operator\",3",
                           "\"Scale num\",\"Scale name\",\"PLU number\",\"PLU name\","
                           "\"Weighings\",\"Total weight (kg)\",\"Total price\"",
                           "1,\"Device 1\",5,\"Ham\",2,0.5,1.25", "\"TOTAL\",,,,2,0.5,1.25",
                           "\"TOTAL for all operators\",,,,2,0.5,1.25,", ""}));
}

// Names that a spreadsheet would run as formulas stay text; amounts below zero
// stay numbers.
TEST_P(ReportsTest, TransactionalCsvKeepsFormulasOut) {
    // Names that start with "=", "@" or "-" get an apostrophe inside the quotes, while the
    // negative price -1.25 is written as a bare number.
    addPlu(5, 10, QStringLiteral("=HYPERLINK(\"http://x\";\"Ham\")"));
    addPlu(6, 10, QStringLiteral("-5% off"));
    addOperator(3, QStringLiteral("@Olga"));
    session(1, 3, at(5, 1, 8), at(5, 1, 20));
    sale(1, 5, at(5, 1, 9), 1, 0.5, -1.25);
    sale(1, 6, at(5, 1, 10), 1, 0.5, 2);
    auto data = trans(mayFirst(TransGrouping::Devices));
    ASSERT_TRUE(data);
    const QStringList lines =
        QString::fromUtf8(transCsv(language_, *data, {}).mid(3)).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[3], "3,\"'@Olga\",5,\"'=HYPERLINK(\"\"http://x\"\";\"\"Ham\"\")\",1,0.5,-1.25");
    EXPECT_EQ(lines[4], "3,\"'@Olga\",6,\"'-5% off\",1,0.5,2");
}

// Only a few leading characters trigger the apostrophe: "+", tab and CR do, while a leading space
// or an "=" later in the text does not; a text that starts with a quote only has its quotes
// doubled; an empty text becomes two quotes.
TEST(TransCsv, TextCellsAreQuotedAndFormulaStartsDefused) {
    struct Case {
        const char* text;
        const char* cell;
    } cases[] = {{"", "\"\""},       {"Ham", "\"Ham\""},  {"a,b", "\"a,b\""},
                 {"+7", "\"'+7\""},  {"\tx", "\"'\tx\""}, {"\rx", "\"'\rx\""},
                 {" =1", "\" =1\""}, {"x=1", "\"x=1\""},  {"\"=1\"", "\"\"\"=1\"\"\""}};
    for (const Case& c : cases)
        EXPECT_EQ(csvTextCell(QString::fromUtf8(c.text)), QString::fromUtf8(c.cell)) << c.text;
}

TEST_P(ReportsTest, FailuresNameTheStep) {
    // Without the Log table the upload log fails, and its text names the step, the error class and
    // message, and a closing line asking to call the administrator.
    sql(QStringLiteral("drop table Log"));
    const ReportResult log = uploadLogReport(connection(), language_, {}, QDate::currentDate());
    ASSERT_FALSE(log.document);
    EXPECT_TRUE(log.failure.text.startsWith(
        QStringLiteral("Scale upload report generation\nError EDatabaseError\n with message ")));
    EXPECT_TRUE(log.failure.text.endsWith(QStringLiteral("\nCall the administrator")));
    EXPECT_EQ(log.failure.caption, QStringLiteral("Error"));

    // Dropping a staging table makes the transactional run fail in staging, which, for the
    // ungrouped layout, is shown as the general report-creation message.
    sql(QStringLiteral("drop table tmpClerkLog"));
    TransFailure failure;
    EXPECT_FALSE(trans(mayFirst(TransGrouping::None), &failure));
    EXPECT_TRUE(failure.staging);
    const ReportFailure shown = transFailure(language_, TransGrouping::None, failure);
    EXPECT_EQ(shown.text, QStringLiteral("Error while creating report"));
}

// Instantiates the parameterised ReportsTest cases; each one gets its own connection, so the
// SQLite-only step above checks the dialect first.
ZENDRA_ON_BOTH_ENGINES(ReportsTest);

} // namespace
} // namespace zendra::test
