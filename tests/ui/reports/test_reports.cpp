// The report windows on a real database: each report chosen in its window,
// previewed (a screenshot of the first page per report) and saved as a PDF whose
// text holds the title, the column titles and the totals; the transactional
// dialog's DI-90 rules, settings and CSV file; the main window's commands.
#include "ui/ui_fixture.h"

#include "catalogue/reports/trans_report_output.h"
#include "ui/main/tree_form.h"
#include "ui/reports/group_plu_list_form.h"
#include "ui/reports/report_choice_form.h"
#include "ui/reports/report_preview.h"
#include "ui/reports/select_device_form.h"
#include "ui/reports/trans_reports_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

using namespace zendra::ui;
using namespace zendra::catalogue::reports;

namespace zendra::test {
namespace {

class ReportWindowsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        logIn();
        addDepartment(1, QStringLiteral("Meat"));
        addGroup(1, 1, QStringLiteral("Sausages"));
        addPlu(123456, 1, QStringLiteral("Salami"));
        addPlu(42, 1, QStringLiteral("Ham"));
        for (int n : {1, 2})
            sql(QStringLiteral("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, "
                               "UPLDActive) values (?, ?, 0, ?, 0, ?, ?, ?)"),
                {n, QStringLiteral("127.0.0.%1").arg(n), QStringLiteral("Scale %1").arg(n), false,
                 false, false});
        // Binds object 1 to scale 1. This is the binding the PLU list by device reports on.
        sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, 1, 10)"));
        sql(QStringLiteral("insert into ScaleOpers (ID, NAME, PASSWD, STARTPLU, ENDPLU) "
                           "values (7, 'Olga', '', 0, 0)"));
    }

    // Runs the window's command and returns the report it previewed.
    template <typename Window, typename... Args>
    std::optional<ReportDocument> capture(Args&&... args) {
        // Stays empty if ShowReport previews nothing. That is why every caller asserts on the
        // result before reading it.
        std::optional<ReportDocument> shown;
        // The window's arguments come first, with the presenter last. The presenter copies the
        // document instead of opening a preview.
        Window window(dm(), std::forward<Args>(args)...,
                      [&shown](QWidget*, const ReportDocument& doc) { shown = doc; });
        window.ShowReport();
        return shown;
    }

    // The preview's first page as a screenshot, and the PDF's text.
    QString previewAndPdf(const ReportDocument& doc, const QString& kind) {
        // Shows the preview and saves a screenshot named after the kind in the build directory. It
        // then writes the PDF into the fixture's temporary directory.
        ReportPreview preview(doc, dm().texts());
        preview.show();
        QApplication::processEvents();
        EXPECT_TRUE(
            preview.grab().save(QStringLiteral(ZENDRA_BINARY_DIR "/ui-report-%1.png").arg(kind)));
        EXPECT_TRUE(preview.savePdfAction()->isEnabled());
        const QString pdf = dir_.filePath(kind + QStringLiteral(".pdf"));
        EXPECT_TRUE(preview.saveAsPdf(pdf));
        QProcess text;
        // The PDF is turned into text, laid out as on the page, and written to standard output. If
        // the tool cannot run, the wait fails and the text stays empty, so expectAll then fails on
        // every part.
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    // Each part is checked on its own, so one failure names the missing part and prints the whole
    // text.
    static void expectAll(const QString& text, const QStringList& parts) {
        for (const QString& part : parts)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\nin:\n"
                                             << text.toStdString();
    }

    void transData() {
        // Both scales get a session for operator 7 yesterday, from 06:00 to 22:00. The sales fall
        // in that session except the last one.
        const QDate yesterday = QDate::currentDate().addDays(-1);
        for (int scale : {1, 2})
            sql(QStringLiteral("insert into ClerkLog (ScaleID, ClerkID, LogINDateTime, "
                               "LogOUTDateTime, LastClerk) values (?, 7, ?, ?, ?)"),
                {scale, QDateTime(yesterday, QTime(6, 0)), QDateTime(yesterday, QTime(22, 0)),
                 false});
        // The lambda takes quantity before weight, but binds weight first, matching the column
        // order TRANS_WT, TRANS_QTY.
        const auto sale = [&](int scale, qint64 plu, QTime time, int qty, double wt, double tp) {
            sql(QStringLiteral("insert into PLUTotal (ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, "
                               "TRANS_TP, LogDateTime) values (?, ?, ?, ?, ?, ?)"),
                {scale, plu, wt, qty, tp, QDateTime(yesterday, time)});
        };
        // Worked totals: the three sales inside the session give 4.5 + 10 + 2.25 = 16.75. The
        // 23:00 sale adds 9, giving 25.75 when DI-90 is on.
        sale(1, 42, QTime(9, 0), 1, 0.5, 4.5);
        sale(1, 123456, QTime(10, 0), 2, 1.25, 10);
        sale(2, 42, QTime(11, 0), 1, 0.25, 2.25);
        sale(2, 42, QTime(23, 0), 1, 1, 9); // after the session: DI-90 only
    }

    // Holds the PDFs and CSV files. QTemporaryDir removes it, with its contents, when the fixture
    // is destroyed.
    QTemporaryDir dir_;
};

