// zendra-cli report-print on both engines: the transactional report's CSV file
// as a server would make it from cron, every report kind as a PDF whose text
// holds its title, column titles and totals, and the refusals of bad options.
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace zendra::test {
namespace {

struct Result {
    int exitCode;
    QString out;
    QString err;
};

class CliReportsTest : public DatabaseTest {
protected:
    // The fixture makes no schema, so the first CLI command in SetUp creates the catalogue and the
    // rows inserted afterwards go into tables the program made itself.
    bool wantsSchema() const override { return false; }

    // Each later step needs a working engine, so SetUp returns early when the base fixture failed
    // or skipped.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // On PostgreSQL every run gets the scratch database through the --database arguments that
        // run() puts in front of each command. On the other engine a stored setting points the
        // program's base directory at the scratch directory, so later runs open the same files.
        if (engine() == catalogue::Engine::PostgreSQL)
            databaseArgs_ = {QStringLiteral("--database"), scratch().url()};
        else
            ASSERT_EQ(
                run({"settings", "set", "Communication/BASEDIR", scratch().directory()}).exitCode,
                0);
        // English defaults: an empty language file where the program looks first.
        QDir().mkpath(environment().configHome() + QStringLiteral("/Kalvex"));
        // The language file is written before any report is printed, so every run in this fixture
        // reads the same texts.
        QFile language(environment().configHome() + QStringLiteral("/Kalvex/zendra.lng"));
        ASSERT_TRUE(language.open(QIODevice::WriteOnly));
        language.write("!R\r\n");
        language.close();
        // The first command creates the catalogue; the rows come straight in.
        ASSERT_EQ(run({"dept", "add", "Meat"}).exitCode, 0);
        // MGROUPCODE 1 goes under department 1, the one "dept add Meat" just made. The group-list
        // case relies on this when it expects the title "PLU list: Meat" for --department 1.
        sql(QStringLiteral("insert into TMGROUP (MGROUPCODE, LNKDEPCODE, MGROUPNAME) "
                           "values (1, 1, 'Sausages')"));
        // Ham and the Cyrillic name both sell at 3.5. The Cyrillic one also checks that UTF-8
        // survives into the CSV file and the PDF text.
        for (const auto& [plu, name] : {std::pair{42, "Ham"}, std::pair{123456, "Шпикачки"}})
            sql(QStringLiteral("insert into TPLU (PLUNUMBER, ARTNR, WGRP, COMMODITY1, BAR_TYPE, "
                               "GOODSTYPE, UNITPRICE) values (?, ?, 1, ?, 0, 0, 3.5)"),
                {plu, QStringLiteral("A%1").arg(plu), QString::fromUtf8(name)});
        // Scales 1 and 2 are named "Scale 1" and "Scale 2"; the plu-list title prints that name
        // after "device #".
        for (int n : {1, 2})
            sql(QStringLiteral("insert into SETUP (NUM, IP, Type, Name, HDWidth, Flag, UPLDBusy, "
                               "UPLDActive) values (?, ?, 0, ?, 0, ?, ?, ?)"),
                {n, QStringLiteral("127.0.0.%1").arg(n), QStringLiteral("Scale %1").arg(n), false,
                 false, false});
        // Binds object 1 to scale 1, so the plu-list report for --device 1 has something to list.
        sql(QStringLiteral("insert into WAAGLOAD (ObjNUM, WAGNum, ObjTAG) values (1, 1, 10)"));
        // Operator 5, Olga, appears in the transactional rows ("5,\"Olga\"") and in the operator
        // grouping ("Oper. number 5 Olga").
        sql(QStringLiteral("insert into ScaleOpers (ID, NAME, PASSWD, STARTPLU, ENDPLU) "
                           "values (5, 'Olga', '', 0, 0)"));
        // Recent: the data module purges sales older than 93 days when it starts.
        const QDate day = salesDay();
        // Olga is logged in on both scales from 7:00 to 20:00 on the sales day, a span that holds
        // every sale below (9:00 to 11:00).
        for (int scale : {1, 2})
            sql(QStringLiteral("insert into ClerkLog (ScaleID, ClerkID, LogINDateTime, "
                               "LogOUTDateTime, LastClerk) values (?, 5, ?, ?, ?)"),
                {scale, QDateTime(day, QTime(7, 0)), QDateTime(day, QTime(20, 0)), false});
        // The arguments come as qty before wt, while the statement binds TRANS_WT before
        // TRANS_QTY; the bind list reorders them.
        const auto sale = [&](int scale, int plu, int hour, int qty, double wt, double tp) {
            sql(QStringLiteral("insert into PLUTotal (ScaleID, TRANS_PLU, TRANS_WT, TRANS_QTY, "
                               "TRANS_TP, LogDateTime) values (?, ?, ?, ?, ?, ?)"),
                {scale, plu, wt, qty, tp, QDateTime(day, QTime(hour, 0))});
        };
        // Scale 1 totals 3 weighings, 0.5 + 1.25 = 1.75 kg and 1.75 + 4.4 = 6.15. Scale 2 adds 3
        // weighings, 0.75 kg and 2.625, which gives 6 weighings, 2.5 kg and 8.775 over all scales.
        sale(1, 42, 9, 1, 0.5, 1.75);
        sale(1, 123456, 10, 2, 1.25, 4.4);
        sale(2, 42, 11, 3, 0.75, 2.625);
        // A stored report row for PLU 42 on scale 1 (4 pieces, 2.0 kg, 7.0). The sales cases
        // expect 7.000 in the monthly report and 2.000 in the yearly one.
        sql(QStringLiteral("insert into Report (RDate, Scale, PLU, Quantity, Weight, Price, "
                           "AutoReport) values (?, 1, 42, 4, 2.0, 7.0, ?)"),
            {day, false});
        // Today's upload log row for scale 1 (object 15, result 11) is what the upload-log report
        // prints as a successful upload.
        sql(QStringLiteral("insert into Log (UPLDDate, UPLDTime, Scale, UPLDObject, HResult) "
                           "values (?, ?, 1, 15, 11)"),
            {QDate::currentDate(), QTime(9, 30)});
    }

    // Two days back keeps the sales inside the 93-day window. The month and year expected in the
    // sales titles are taken from this same day, so they stay consistent at the turn of a month.
    static QDate salesDay() { return QDate::currentDate().addDays(-2); }
    // ISO dates are what the options take; the dd.MM.yyyy form is how the reports print the day.
    static QString iso() { return salesDay().toString(Qt::ISODate); }
    static QString shown() { return salesDay().toString(QStringLiteral("dd.MM.yyyy")); }

    // Each run gets the test's environment with LC_ALL set to C.UTF-8. On PostgreSQL the
    // --database pair goes before the command's own arguments. A run that does not finish within
    // 60 s fails the test, but whatever was read is still returned.
    Result run(const QStringList& args) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), databaseArgs_ + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // Removing the old PDF first means a run that writes no file cannot pass on the previous
    // case's output. pdftotext -layout writes the extracted text to standard output.
    QString pdfText(const QStringList& args) {
        const QString file = environment().root() + QStringLiteral("/report.pdf");
        QFile::remove(file);
        const Result result = run(QStringList{"report-print"} + args + QStringList{"--pdf", file});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), file, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
        return QString::fromUtf8(text.readAllStandardOutput());
    }

