// The import end to end on both engines: files dropped into the exchange
// directory, stored into the catalogue, and what becomes of each file.
#include "support/database_fixture.h"
#include "support/import_harness.h"

#include "catalogue/import/insert_batches.h"
#include "catalogue/operations/sql_support.h"
#include "catalogue/schema.h"
#include "platform/codepages.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>

using namespace zendra;
using catalogue::import::ImportFormat;
using catalogue::import::SymbolCode;
using Codes = std::vector<std::uint32_t>;

namespace {

// Writes `text` over the characters from the 0-based position on.
void put(QString& line, int position, const char* text) {
    // QString::replace removes as many characters as the text holds and inserts the same number,
    // so the line keeps its length and every other column stays where the fixed-width format
    // expects it.
    line.replace(position, qstrlen(text), QString::fromLatin1(text));
}

// Fixture shared by every test below. It is parameterised by engine, and each test gets a fresh
// database connection and its own import harness rooted in the test environment's directory.
class ImportStore : public test::DatabaseTest {
protected:
    // The harness is built only when the base setup did not skip the test. Googletest then runs no
    // body for a skipped test, so the bodies can use `harness` without a null check.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (!IsSkipped())
            harness = std::make_unique<test::ImportHarness>(connection(), environment().root());
    }
    // The harness is released before the base teardown, because it was built from the base's
    // connection and root directory and must not outlive them.
    void TearDown() override {
        harness.reset();
        DatabaseTest::TearDown();
    }

    // Returns the first column of the first row, or a null QVariant when the query yields no row.
    // A missing row therefore reads as 0, false or an empty string through toInt, toBool and
    // toString.
    QVariant value(const QString& statement, const QVariantList& params = {}) {
        QSqlQuery query = sql(statement, params);
        return query.next() ? query.value(0) : QVariant();
    }
    // The table name is spliced into the text rather than bound, so only the fixed table names
    // written in these tests belong here.
    int count(const QString& table) {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    // Writes a PLU straight into TPLU, bypassing the import. It has barcode '2300001', group 1,
    // department 1 and the name 'Milk', and no TPLU2 row, which the article-number test depends
    // on.
    void addPlu(int number, const QString& article, double price) {
        sql("INSERT INTO TPLU (PLUNUMBER, ARTNR, UNITPRICE, EANDATA, WGRP, GOODSTYPE, PriceBase, "
            "SELLDATE, PLUTARE, COMMODITY1, DEP, BAR_TYPE) VALUES (?, ?, ?, '2300001', 1, 0, 0, "
            "0, 0, 'Milk', 1, 0)",
            {number, article, price});
    }

    // Created per test in SetUp; holds the settings, the exchange directory, the notification sink
    // and the error reports that the assertions read.
    std::unique_ptr<test::ImportHarness> harness;
};

// Fields as this test bears them out: barcode 230001000000, PLU 42, department 2, group 7, goods
// type 1, price 12.50, sell date 5, tare 3, and the name.
TEST_P(ImportStore, NewProductGetsEveryFieldOfANewPlu) {
    harness->settings.markImport = true;
    harness->settings.autoProp = true;
    harness->settings.confirmNewPlu = true;
    harness->settings.defEan128c = "0123";
    // The name is encoded in Windows-1251, the encoding read when `parse.encoding` is left
    // unchanged; the Cyrillic name comes back intact only if it is decoded with that code page.
    harness->drop("a.txt", platform::toWindows1251(u"A,230001000000,42,2,7,1,0,12.50,5,3,Сыр\n"));
    // describe() is streamed only when the assertion fails, so the harness's account of the run
    // appears in the failure message.
    ASSERT_TRUE(harness->run()) << harness->describe();
    // A clean run records exactly these two codes. The failure, backup and product tests below
    // show the extra codes that appear between them.
    EXPECT_EQ(harness->sink.importCodes(), (Codes{30, 31}));
    QSqlQuery plu = sql("SELECT ARTNR, UNITPRICE, EANDATA, WGRP, DEP, GOODSTYPE, L1Format, "
                        "SELLDATE, USEDDATE, PLUTARE, COMMODITY1, COMMODITY2, MESSNAME1, "
                        "BAR_TYPE, UPLDMKR, nINGRED, MRKR_STATUS FROM TPLU WHERE PLUNUMBER = 42");
    ASSERT_TRUE(plu.next());
    // With no article in the line, the article is "I" followed by the PLU number zero-padded to 14
    // digits: 42 becomes I00000000000042.
    EXPECT_EQ(plu.value(0).toString(), "I00000000000042");
    EXPECT_DOUBLE_EQ(plu.value(1).toDouble(), 12.5);
    EXPECT_EQ(plu.value(2).toString(), "230001000000");
    EXPECT_EQ(plu.value(3).toInt(), 7);
    EXPECT_EQ(plu.value(4).toInt(), 2);
    EXPECT_EQ(plu.value(5).toInt(), 1);
    EXPECT_EQ(plu.value(6).toInt(), 17);
    EXPECT_EQ(plu.value(7).toInt(), 5);
    EXPECT_EQ(plu.value(8).toInt(), 0);
    EXPECT_EQ(plu.value(9).toInt(), 3);
    EXPECT_EQ(plu.value(10).toString(), "Сыр");
    // The second name line is stored empty, while the message name in the next check is a single
    // space.
    EXPECT_EQ(plu.value(11).toString(), "");
    EXPECT_EQ(plu.value(12).toString(), " ");
    EXPECT_EQ(plu.value(13).toInt(), 5);
    // UPLDMKR follows `markImport`, and with it set the new PLU is also marked in MRKR_STATUS.
    EXPECT_TRUE(plu.value(14).toBool());
    EXPECT_EQ(plu.value(15).toInt(), 1);
    EXPECT_TRUE(plu.value(16).toBool());
    // The TPLU2 companion row: not approved because `confirmNewPlu` is set, MULTI1DATA taken from
    // `defEan128c`, and PLUPICTS twenty zero characters.
    QSqlQuery plu2 = sql("SELECT APPROVED, MULTI1DATA, PLUPICTS FROM TPLU2 WHERE PLUNUMBER = 42");
    ASSERT_TRUE(plu2.next());
    EXPECT_FALSE(plu2.value(0).toBool());
    EXPECT_EQ(plu2.value(1).toString(), "0123");
    EXPECT_EQ(plu2.value(2).toString(), "00000000000000000000");
    // A fully imported file is removed from the exchange directory rather than left waiting.
    EXPECT_FALSE(harness->waiting("a.txt"));
}

// New rows travel as text lines on a server: characters that such lines use
// for their own purposes are stored as they came.
TEST_P(ImportStore, NamesKeepTabsBackslashesQuotesAndNullMarks) {
    // The set covers the null mark, a tab, backslashes, both quote kinds and a Cyrillic name with
    // a backslash-t pair. The name at index i becomes PLU i + 1.
    const std::vector<QString> names{
        QStringLiteral("\\N"), QStringLiteral("Tab\there"), QStringLiteral("C:\\dir\\new"),
        QStringLiteral("\"Quoted\" 'single'"), QStringLiteral("Сыр \\t")};
    QByteArray file;
    for (std::size_t i = 0; i < names.size(); ++i)
        file += "A,1," + QByteArray::number(qint64(i) + 1) + ",1,1,0,0,1,0,0," +
                platform::toWindows1251(names[i]) + "\n";
    harness->drop("a.txt", file);
    ASSERT_TRUE(harness->run()) << harness->describe();
    // Each name must come back character for character, which shows that none was escaped,
    // unescaped or turned into NULL.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(value("SELECT COMMODITY1 FROM TPLU WHERE PLUNUMBER = ?", {qint64(i) + 1}),
                  names[i]);
}