TEST_P(ReportWindowsTest, PluListByDevice) {
    // With devices bound to groups, the report lists the two PLUs bound to scale 1, hence two
    // rows.
    dm().settings().Communication.GroupToDVC = true;
    const auto doc = capture<TFSelectDevice>();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->rowCount(), 2);
    const QString text = previewAndPdf(*doc, QStringLiteral("plu-list"));
    expectAll(text, {"List of PLU assigned to device #Scale 1", "UPLD. number", "PLU price",
                     "23456", "PLU count", "Page 1"});
}

TEST_P(ReportWindowsTest, UploadLog) {
    const QDate today = QDate::currentDate();
    // Two log rows for scale 1 today. The report is reached through the main window's command,
    // with the presenter set on the window.
    sql(QStringLiteral("insert into Log (UPLDDate, UPLDTime, Scale, UPLDObject, HResult) "
                       "values (?, ?, 1, 15, 11), (?, ?, 1, 16, 11)"),
        {today, QTime(9, 0), today, QTime(10, 0)});
    std::optional<ReportDocument> shown;
    TTreeForm window(dm(), TreeFormOptions{false, {}});
    window.setReportPresenter([&shown](QWidget*, const ReportDocument& doc) { shown = doc; });
    window.action(QStringLiteral("uploadLogReport"))->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->rowCount(), 2);
    const QString text = previewAndPdf(*shown, QStringLiteral("upload-log"));
    expectAll(text,
              {"Scale upload log", "IP-Address", "Object name", "Results", "127.0.0.1", "Scale 1"});
}

TEST_P(ReportWindowsTest, SalesReportByDeviceAndTotal) {
    const QDate today = QDate::currentDate();
    // Scale 1 has quantity 3, price 13.5 today. Scale 2 has quantity 1, price 4.5 two days ago.
    sql(QStringLiteral(
            "insert into Report (RDate, Scale, PLU, Quantity, Weight, Price, "
            "AutoReport) values (?, 1, 42, 3, 1.5, 13.5, ?), (?, 2, 42, 1, 0.5, 4.5, ?)"),
        {today, false, today.addDays(-2), false});
    {
        std::optional<ReportDocument> shown;
        TFReportChoice window(dm(), [&](QWidget*, const ReportDocument& doc) { shown = doc; });
        EXPECT_TRUE(window.allDevices()->isEnabled());
        // Last week over all devices takes in both rows. The summary's quantity is 3 + 1 = 4 and
        // the total is 13.5 + 4.5 = 18.000.
        window.periodButton(SalesPeriod::Week)->setChecked(true);
        window.allDevices()->setChecked(true);
        window.ShowReport();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->summary.value(2), QStringLiteral("4"));
        const QString text = previewAndPdf(*shown, QStringLiteral("sales"));
        expectAll(text, {"last week from", "Weighings", "Total weight, kg", "TOTAL :", "18.000"});
    }
    std::optional<ReportDocument> shown;
    TFReportChoice window(dm(), [&](QWidget*, const ReportDocument& doc) { shown = doc; });
    // Left at its defaults, the window takes the first device and today only, so just scale 1's
    // 13.500 counts.
    window.ShowReport(); // the first device, today
    ASSERT_TRUE(shown);
    expectAll(previewAndPdf(*shown, QStringLiteral("sales-device")),
              {"Commodity report for scales1 for", "Scale 1 Scale 1", "Total for scale N: 1",
               "Total for all scales:", "13.500"});

    // Once devices are bound to groups, the all-devices choice is off in a newly built window.
    dm().settings().Communication.GroupToDVC = true;
    TFReportChoice restricted(dm(), [](QWidget*, const ReportDocument&) {});
    EXPECT_FALSE(restricted.allDevices()->isEnabled());
}