private:
    // Stays empty on the file engine, where the base directory setting selects the database.
    QStringList databaseArgs_;
};

TEST_P(CliReportsTest, TransactionalCsvByDevices) {
    const QString file = environment().root() + QStringLiteral("/trans.csv");
    const Result result = run({"report-print", "trans", "--grouping", "devices", "--from", iso(),
                               "--to", iso(), "--shift", "00:00", "--csv", file});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The file starts with the UTF-8 byte order mark; the comparison below skips those 3 bytes.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The comma inside "Total weight, kg" stays in its quoted title.
    const QString titles = "\"Operator\",\"Operator name\",\"PLU num\",\"PLU name\","
                           "\"Weighings\",\"Total weight, kg\",\"Total price\"";
    // Each scale gets a "Scale num" line, the column titles, one row per operator and PLU, and a
    // scale total; the grand total line comes last. The closing "" appears because the file ends
    // with a newline.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n')),
              (QStringList{"\"Transactional report from " + shown() + " to " + shown() + "\"",
                           "\"Scale num\",1", titles, "5,\"Olga\",42,\"Ham\",1,0.5,1.75",
                           "5,\"Olga\",123456,\"Шпикачки\",2,1.25,4.4",
                           "\"Total on the scale \",1,,,3,1.75,6.15", "\"Scale num\",2", titles,
                           "5,\"Olga\",42,\"Ham\",3,0.75,2.625",
                           "\"Total on the scale \",2,,,3,0.75,2.625",
                           "\"Toltal on all scales \",,,,6,2.5,8.775,", ""}));
}