// Another workstation stores a key the step was about to insert: the step's
// refused piece names the lost race, and the step runs again and stores every
// line once.
TEST_P(ImportStore, AKeyStoredMeanwhileByAnotherWorkstationRunsTheStepAgain) {
    // engine() comes from the parameterised base; only the server run reaches the body.
    if (engine() != catalogue::Engine::PostgreSQL)
        GTEST_SKIP() << "one writer at a time: SQLite has no such race";
    // The "other workstation" stores TPLU2 row 5 while the first two attempts
    // insert PLU 5 (the sequence is not rolled back with them).
    sql("CREATE SEQUENCE other_workstation");
    // nextval is not undone by a rollback, so the sequence counts every attempt to insert PLU 5
    // across retries. The first two attempts, the piece and its row-by-row replay, each put TPLU2
    // row 5 in ahead of the import's own insert. The third attempt, the rerun, leaves it alone.
    sql("CREATE FUNCTION other_workstation() RETURNS trigger AS $$ BEGIN "
        "IF NEW.PLUNUMBER = 5 THEN IF nextval('other_workstation') <= 2 THEN "
        "INSERT INTO TPLU2 (PLUNUMBER) VALUES (5); END IF; END IF; RETURN NEW; END $$ "
        "LANGUAGE plpgsql");
    // BEFORE INSERT on TPLU places the competing TPLU2 row inside the step's own transaction, just
    // before the import writes its TPLU2 row for the same PLU.
    sql("CREATE TRIGGER other_workstation BEFORE INSERT ON TPLU FOR EACH ROW "
        "EXECUTE FUNCTION other_workstation()");
    // Three products, PLUs 4, 5 and 6 with prices 1, 2 and 3. Only the middle one meets the
    // competing row.
    harness->drop("a.txt", "A,1,4,1,1,0,0,1,0,0,Four\nA,1,5,1,1,0,0,2,0,0,Five\n"
                           "A,1,6,1,1,0,0,3,0,0,Six\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    // Three attempts advanced the sequence to 3, so this call, the fourth, returns 4. A fifth
    // value would mean PLU 5 was attempted once more than expected.
    EXPECT_EQ(value("SELECT nextval('other_workstation')").toInt(), 4)
        << "met in the piece and in its row-by-row replay, then not in the second run";
    // Each table holds exactly one row per product, so the retried step neither lost nor doubled a
    // line.
    EXPECT_EQ(count("TPLU"), 3);
    EXPECT_EQ(count("TPLU2"), 3);
    EXPECT_DOUBLE_EQ(value("SELECT UNITPRICE FROM TPLU WHERE PLUNUMBER = 5").toDouble(), 2.0);
    EXPECT_FALSE(harness->waiting("a.txt"));
}

TEST_P(ImportStore, PluNumbersFromTheArticleField) {
    // The article 000012345678 is expected to yield PLU 123456, and no other PLU is stored.
    harness->drop("a.txt", "A,1,000012345678,1,1,0,0,1,0,0,Long article\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(value("SELECT COUNT(*) FROM TPLU WHERE PLUNUMBER = 123456").toInt(), 1);

    harness->settings.groupToDvc = true;
    harness->settings.parse.groupPrefix = true;
    harness->drop("b.txt", "A,1,7,1,1,0,0,1,0,0,Fine\nA,1,300000,1,3,0,0,1,0,0,Reserved\n");
    EXPECT_FALSE(harness->run());
    // Code 25 appears between 30 and the failure code 32, as it does in the Folmart run that skips
    // a line.
    EXPECT_EQ(harness->sink.importCodes(), (Codes{30, 25, 32, 31}));
    EXPECT_EQ(count("TPLU"), 1) << "the product step is rolled back as a whole";
    EXPECT_TRUE(harness->failed("b.txt"));
    EXPECT_TRUE(harness->failureNote("b.txt").contains("line 2"));
}

TEST_P(ImportStore, ArticleNumbersNumberNewPlusAfterTheHighest) {
    // With `articleNumbers`, the second field is matched as an article against existing PLUs
    // instead of being read as a PLU number.
    harness->settings.articleNumbers = true;
    // PLU 41 with article 555 is the highest PLU, so a new article gets 41 + 1 = 42.
    addPlu(41, "555", 1.0);
    harness->drop("a.txt", "A,1,000777,1,1,0,0,1,0,0,New\nA,1,555,1,1,0,0,2,0,0,Old\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    // The leading zeros of 000777 are dropped from the stored article.
    EXPECT_EQ(value("SELECT ARTNR FROM TPLU WHERE PLUNUMBER = 42").toString(), "777");
    // Article 555 finds PLU 41 and updates its price from 1.0 to 2.0 instead of adding a third
    // PLU.
    EXPECT_DOUBLE_EQ(value("SELECT UNITPRICE FROM TPLU WHERE PLUNUMBER = 41").toDouble(), 2.0);
    EXPECT_EQ(count("TPLU"), 2);
    EXPECT_EQ(value("SELECT APPROVED FROM TPLU2 WHERE PLUNUMBER = 41").toBool(), true)
        << "an existing PLU without TPLU2 row gets one, approved";
}

TEST_P(ImportStore, LabellerMarksStayOnIdenticalDataAndGoOnAChange) {
    // The same line is imported twice, with a scale's mark put in by hand between the runs.
    const QByteArray line = "A,2300001,5,1,1,0,0,1,0,0,Milk\n";
    harness->drop("a.txt", line);
    ASSERT_TRUE(harness->run()) << harness->describe();
    // A mark row for scale 9 is added directly. Re-importing identical data must leave it and the
    // PLU's mark flag alone.
    sql("INSERT INTO plu2mark (PLUNUMBER, SCALE) VALUES (5, 9)");
    harness->drop("b.txt", line);
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(count("plu2mark"), 1);
    EXPECT_TRUE(value("SELECT MRKR_STATUS FROM TPLU WHERE PLUNUMBER = 5").toBool());
    // Only the price changes, 1 to 1.10, and that is enough to drop every mark of the PLU and
    // clear MRKR_STATUS.
    harness->drop("c.txt", "A,2300001,5,1,1,0,0,1.10,0,0,Milk\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(count("plu2mark"), 0);
    EXPECT_FALSE(value("SELECT MRKR_STATUS FROM TPLU WHERE PLUNUMBER = 5").toBool());
}

// Each step stamps the PLUs it writes with one time, so that a back office asking
// what changed since a time finds imported PLUs too.
TEST_P(ImportStore, EveryStepStampsThePlusItWritesWithOneTime) {
    // Reads the stamp through pluChangeText, so every comparison in this test is between texts in
    // one form.
    const auto changed = [this](int plu) {
        return catalogue::pluChangeText(
            value("SELECT CHANGED FROM TPLU WHERE PLUNUMBER = ?", {plu}));
    };
    // Taken before the first run, so a later stamp must not sort below it.
    const QString before = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    harness->drop("a.txt", "A,2300001,5,1,1,0,0,1,0,0,Milk\nA,2300002,6,1,1,0,0,1,0,0,Kefir\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    const QString inserted = changed(5);
    EXPECT_GE(inserted, before);
    // Both PLUs of the one product step carry the identical stamp.
    EXPECT_EQ(changed(6), inserted);

    // `stamped` is the PLU the step writes and whose stamp must move forward. `kept` is a PLU the
    // step does not touch and whose stamp must not change.
    struct Step {
        const char* name;
        QByteArray file;
        int stamped;
        int kept;
    };
    const Step steps[] = {
        {"update", "A,2300002,6,1,1,0,0,1.10,0,0,Kefir\n", 6, 5},
        {"message", "M,5,0,1,Keep cold\n", 5, 6},
        {"block", "S,1,6,1\n", 6, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const QString kept = changed(step.kept);
        const QString previous = changed(step.stamped);
        // The pause lets the clock advance by several milliseconds, so a new stamp can be strictly
        // greater than the previous one.
        QThread::msleep(5);
        // Each step gets its own file name, because a consumed file is gone and reusing its name
        // is not needed.
        harness->drop(QStringLiteral("%1.txt").arg(QLatin1String(step.name)), step.file);
        ASSERT_TRUE(harness->run()) << harness->describe();
        EXPECT_GT(changed(step.stamped), previous);
        EXPECT_EQ(changed(step.kept), kept);
    }
}

TEST_P(ImportStore, ExistingPluFieldRulesFollowTheSettings) {
    harness->drop("a.txt", "A,1,5,1,1,0,0,1,4,0,Old name\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    // Set by hand to values that no import line carries, so that their survival can be seen.
    sql("UPDATE TPLU SET INGRNAME1 = 'kept', L1Format = 30 WHERE PLUNUMBER = 5");

    // With default settings an existing PLU keeps its name, ingredients and label format, but the
    // sell date moves from 4 to 9.
    harness->drop("b.txt", "A,1,5,1,1,0,0,1,9,0,New name\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(value("SELECT COMMODITY1 FROM TPLU WHERE PLUNUMBER = 5").toString(), "Old name");
    EXPECT_EQ(value("SELECT SELLDATE FROM TPLU WHERE PLUNUMBER = 5").toInt(), 9);
    EXPECT_EQ(value("SELECT INGRNAME1 FROM TPLU WHERE PLUNUMBER = 5").toString(), "kept");
    EXPECT_EQ(value("SELECT L1Format FROM TPLU WHERE PLUNUMBER = 5").toInt(), 30);

    harness->settings.rewriteName = true;
    harness->settings.writeEmptyIngredients = true;
    // `dateAsUseTill` moves the line's date into USEDDATE and clears SELLDATE. `rewriteName`
    // replaces the name, and `writeEmptyIngredients` overwrites the kept ingredients with an empty
    // text.
    harness->settings.dateAsUseTill = true;
    harness->drop("c.txt", "A,1,5,1,1,0,0,1,6,0,New name\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    QSqlQuery plu = sql("SELECT COMMODITY1, INGRNAME1, SELLDATE, SELLTIME, USEDDATE FROM TPLU "
                        "WHERE PLUNUMBER = 5");
    ASSERT_TRUE(plu.next());
    EXPECT_EQ(plu.value(0).toString(), "New name");
    EXPECT_EQ(plu.value(1).toString(), "");
    EXPECT_EQ(plu.value(2).toInt(), 0);
    EXPECT_EQ(plu.value(3).toInt(), 2);
    EXPECT_EQ(plu.value(4).toInt(), 6);
}

TEST_P(ImportStore, DosNamesSplitAtTheSplitSymbolWithBlankEmptyLines) {
    // Dos encoding reads the file as CP866, matching the toCp866 call below.
    harness->settings.parse.encoding = SymbolCode::Dos;
    harness->settings.autoCommodity = false;
    // Automatic splitting cuts the name at each '|'. Each empty piece between two splitters is
    // stored as a single space, as is the unused fourth line.
    harness->settings.autoSplit = true;
    harness->settings.splitSymbol = '|';
    // "Сыр||твёрдый" gives the pieces "Сыр", empty and "твёрдый", which land in COMMODITY1 to
    // COMMODITY3.
    harness->drop("a.txt", platform::toCp866(QStringLiteral("A,1,5,1,1,0,0,1,0,0,Сыр||твёрдый\n")));
    ASSERT_TRUE(harness->run()) << harness->describe();
    QSqlQuery plu = sql("SELECT COMMODITY1, COMMODITY2, COMMODITY3, COMMODITY4 FROM TPLU");
    ASSERT_TRUE(plu.next());
    EXPECT_EQ(plu.value(0).toString(), "Сыр");
    EXPECT_EQ(plu.value(1).toString(), " ");
    EXPECT_EQ(plu.value(2).toString(), "твёрдый");
    EXPECT_EQ(plu.value(3).toString(), " ");
}

TEST_P(ImportStore, TwoFilesAreBothImportedAndDeleted) {
    harness->drop("a.txt", "A,1,1,1,1,0,0,1,0,0,One\n");
    // The extension check ignores case, so .TXT is taken just as .txt is.
    harness->drop("b.TXT", "A,1,2,1,1,0,0,1,0,0,Two\n");
    // A file with another extension is never read and stays waiting; its PLU 3 is absent from the
    // count.
    harness->drop("c.dat", "A,1,3,1,1,0,0,1,0,0,Not mine\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(count("TPLU"), 2);
    EXPECT_FALSE(harness->waiting("a.txt"));
    EXPECT_FALSE(harness->waiting("b.TXT"));
    EXPECT_TRUE(harness->waiting("c.dat"));
}

TEST_P(ImportStore, ReferenceMessageDeletionAndBlockSteps) {
    // One file drives every kind of step: products, a group, a department, a tare, two messages, a
    // deletion and a block.
    harness->drop("a.txt", "A,1,5,1,1,0,0,1,0,0,Milk\n"
                           "A,1,6,1,1,0,0,1,0,0,Kefir\n"
                           "B,5,2,Dairy\n"
                           "T,002,Fresh\n"
                           "R,03,250,Box\n"
                           "M,5,0,1,Keep cold\n"
                           "M,99,0,1,Unknown PLU\n"
                           "D,1,6\n"
                           "S,1,5,1\n");
    // Here the failure note, not describe(), is shown if the run fails.
    ASSERT_TRUE(harness->run()) << harness->failureNote("a.txt").toStdString();
    EXPECT_EQ(value("SELECT MGROUPNAME FROM TMGROUP WHERE MGROUPCODE = 5").toString(), "Dairy");
    // The department code 002 and tare code 03 are stored as 2 and '3'; the tare weight stays the
    // text "250".
    EXPECT_EQ(value("SELECT DEPARTNAME FROM TDEPART WHERE DEPARTCODE = 2").toString(), "Fresh");
    EXPECT_EQ(value("SELECT WghTare FROM RecR WHERE TareTab = '3'").toString(), "250");
    EXPECT_EQ(value("SELECT MESSNAME1 FROM TPLU WHERE PLUNUMBER = 5").toString(), "Keep cold");
    // D,1,6 removed PLU 6 from both TPLU and TPLU2, so only PLU 5 is left in each.
    EXPECT_EQ(count("TPLU"), 1);
    EXPECT_EQ(count("TPLU2"), 1);
    EXPECT_TRUE(value("SELECT BLOCKLOAD FROM TPLU2 WHERE PLUNUMBER = 5").toBool());

    // Group 5 already exists; the new line overwrites its name in place and adds no second row.
    harness->drop("b.txt", "B,5,3,Milk products\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(value("SELECT MGROUPNAME FROM TMGROUP WHERE MGROUPCODE = 5").toString(),
              "Milk products");
    EXPECT_EQ(count("TMGROUP"), 1);
}

TEST_P(ImportStore, AFailedStepIsRolledBackAndEarlierStepsStay) {
    harness->drop("a.txt", "A,1,5,1,1,0,0,1,0,0,Milk\n"
                           "B,5,2,Dairy\n"
                           "R,03,25x,Box\n");
    EXPECT_FALSE(harness->run());
    // The product and group steps, which came before the failed one, stay committed. The tare step
    // is rolled back, so RecR is empty.
    EXPECT_EQ(count("TPLU"), 1);
    EXPECT_EQ(count("TMGROUP"), 1);
    EXPECT_EQ(count("RecR"), 0);
    // One report for the one failed step, and the file is moved aside with a note naming the line.
    EXPECT_EQ(harness->errors.reports().size(), 1u);
    EXPECT_TRUE(harness->failed("a.txt"));
    EXPECT_TRUE(harness->failureNote("a.txt").contains("line 3"));
}

TEST_P(ImportStore, PluTableKeepsItsIndexesWhetherTheProductStepFailsOrSucceeds) {
    // Lists TPLU's indexes as the engine reports them now.
    const auto indexes = [&] {
        return connection().dialect().indexes(connection().db(), QString(), "TPLU");
    };
    const QStringList before = indexes();
    // Before any import the database holds exactly the indexes that the schema defines for TPLU.
    ASSERT_EQ(before.size(),
              qsizetype(catalogue::findTable(QStringLiteral("TPLU"))->indexes.size()));
    // The second line names no usable PLU number: the step stops and rolls back.
    harness->drop("a.txt", "A,1,1,1,1,0,0,1,0,0,One\nA,9,0,1,1,0,0,1,0,0,Bad\n");
    EXPECT_FALSE(harness->run());
    EXPECT_EQ(count("TPLU"), 0);
    // The failed step must not leave TPLU short of an index, whatever it did to the table while
    // writing.
    EXPECT_EQ(indexes(), before);

    harness->drop("b.txt", "A,1,1,1,3,0,0,1,0,0,One\nA,1,2,1,3,0,0,1,0,0,Two\n"
                           "A,1,3,1,4,0,0,1,0,0,Three\n");
    // After a successful step the index set is again identical.
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(indexes(), before);
    // Queries by group and by article check that the restored indexes still answer correctly. PLUs
    // 1 and 2 are in group 3 and PLU 3 in group 4.
    EXPECT_EQ(value("SELECT COUNT(*) FROM TPLU WHERE WGRP = 3").toInt(), 2);
    EXPECT_EQ(value("SELECT PLUNUMBER FROM TPLU WHERE ARTNR = ?", {"I00000000000003"}).toInt(), 3);
    if (connection().dialect().engine() == catalogue::Engine::SQLite) {
        // On SQLite the integrity check confirms that the indexes agree with the table data.
        EXPECT_EQ(value("PRAGMA integrity_check").toString(), "ok");
    }
}

// Hundreds of products, more than one batch of held inserts on a server: a PLU
// repeated later in the file is updated after its held insert, and a row the
// database refuses names its own line, however late the refusal comes.
TEST_P(ImportStore, LongFilesStoreEveryRowAndARefusedRowNamesItsLine) {
    // Builds `lines` lines. The 0-based line i gets number first + i in both of its first two
    // fields and price 1 + i % 50. The 1-based line `repeatAt` instead repeats number `repeated`
    // with price 99; a `repeatAt` of 0 matches no line.
    const auto file = [](int first, int lines, int repeatAt, int repeated) {
        QByteArray text;
        for (int i = 0; i < lines; ++i) {
            const int plu = i + 1 == repeatAt ? repeated : first + i;
            const int price = i + 1 == repeatAt ? 99 : 1 + i % 50;
            text += QStringLiteral("A,%1,%1,1,1,0,0,%2,0,0,Product %1\n")
                        .arg(plu)
                        .arg(price)
                        .toLatin1();
        }
        return text;
    };
    // Each product holds a TPLU and a TPLU2 row: this file fills more than one piece.
    const int lines = catalogue::import::InsertBatches::kBatchRows / 2 + 100;
    harness->drop("a.txt", file(1, lines, 450, 10));
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(count("TPLU"), lines - 1);
    EXPECT_EQ(count("TPLU2"), lines - 1);
    // The later line wins: PLU 10's held insert at price 10 is followed by the update to 99.
    EXPECT_EQ(value("SELECT UNITPRICE FROM TPLU WHERE PLUNUMBER = 10").toDouble(), 99.0);
    EXPECT_EQ(value("SELECT COMMODITY1 FROM TPLU WHERE PLUNUMBER = ?", {lines}).toString(),
              QStringLiteral("Product %1").arg(lines));

    // SQLite gets a trigger and the server a CHECK constraint, so on both engines the database
    // itself refuses PLU 1299.
    if (connection().dialect().engine() == catalogue::Engine::SQLite)
        sql("CREATE TRIGGER refuse_1299 BEFORE INSERT ON TPLU WHEN NEW.PLUNUMBER = 1299 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    else
        sql("ALTER TABLE TPLU ADD CONSTRAINT refuse_1299 CHECK (PLUNUMBER <> 1299)");
    harness->drop("b.txt", file(1000, 600, 0, 0)); // PLU 1299 is on line 300
    EXPECT_FALSE(harness->run());
    // The refused row undoes the whole step. None of file b's 600 PLUs is stored, and the counts
    // from file a are unchanged.
    EXPECT_EQ(count("TPLU"), lines - 1);
    EXPECT_EQ(count("TPLU2"), lines - 1);
    ASSERT_TRUE(harness->failed("b.txt"));
    EXPECT_TRUE(harness->failureNote("b.txt").contains("line 300"))
        << harness->failureNote("b.txt").toStdString();

    // The same for an update of an existing PLU: its line is named and the
    // step keeps the prices it had.
    if (connection().dialect().engine() == catalogue::Engine::SQLite)
        sql("CREATE TRIGGER refuse_77 BEFORE UPDATE ON TPLU WHEN NEW.UNITPRICE = 77 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    else
        sql("ALTER TABLE TPLU ADD CONSTRAINT refuse_77 CHECK (UNITPRICE <> 77)");
    harness->drop("c.txt", file(1, 300, 200, 200).replace(",0,0,99,0,0,", ",0,0,77,0,0,"));
    EXPECT_FALSE(harness->run());
    ASSERT_TRUE(harness->failed("c.txt"));
    EXPECT_TRUE(harness->failureNote("c.txt").contains("line 200"))
        << harness->failureNote("c.txt").toStdString();
    EXPECT_EQ(value("SELECT UNITPRICE FROM TPLU WHERE PLUNUMBER = 10").toDouble(), 99.0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM TPLU WHERE UNITPRICE = 77").toInt(), 0);
}

// Long files go in pieces of many rows, each piece written while the next is
// read: every row must come out as a row written alone would, apart from its
// own number, article, barcode and name, and PLUs that existed before are
// updated in between.
TEST_P(ImportStore, RowsWrittenInPiecesAreTheRowsOfTheirLines) {
    // Two full pieces' worth of products plus 37, so the last piece is short.
    const int lines = catalogue::import::InsertBatches::kBatchRows / 2 * 2 + 37;
    // Two PLUs stored before the run, with the same article form that the import gives.
    const int existing[] = {50001, 50002};
    for (int plu : existing)
        addPlu(plu, QStringLiteral("I%1").arg(plu, 14, 10, QLatin1Char('0')), 9.0);
    QString text;
    for (int i = 1; i <= lines; ++i) {
        // Every product line is the same apart from its number: barcode "23" plus the number
        // padded to 10 digits, PLU i, department 2, group 3, price 1.25, the name "Сыр №i", and
        // CRLF line endings.
        text += QStringLiteral("A,23%1,%2,2,3,1,0,1.25,5,4,Сыр №%2\r\n")
                    .arg(i, 10, 10, QLatin1Char('0'))
                    .arg(i);
        // After products 1000 and 2000, updates to 50001 and then 50002 fall between pieces.
        if (i % 1000 == 0)
            text += QStringLiteral("A,1,%1,1,1,0,0,2.75,0,0,Milk\r\n").arg(existing[i / 1000 - 1]);
    }
    harness->drop("a.txt", platform::toWindows1251(text));
    ASSERT_TRUE(harness->run()) << harness->describe();
    for (int plu : existing)
        EXPECT_DOUBLE_EQ(value("SELECT UNITPRICE FROM TPLU WHERE PLUNUMBER = ?", {plu}).toDouble(),
                         2.75)
            << plu;
    // The two older PLUs are removed, so the rows left come only from product lines.
    sql("DELETE FROM TPLU WHERE PLUNUMBER > 50000");
    sql("DELETE FROM TPLU2 WHERE PLUNUMBER > 50000");
    // Counts distinct combinations of every schema column of the table except those in `own`. A
    // result of 1 means every row is identical apart from those columns.
    const auto distinctRows = [&](const char* table, const QStringList& own) {
        QStringList columns;
        for (const catalogue::FieldDef& field :
             catalogue::findTable(QString::fromLatin1(table))->fields) {
            if (!own.contains(field.name, Qt::CaseInsensitive))
                columns << field.name;
        }
        return value(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT %1 FROM %2) AS d")
                         .arg(columns.join(QLatin1Char(',')), QString::fromLatin1(table)))
            .toInt();
    };
    EXPECT_EQ(count("TPLU"), lines);
    EXPECT_EQ(count("TPLU2"), lines);
    // Only the number, article, barcode and name may differ between rows. Every other TPLU column,
    // the change stamp included, must be the same in all of them.
    EXPECT_EQ(distinctRows("TPLU", {"PLUNUMBER", "ARTNR", "EANDATA", "COMMODITY1"}), 1);
    EXPECT_EQ(distinctRows("TPLU2", {"PLUNUMBER"}), 1);
    // Checks the first row, one from inside a piece and the last, to see that each row got its own
    // line's values.
    for (int plu : {1, 700, lines}) {
        QSqlQuery row = sql(
            "SELECT ARTNR, EANDATA, COMMODITY1, UNITPRICE FROM TPLU WHERE PLUNUMBER = ?", {plu});
        ASSERT_TRUE(row.next()) << plu;
        EXPECT_EQ(row.value(0).toString(),
                  QStringLiteral("I%1").arg(plu, 14, 10, QLatin1Char('0')));
        EXPECT_EQ(row.value(1).toString(),
                  QStringLiteral("23%1").arg(plu, 10, 10, QLatin1Char('0')));
        EXPECT_EQ(row.value(2).toString(), QStringLiteral("Сыр №%1").arg(plu));
        EXPECT_DOUBLE_EQ(row.value(3).toDouble(), 1.25);
    }
}

// Whichever piece holds a refused row or a line that stops the step (one
// written while the next is read, or the last), the step stores nothing and
// the note names the line.
TEST_P(ImportStore, AStopInAnyPieceLeavesNothingAndNamesItsLine) {
    if (connection().dialect().engine() == catalogue::Engine::SQLite)
        sql("CREATE TRIGGER refuse_name BEFORE INSERT ON TPLU WHEN NEW.COMMODITY1 = 'Refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    else
        sql("ALTER TABLE TPLU ADD CONSTRAINT refuse_name CHECK (COMMODITY1 <> 'Refused')");
    // Each product fills two rows, so half of kBatchRows lines fill one piece.
    const int pieceLines = catalogue::import::InsertBatches::kBatchRows / 2;
    // Two full pieces plus 500 lines in a third, shorter one.
    const int lines = pieceLines * 2 + 500;
    struct Case {
        int line;
        const char* text; // the line's own text
    };
    // Refusals are placed in the first piece, inside the second and near the end of the last. A
    // PLU number of 0 stops the step from inside the second piece.
    const Case cases[] = {
        {300, "A,1,%1,1,1,0,0,1,0,0,Refused"},
        {pieceLines + 700, "A,1,%1,1,1,0,0,1,0,0,Refused"},
        {lines - 10, "A,1,%1,1,1,0,0,1,0,0,Refused"},
        {pieceLines + 500, "A,1,0,1,1,0,0,1,0,0,No PLU number"},
    };
    int file = 0;
    for (const Case& c : cases) {
        QByteArray text;
        // Every line except the case's own carries a valid product, so the case's line is the only
        // reason for the failure.
        for (int i = 1; i <= lines; ++i)
            text += (i == c.line ? QString::fromLatin1(c.text).arg(i)
                                 : QStringLiteral("A,1,%1,1,1,0,0,1,0,0,Product %1").arg(i))
                        .toLatin1() +
                    "\n";
        const QString name = QStringLiteral("f%1.txt").arg(++file);
        harness->drop(name, text);
        EXPECT_FALSE(harness->run()) << c.line;
        // Each case must leave TPLU empty, and the next case starts from that empty table.
        EXPECT_EQ(count("TPLU"), 0) << c.line;
        EXPECT_EQ(count("TPLU2"), 0) << c.line;
        ASSERT_TRUE(harness->failed(name)) << c.line;
        EXPECT_TRUE(harness->failureNote(name).contains(QStringLiteral("line %1:").arg(c.line)))
            << c.line << ": " << harness->failureNote(name).toStdString();
    }
}

// The reference and message steps send their rows in pieces where the engine is
// a server. A row the database refuses, whether it updates an existing row or
// adds one, fails its step with its own line named, and the step leaves
// nothing of the piece behind.
TEST_P(ImportStore, ARefusedRowOfAReferenceStepNamesItsLine) {
    struct Case {
        const char* table;
        // Each case names a table, the column it refuses, the line format and the query that reads
        // the stored text back.
        const char* column; // refuses the text "refused"
        const char* kind;   // the line for number %1 and text %2
        const char* stored; // the text stored for number ?
    } cases[] = {
        {"TMGROUP", "MGROUPNAME", "B,%1,1,%2",
         "SELECT MGROUPNAME FROM TMGROUP WHERE MGROUPCODE = ?"},
        {"TDEPART", "DEPARTNAME", "T,%1,%2", "SELECT DEPARTNAME FROM TDEPART WHERE DEPARTCODE = ?"},
        {"RecR", "Name", "R,%1,250,%2",
         "SELECT Name FROM RecR WHERE TareTab = CAST(? AS VARCHAR(2))"},
        {"TPLU", "MESSNAME1", "M,%1,0,1,%2", "SELECT MESSNAME1 FROM TPLU WHERE PLUNUMBER = ?"},
    };
    // PLUs 1 to 60 are stored first, so that message lines for any number used below find a
    // product.
    QByteArray products;
    for (int plu = 1; plu <= 60; ++plu)
        products += QStringLiteral("A,1,%1,1,1,0,0,1,0,0,Product %1\n").arg(plu).toLatin1();
    harness->drop("products.txt", products);
    ASSERT_TRUE(harness->run()) << harness->describe();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // SQLite needs one trigger for inserts and one for updates. The server's single CHECK
        // covers both.
        if (engine() == catalogue::Engine::SQLite) {
            for (const char* when : {"INSERT", "UPDATE"})
                sql(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 WHEN NEW.%3 = "
                                   "'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(c.table, when, c.column));
        } else {
            // Adding the constraint also checks the rows already stored, none of which hold
            // "refused".
            sql(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT refuse_%1 CHECK (%2 <> 'refused')")
                    .arg(c.table, c.column));
        }
        // Numbers 1-30 first, then 21-50: ten that exist and twenty new ones.
        const auto file = [&](int first, int refusedLine) {
            QByteArray text;
            for (int line = 1; line <= 30; ++line)
                text += QString::fromLatin1(c.kind)
                            .arg(first + line - 1)
                            .arg(line == refusedLine ? QStringLiteral("refused")
                                                     : QStringLiteral("Text %1").arg(first))
                            .toLatin1() +
                        "\n";
            return text;
        };
        const auto stored = [&](int number) { return value(c.stored, {number}).toString(); };
        harness->drop("first.txt", file(1, 0));
        ASSERT_TRUE(harness->run()) << harness->describe();
        // After the first file, number 25 holds "Text 1".
        ASSERT_EQ(stored(25), "Text 1");
        for (const int refusedLine : {3, 17}) { // number 23 exists, number 37 is new
            const QString name = QStringLiteral("refused%1.txt").arg(refusedLine);
            harness->drop(name, file(21, refusedLine));
            EXPECT_FALSE(harness->run());
            ASSERT_TRUE(harness->failed(name));
            EXPECT_TRUE(
                harness->failureNote(name).contains(QStringLiteral("line %1:").arg(refusedLine)))
                << harness->failureNote(name).toStdString();
            EXPECT_EQ(stored(25), "Text 1") << "the step is rolled back";
        }
        harness->drop("second.txt", file(21, 0));
        ASSERT_TRUE(harness->run()) << harness->describe();
        // The file without a refusal updates existing number 25 and adds number 50, both as "Text
        // 21".
        EXPECT_EQ(stored(25), "Text 21");
        EXPECT_EQ(stored(50), "Text 21");
    }
}

TEST_P(ImportStore, ABadLineMovesItsFileAsideAndLeavesTheOthersWaiting) {
    // File a deletes PLU 77 and file b has an unreadable second line. File c is fine.
    harness->drop("a.txt", "A,1,1,1,1,0,0,1,0,0,One\nD,1,77\n");
    harness->drop("b.txt", "A,1,2,1,1,0,0,1,0,0,Two\nQ what is this\n");
    harness->drop("c.txt", "A,1,3,1,1,0,0,1,0,0,Three\n");
    // PLU 77 is created after the files were dropped, but before the run reads them.
    addPlu(77, "x", 1);
    EXPECT_FALSE(harness->run());
    EXPECT_EQ(harness->sink.importCodes(), (Codes{30, 32, 31}));
    // No product from any of the three files is stored, since the run stops at file b's bad line.
    EXPECT_EQ(value("SELECT COUNT(*) FROM TPLU WHERE PLUNUMBER <> 77").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM TPLU WHERE PLUNUMBER = 77").toInt(), 0)
        << "deletions of the files read before the bad one still apply";
    // Files a and c stay in the exchange directory for the next run. Only b is moved aside.
    EXPECT_TRUE(harness->waiting("a.txt"));
    EXPECT_TRUE(harness->failed("b.txt"));
    EXPECT_TRUE(harness->failureNote("b.txt").contains("line 2"));
    EXPECT_TRUE(harness->waiting("c.txt"));

    // The rerun stores PLUs 1 and 3. PLU 77 is already gone, so a's deletion has nothing left to
    // remove.
    ASSERT_TRUE(harness->run()) << "the next run imports what was left";
    EXPECT_EQ(count("TPLU"), 2);
    EXPECT_FALSE(harness->waiting("a.txt"));
}

TEST_P(ImportStore, SkippedLinesAreImportedAroundAndTheFileKeptAside) {
    harness->drop("a.txt", "A,1,1,1,1,0,0,1,0,0,One\nA,1,2,x,1,0,0,1,0,0,Bad\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    EXPECT_EQ(count("TPLU"), 1);
    // The file is moved aside anyway, with a note naming the skipped line.
    EXPECT_TRUE(harness->failed("a.txt"));
    EXPECT_TRUE(harness->failureNote("a.txt").contains("line 2"));
}

// Other accounts write into the exchange directory: an entry that is a link, a
// FIFO or a device is refused unread and moved aside with a note, and a link
// planted under a failure note's name is refused, never written through.
TEST_P(ImportStore, LinksFifosAndDevicesAreRefusedUnread) {
    // A file outside the exchange directory. Reading through a link would import its PLU 9, and
    // writing through one would change its bytes.
    const QString victim = environment().root() + QStringLiteral("/victim.txt");
    const QByteArray victimBytes = "A,1,9,1,1,0,0,1,0,0,Victim\n";
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(victimBytes);
    }
    const auto victimContent = [&] {
        QFile file(victim);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    struct Case {
        const char* name;
        std::function<bool(const QByteArray& path)> make;
        const char* note;
    } cases[] = {
        {"link.txt",
         [&](const QByteArray& path) { return ::symlink(QFile::encodeName(victim), path) == 0; },
         "is a symbolic link"},
        {"fifo.txt", [](const QByteArray& path) { return ::mkfifo(path, 0600) == 0; },
         "is not a regular file"},
        {"device.txt",
         [](const QByteArray& path) { return ::mknod(path, S_IFCHR | 0600, makedev(1, 3)) == 0; },
         "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make(QFile::encodeName(harness->exchange + QLatin1Char('/') + c.name))) {
            std::cout << "[  SKIPPED ] " << c.name << ": " << std::strerror(errno) << "\n";
            continue;
        }
        EXPECT_FALSE(harness->run());
        EXPECT_FALSE(harness->waiting(c.name));
        EXPECT_TRUE(harness->failed(c.name)) << harness->describe();
        EXPECT_TRUE(harness->failureNote(c.name).contains(QLatin1String(c.note)))
            << harness->failureNote(c.name).toStdString();
        // No PLU, the victim's 9 included, shows that the entry was never read.
        EXPECT_EQ(count("TPLU"), 0);
    }
    EXPECT_EQ(victimContent(), victimBytes);

    // A link is planted at the path where b's failure note would be written, so writing the note
    // would go through the link into the victim.
    ASSERT_TRUE(QFile::link(victim, harness->exchange + "/failed/bad.txt.error.txt"));
    harness->drop("bad.txt", "A,1,1,1,1,0,0,1,0,0,One\nQ what is this\n");
    EXPECT_FALSE(harness->run());
    // The note is refused and reported, and the victim's bytes are untouched.
    EXPECT_TRUE(QString::fromStdString(harness->describe()).contains("is a symbolic link"))
        << harness->describe();
    EXPECT_EQ(victimContent(), victimBytes);

    // The failed folder itself planted as a link: nothing is moved through it.
    const QString elsewhere = environment().root() + QStringLiteral("/elsewhere");
    // The failed folder is replaced by a link to another directory.
    ASSERT_TRUE(QDir(harness->exchange + "/failed").removeRecursively());
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, harness->exchange + "/failed"));
    harness->drop("bad.txt", "Q what is this\n");
    EXPECT_FALSE(harness->run());
    EXPECT_TRUE(QString::fromStdString(harness->describe()).contains("is a symbolic link"))
        << harness->describe();
    // The bad file cannot be moved aside, so it stays waiting, and nothing reaches the linked
    // directory.
    EXPECT_TRUE(harness->waiting("bad.txt"));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_P(ImportStore, NothingToImportAndUnusableDirectoriesFailWithoutChanges) {
    // An exchange directory with no files fails the run with the same codes as a bad line.
    EXPECT_FALSE(harness->run());
    EXPECT_EQ(harness->sink.importCodes(), (Codes{30, 32, 31}));

    harness->drop("empty.txt", "");
    // A zero-length file counts as imported and is removed.
    EXPECT_TRUE(harness->run()) << "an empty file is read and consumed";
    EXPECT_FALSE(harness->waiting("empty.txt"));

    harness->drop("a.txt", "A,1,1,1,1,0,0,1,0,0,One\n");
    // Owner write permission is removed from the exchange directory, so imported files cannot be
    // removed from it.
    QFile::setPermissions(harness->exchange, QFile::ReadOwner | QFile::ExeOwner);
    // The owner can still write when the process runs as root, and then the checks are skipped.
    if (!QFileInfo(harness->exchange).isWritable()) { // not when the test runs as root
        EXPECT_FALSE(harness->run());
        EXPECT_EQ(count("TPLU"), 0);
        EXPECT_TRUE(harness->waiting("a.txt"));
    }
    // Write permission is restored before the next checks, which need a working exchange
    // directory.
    QFile::setPermissions(harness->exchange,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString exchange = harness->settings.exchangeDirectory;
    // A directory that does not exist fails the run with one error report.
    harness->settings.exchangeDirectory = exchange + "/missing";
    EXPECT_FALSE(harness->run());
    EXPECT_EQ(harness->errors.reports().size(), 1u);
    harness->settings.exchangeDirectory = exchange;

    // With `formatNumber` set to 9 the run fails before a.txt is taken.
    harness->settings.formatNumber = 9;
    EXPECT_FALSE(harness->run());
    EXPECT_TRUE(harness->waiting("a.txt"));
}

TEST_P(ImportStore, BackupComesFirstAndItsFailureStopsTheImport) {
    harness->settings.enableBackup = true;
    harness->drop("a.txt", "A,1,1,1,1,0,0,1,0,0,One\n");
    // The callback passed to run stands for the backup. Returning false stops the import before
    // any file is read.
    EXPECT_FALSE(harness->run([] { return false; }));
    // A failed backup adds 33 after 34, and the file stays waiting.
    EXPECT_EQ(harness->sink.importCodes(), (Codes{30, 34, 33, 31}));
    EXPECT_TRUE(harness->waiting("a.txt"));
    EXPECT_TRUE(harness->run([] { return true; }));
    // A successful backup leaves only 34 between the start and end codes.
    EXPECT_EQ(harness->sink.importCodes(), (Codes{30, 34, 31}));
}

TEST_P(ImportStore, FolmartCreatesItsDepartmentAndGroupsAndSkipsUnknownGoodsTypes) {
    harness->setFormat(ImportFormat::Folmart);
    // Builds one fixed-width line: a "0", a 12-digit barcode, a space, "003", the 6-character
    // article, the name padded to 45, the goods type between three-space gaps, and the price
    // right-justified in 12.
    const auto line = [](char goodsType, const char* article) {
        return QByteArray("0") + "460000000001" + " " + "003" + article +
               QByteArray("Bread").leftJustified(45) + "   " + goodsType + "   " +
               QByteArray("1250").rightJustified(12) + "\n";
    };
    // Goods type X is skipped; only G is stored.
    harness->drop("a.txt", line('X', "X00001") + line('G', "X00002"));
    ASSERT_TRUE(harness->run()) << harness->describe();
    // Code 25 comes from the skipped X line.
    EXPECT_EQ(harness->sink.importCodes(), (Codes{30, 25, 31}));
    // The run itself creates department 1 and group 3 under these fixed names.
    EXPECT_EQ(value("SELECT DEPARTNAME FROM TDEPART WHERE DEPARTCODE = 1").toString(),
              "FOLMART supermarket");
    EXPECT_EQ(value("SELECT MGROUPNAME FROM TMGROUP WHERE MGROUPCODE = 3").toString(), "Group #3");
    EXPECT_EQ(value("SELECT COUNT(*) FROM TPLU WHERE PLUNUMBER = 300002").toInt(), 1);
    std::vector<platform::Notification> progress;
    for (const auto& n : harness->sink.all())
        if (n.message == platform::UM_PROGRESS)
            progress.push_back(n);
    ASSERT_EQ(progress.size(), 2u);
    // The two progress notifications carry 12 and then 13 in the high 16 bits of wParam. The first
    // has an lParam of 1.
    EXPECT_EQ(progress[0].wParam >> 16, 12u);
    EXPECT_EQ(progress[0].lParam, 1u);
    EXPECT_EQ(progress[1].wParam >> 16, 13u);
}

TEST_P(ImportStore, AticaCreatesMissingGroupsAndDepartmentsAfterItsProducts) {
    harness->setFormat(ImportFormat::Atica);
    // A 120-character line of spaces, with fields written at fixed 0-based positions by put.
    QString line(120, ' ');
    put(line, 2, "4600123");
    put(line, 24, "Apples");
    put(line, 82, "00000250");
    put(line, 112, "34");
    put(line, 114, "005");
    // CRLF ends the line.
    harness->drop("a.txt", line.toLatin1() + "\r\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    // Group 34 does not exist before the run. It is created after the product with a generated
    // name and linked to department 3, which is also created.
    EXPECT_EQ(value("SELECT MGROUPNAME FROM TMGROUP WHERE MGROUPCODE = 34").toString(),
              "Группа 34");
    EXPECT_EQ(value("SELECT LNKDEPCODE FROM TMGROUP WHERE MGROUPCODE = 34").toInt(), 3);
    EXPECT_EQ(value("SELECT DEPARTNAME FROM TDEPART WHERE DEPARTCODE = 3").toString(), "Отдел 3");
    // PLU 123 is stored with BAR_TYPE 5.
    EXPECT_EQ(value("SELECT BAR_TYPE FROM TPLU WHERE PLUNUMBER = 123").toInt(), 5);
}

TEST_P(ImportStore, AutoCreateGroupAddsMissingGroups) {
    harness->settings.autoCreateGroup = true;
    harness->drop("a.txt", "A,1,1,1,8,0,0,1,0,0,One\n");
    ASSERT_TRUE(harness->run()) << harness->describe();
    // The missing group 8 is created with a name starting with this fixed prefix.
    EXPECT_TRUE(value("SELECT MGROUPNAME FROM TMGROUP WHERE MGROUPCODE = 8")
                    .toString()
                    .startsWith("Autoadded group "));
}

} // namespace

// Instantiates every ImportStore test for each engine. engine() and the dialect checks inside the
// tests branch on the engine for the current run.
ZENDRA_ON_BOTH_ENGINES(ImportStore);