TEST_P(ReportWindowsTest, GroupListSortsByColumnAndPrints) {
    std::optional<ReportDocument> shown;
    TFGroupPluList window(dm(), GroupListMode::Group, 1,
                          [&](QWidget*, const ReportDocument& doc) { shown = doc; });
    ASSERT_EQ(window.grid()->rowCount(), 2);
    EXPECT_EQ(window.grid()->item(0, 0)->text(), QStringLiteral("42"));
    // Column 1 sorts by name, and Ham comes before Salami, so 42 stays first.
    window.grid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(window.grid()->item(0, 0)->text(), QStringLiteral("42")); // Ham before Salami
    // After the rename, a second click on column 1 puts 123456 ("Aspic") first. So the grid shows
    // the new name, and the second click still sorts ascending.
    sql(QStringLiteral("update TPLU set COMMODITY1 = 'Aspic' where PLUNUMBER = 123456"));
    window.grid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(window.grid()->item(0, 0)->text(), QStringLiteral("123456"));
    // Column 0 sorts by number, so 42 comes first again.
    window.grid()->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(window.grid()->item(0, 0)->text(), QStringLiteral("42"));
    // Printing previews the grid's two PLUs as the group's PLU list.
    window.printButton()->click();
    ASSERT_TRUE(shown);
    expectAll(previewAndPdf(*shown, QStringLiteral("group-list")),
              {"PLU list: Sausages", "PLU Name", "PLU Type", "PLU quantity = 2"});
}