// Every case is a separate report-print run. The expected pieces are searched for in its PDF text,
// not compared line by line.
TEST_P(CliReportsTest, EveryKindAsPdf) {
    struct Case {
        QStringList args;
        QStringList expected;
    } cases[] = {
        {{"plu-list", "--device", "1"},
         {"List of PLU assigned to device #Scale 1", "PLU number", "Barcode", "PLU count"}},
        {{"upload-log"}, {"Scale upload log", "IP-Address", "successful upload"}},
        {{"sales", "--device", "1", "--period", "month", "--date", iso()},
         {QStringLiteral("Commodity report for scales1 for %1.%2")
              .arg(salesDay().month())
              .arg(salesDay().year()),
          "Weighings", "Total for all scales:", "7.000"}},
        {{"sales", "--period", "year", "--date", iso()},
         {QStringLiteral("PLU total report for %1 year").arg(salesDay().year()),
          "TOTAL :", "2.000"}},
        {{"group-list", "--department", "1", "--order", "name"},
         {"PLU list: Meat", "PLU Name", "PLU quantity = 2"}},
        {{"trans", "--grouping", "operators", "--from", iso(), "--to", iso(), "--shift", "00:00"},
         {"Oper. number 5 Olga", "TOTAL for all operators:", "8.775"}},
        {{"trans", "--grouping", "none", "--from", iso(), "--to", iso(), "--shift", "00:00",
          "--di90"},
         {"N/Name", shown() + " 11:00:00", "TOTAL :", "8.775"}},
    };
    // Both the text and each piece pass through simplified(), so the column spacing chosen by
    // pdftotext cannot break a match.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString text = pdfText(c.args);
        for (const QString& part : c.expected)
            EXPECT_TRUE(text.simplified().contains(part.simplified()))
                << part.toStdString() << " in\n"
                << text.toStdString();
    }
}

// Exit code 2 marks options that are refused outright. Code 1 marks valid options naming a device
// that does not exist, and comes with a message.
TEST_P(CliReportsTest, BadOptionsAreRefused) {
    const QStringList bad[] = {
        {"report-print"},
        {"report-print", "nonsense", "--pdf", "x.pdf"},
        {"report-print", "sales", "--csv", "x.csv"},                   // CSV is for trans only
        {"report-print", "trans", "--pdf", "x.pdf", "--csv", "x.csv"}, // one output
        {"report-print", "trans", "--from", "1.5.2026", "--pdf", "x.pdf"},
        {"report-print", "trans", "--grouping", "shops", "--pdf", "x.pdf"},
        {"report-print", "trans", "--shift", "25:00", "--pdf", "x.pdf"},
        {"report-print", "group-list", "--department", "1", "--group", "1", "--pdf", "x.pdf"},
        {"report-print", "plu-list", "--pdf", "x.pdf"},
    };
    for (const QStringList& args : bad)
        EXPECT_EQ(run(args).exitCode, 2) << args.join(' ').toStdString();
    const Result missing = run({"report-print", "plu-list", "--device", "9", "--pdf", "x.pdf"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("there is no device 9")));
}

// Every test above runs once per database engine.
ZENDRA_ON_BOTH_ENGINES(CliReportsTest);

} // namespace
} // namespace zendra::test