// With DI-90 off, every grouping totals the in-session 16.750. With DI-90 on, the Devices grouping
// also takes the 23:00 sale, giving 25.750.
TEST_P(ReportWindowsTest, TransactionalReportInEachGrouping) {
    transData();
    struct Case {
        TransGrouping grouping;
        bool di90;
        const char* kind;
        QStringList expected;
    } cases[] = {
        {TransGrouping::Devices,
         false,
         "trans-devices",
         {"Transactional report from", "Scale num 1 Scale 1", "Total for scale 1",
          "Total for all scales", "16.750", "Olga"}},
        {TransGrouping::Operators,
         false,
         "trans-operators",
         {"Oper. number 7 Olga", "Scale name", "TOTAL for all operators:", "16.750"}},
        {TransGrouping::None,
         false,
         "trans-none",
         {"N/Name", "Total weight (kg)", "TOTAL :", "16.750"}},
        {TransGrouping::Devices, true, "trans", {"Total for all scales", "25.750"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::optional<ReportDocument> shown;
        // The third argument is empty because these cases only preview and save no file.
        TFTransReports window(dm(), [&](QWidget*, const ReportDocument& doc) { shown = doc; }, {});
        window.di90()->setChecked(c.di90);
        window.groupingButton(c.grouping)->setChecked(true);
        window.ShowReport();
        ASSERT_TRUE(shown);
        expectAll(previewAndPdf(*shown, QString::fromLatin1(c.kind)), c.expected);
    }
}

TEST_P(ReportWindowsTest, TransactionalDi90RulesSettingsAndCsvFile) {
    transData();
    TFTransReports window(
        dm(), [](QWidget*, const ReportDocument&) {},
        [this](QWidget*) { return dir_.filePath(QStringLiteral("t.csv")); });
    window.operators()->setCurrentIndex(1);
    window.groupingButton(TransGrouping::Operators)->setChecked(true);
    // Turning DI-90 on forces the Devices grouping, switches off the Operators grouping and the
    // operator list, and moves the list back to its first entry.
    window.di90()->setChecked(true);
    EXPECT_TRUE(window.groupingButton(TransGrouping::Devices)->isChecked());
    EXPECT_FALSE(window.groupingButton(TransGrouping::Operators)->isEnabled());
    EXPECT_FALSE(window.operators()->isEnabled());
    EXPECT_EQ(window.operators()->currentIndex(), 0);
    window.shiftStart()->setTime(QTime(8, 0));
    // A freshly loaded Settings already sees DI-90 and the 08:00 shift start. So both are stored
    // as soon as they change.
    catalogue::Settings stored;
    stored.load();
    EXPECT_TRUE(stored.Communication.DI90Report);
    EXPECT_EQ(stored.Communication.ShiftStart.time(), QTime(8, 0));
    window.di90()->setChecked(false);
    EXPECT_TRUE(window.groupingButton(TransGrouping::Operators)->isEnabled());
    // Shift start goes back to 00:00 before the file is saved.
    window.shiftStart()->setTime(QTime(0, 0));

    // Answers Ok to each message box and records its text and caption, in order.
    MessageBoxAnswerer answerer({QMessageBox::Ok});
    window.SaveToFile();
    ASSERT_EQ(answerer.texts, (QStringList{"Report creation completed"}));
    EXPECT_EQ(answerer.captions, (QStringList{"Information"}));
    QFile file(dir_.filePath(QStringLiteral("t.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString csv = QString::fromUtf8(bytes);
    // The separator comes from the system CSV format, so the expected line is built with the same
    // separator.
    const CsvFormat format = CsvFormat::system();
    const QString sep(format.separator);
    // Scale 1's quantities are 1 + 2 = 3, so its total row carries 3.
    EXPECT_TRUE(csv.contains(QStringLiteral("\"Total on the scale \"") + sep + QStringLiteral("1") +
                             sep + sep + sep + QStringLiteral("3") + sep))
        << csv.toStdString();

    // A link planted under the chosen name is refused, not written through.
    const QString victim = dir_.filePath(QStringLiteral("notes.txt"));
    // The planted file and a symbolic link to it under the chosen name. Saving must fail with an
    // error box and leave the file's text unchanged.
    QFile notes(victim);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("my notes\n");
    notes.close();
    ASSERT_TRUE(QFile::link(victim, dir_.filePath(QStringLiteral("link.csv"))));
    TFTransReports linked(
        dm(), [](QWidget*, const ReportDocument&) {},
        [this](QWidget*) { return dir_.filePath(QStringLiteral("link.csv")); });
    linked.SaveToFile();
    // The second entry in the answerer's record is the error from the refused save.
    ASSERT_EQ(answerer.texts.size(), 2);
    EXPECT_TRUE(answerer.texts[1].startsWith(QStringLiteral("Error saving report: ")) &&
                answerer.texts[1].contains(QStringLiteral("is a symbolic link")))
        << answerer.texts[1].toStdString();
    EXPECT_EQ(answerer.captions[1], "Error");
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "my notes\n");
}

TEST_P(ReportWindowsTest, MainWindowOffersTheReports) {
    // A freshly built main window has all four report commands on.
    TTreeForm window(dm(), TreeFormOptions{false, {}});
    for (const char* name :
         {"bindingReport", "salesReport", "uploadLogReport", "transactionReports"})
        EXPECT_TRUE(window.action(QString::fromLatin1(name))->isEnabled()) << name;
    // After preparePopup, the print-report entry is hidden.
    window.preparePopup();
    EXPECT_FALSE(window.action(QStringLiteral("printReport"))->isVisible());
}

// Instantiates this fixture's parameterized tests. Without it, none of the TEST_P cases would run.
ZENDRA_ON_BOTH_ENGINES(ReportWindowsTest);

} // namespace
} // namespace zendra::test
