// Branch files on both engines: the export job writes one file per enabled
// branch, the branch import applies such files, and a round trip keeps the data.
#include "support/database_fixture.h"
#include "support/import_harness.h"

#include "catalogue/import/branch_file.h"
#include "catalogue/import/branch_import.h"
#include "catalogue/import/branch_table.h"
#include "channels/branch/filiax_uploader.h"
#include "platform/codepages.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

using namespace zendra;
using catalogue::import::BranchPlu;
using catalogue::import::ImportFormat;

namespace {

// A fixed clock for the export job, so the file name it derives is predictable; kFileName is the
// name expected for this moment.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 20, 31));
const QString kFileName = QStringLiteral("filx1483690639.fx");

// An add line is separated by semicolons and ends with a semicolon and CRLF. Text fields are
// quoted with inner quotes doubled, numbers are not quoted, and a semicolon inside quotes stays
// part of its field.
TEST(BranchFileText, QuotingDeleteRecordsAndTheFileName) {
    BranchPlu plu;
    plu.number = 12;
    plu.names = {QStringLiteral("Сыр \"Гауда\""), QStringLiteral("45%"), QString(), QString()};
    plu.sellDate = 5;
    plu.barcode = QStringLiteral("2300012");
    plu.barType = 7;
    plu.ingredients[14] = QStringLiteral("a;b");
    const QString line = catalogue::import::branchAddLine(plu);
    EXPECT_TRUE(line.startsWith(
        QStringLiteral("fx;A;12;\"Сыр \"\"Гауда\"\"\";\"45%\";\"\";\"\";5;0;2300012;7;\"\";")));
    EXPECT_TRUE(line.endsWith(QStringLiteral("\"\";\"a;b\";\r\n")));

    // Splitting the line without its CRLF must undo the quoting. Field 33 reads back as the single
    // value a;b, and field 34 is the empty one after the trailing semicolon.
    const QStringList fields = catalogue::import::splitBranchLine(line.chopped(2));
    ASSERT_EQ(fields.size(), catalogue::import::kBranchAddFields);
    EXPECT_EQ(fields[3], plu.names[0]);
    EXPECT_EQ(fields[33], "a;b");
    EXPECT_EQ(fields[34], "");

    EXPECT_EQ(catalogue::import::branchDeleteLine(7), "fx;D;7;\r\n");
    // A delete line splits into four fields, the last one empty; a doubled quote inside a quoted
    // field reads back as one quote.
    EXPECT_EQ(catalogue::import::splitBranchLine(u"fx;D;7;").size(), 4);
    EXPECT_EQ(catalogue::import::splitBranchLine(u"fx;\"x\"\"\"").last(), "x\"");
    EXPECT_EQ(catalogue::import::branchFileName(kNow), kFileName);
}

class BranchFiles : public test::DatabaseTest {
protected:
    // Writes the TPLU row and its TPLU2 row. Per the tests below, APPROVED and FILIAXDELETED
    // decide whether the PLU is exported as an add line, left out, or sent as a delete line.
    void addPlu(int number, const QString& name, bool approved, bool deleted) {
        sql("INSERT INTO TPLU (PLUNUMBER, ARTNR, COMMODITY1, COMMODITY2, SELLDATE, SELLTIME, "
            "EANDATA, BAR_TYPE, MESSNAME1, INGRNAME1) VALUES (?, 'a', ?, ' ', 3, 0, '2300042', "
            "5, 'msg', 'ingr')",
            {number, name});
        sql("INSERT INTO TPLU2 (PLUNUMBER, APPROVED, FILIAXDELETED) VALUES (?, ?, ?)",
            {number, approved, deleted});
    }
    // EXPORTDIR is stored exactly as given, spaces included, so any trimming seen in the tests is
    // done by the export job.
    void addBranch(int id, const QString& dir, bool enabled) {
        sql("INSERT INTO Filiaxs (ID, NAME, EXPORTDIR, ISENABLED) VALUES (?, 'b', ?, ?)",
            {id, dir, enabled});
    }
    QString root() { return environment().root(); }
    // Gives an empty array when the file cannot be opened, so a comparison with a missing file
    // fails instead of passing.
    QByteArray read(const QString& path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    QString name(int plu) {
        QSqlQuery q = sql("SELECT COMMODITY1 FROM TPLU WHERE PLUNUMBER = ?", {plu});
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // Runs the uploader once with the fixed clock. It expects exactly one recorded message, from
    // the branch export job, and returns that message's status code.
    std::uint16_t exportStatus() {
        test::RecordingSink sink;
        channels::TFiliaxUploader(database(), sink, [] { return kNow; }).run();
        const auto all = sink.all();
        EXPECT_EQ(all.size(), 1u);
        EXPECT_EQ(platform::jobCodeOf(all.at(0)), channels::kBranchExportJobCode);
        return platform::statusCodeOf(all.at(0));
    }
};

// PLU 1 (approved) becomes an add line, PLU 3 (approved and deleted) a delete line, and unapproved
// PLU 2 is left out. Branch 2's padded directory is trimmed, branch 3's blank one is skipped
// without changing the status, and disabled branch 4 gets no directory.
TEST_P(BranchFiles, ExportWritesIdenticalFilesForEnabledBranchesOnly) {
    addPlu(1, QStringLiteral("Сыр \"Гауда\""), true, false);
    addPlu(2, QStringLiteral("Unapproved"), false, false);
    addPlu(3, QStringLiteral("Gone"), true, true);
    addBranch(1, root() + "/shop1/in", true);
    addBranch(2, "  " + root() + "/shop2  ", true);
    addBranch(3, "   ", true);
    addBranch(4, root() + "/shop4", false);
    EXPECT_EQ(exportStatus(), 0);

    const QByteArray first = read(root() + "/shop1/in/" + kFileName);
    EXPECT_EQ(first, read(root() + "/shop2/" + kFileName));
    EXPECT_FALSE(QDir(root() + "/shop4").exists());
    // The bytes are decoded as windows-1251 for the Cyrillic name; COMMODITY2, stored as one
    // space, shows up as a quoted space.
    const QString text = platform::fromWindows1251(first);
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("fx;A;1;\"Сыр \"\"Гауда\"\"\";\" \";\"\";\"\";3;0;2300042;5;"
                                    "\"msg\";"));
    EXPECT_EQ(lines[1], "fx;D;3;");
}

// A plain file stands where a directory must be created, so creating blocker/sub fails and the job
// must report status 7.
TEST_P(BranchFiles, ExportFailureIsStatusSeven) {
    QFile blocker(root() + "/blocker");
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    addBranch(1, root() + "/blocker/sub", true);
    EXPECT_EQ(exportStatus(), 7);
}

// After the export, PLU 1 is changed in the database. Importing the exported file restores its
// name and deletes PLU 3, and the file no longer waits. A second run, with no file left, must
// return false.
TEST_P(BranchFiles, ImportAppliesRecordsAndRoundTripsTheExport) {
    addPlu(1, QStringLiteral("Сыр \"Гауда\""), true, false);
    addPlu(3, QStringLiteral("Gone"), true, true);
    addBranch(1, root() + "/inout", true);
    ASSERT_EQ(exportStatus(), 0);

    sql("UPDATE TPLU SET COMMODITY1 = 'changed', MESSNAME1 = 'x' WHERE PLUNUMBER = 1");
    test::ImportHarness harness(connection(), root());
    catalogue::import::BranchImport branch(harness.context);
    EXPECT_TRUE(branch.run(harness.exchange));
    EXPECT_EQ(name(1), QStringLiteral("Сыр \"Гауда\""));
    EXPECT_EQ(name(3), "<none>");
    EXPECT_FALSE(harness.waiting(kFileName));
    EXPECT_FALSE(branch.run(harness.exchange)) << "no file: no valid record";
}

TEST_P(BranchFiles, BadLinesFailTheImportButTheOtherRecordsApply) {
    addPlu(1, "One", true, false);
    addPlu(2, "Two", true, false);
    test::ImportHarness harness(connection(), root());
    BranchPlu unknown;
    unknown.number = 99;
    unknown.names[0] = "Unknown";
    BranchPlu known = unknown;
    known.number = 1;
    known.names[0] = "Renamed";
    const QString text = catalogue::import::branchAddLine(unknown) + "garbage line\r\n" +
                         "fx;A;2;too few;\r\n" + catalogue::import::branchAddLine(known);
    harness.drop("x.fx", platform::toWindows1251(text));
    catalogue::import::BranchImport branch(harness.context);
    EXPECT_FALSE(branch.run(harness.exchange));
    EXPECT_EQ(name(1), "Renamed");
    EXPECT_EQ(name(2), "Two");
    EXPECT_EQ(name(99), "<none>");
    EXPECT_FALSE(harness.waiting("x.fx"));
    EXPECT_TRUE(harness.failed("x.fx"));
    EXPECT_TRUE(harness.failureNote("x.fx").contains("line 2"));
    EXPECT_TRUE(harness.failureNote("x.fx").contains("line 3"));
}

// A record the database refuses is undone alone, also where records are sent
// in pieces: the records around it apply and the note names its line.
TEST_P(BranchFiles, ARefusedRecordIsUndoneAloneAndNamedByItsLine) {
    for (int plu = 1; plu <= 4; ++plu)
        addPlu(plu, QStringLiteral("Name %1").arg(plu), true, false);
    // Each engine refuses the name 'refused' in its own way: a trigger on SQLite, a check
    // constraint on the other engine. Either way, updating PLU 2 to that name fails inside the
    // database.
    if (engine() == catalogue::Engine::SQLite)
        sql("CREATE TRIGGER refuse_name BEFORE UPDATE ON TPLU WHEN NEW.COMMODITY1 = 'refused' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    else
        sql("ALTER TABLE TPLU ADD CONSTRAINT refuse_name CHECK (COMMODITY1 <> 'refused')");
    // Builds an add line for a PLU with only its first name set.
    const auto add = [](int number, const char* name) {
        BranchPlu plu;
        plu.number = number;
        plu.names[0] = QString::fromLatin1(name);
        return catalogue::import::branchAddLine(plu);
    };
    const QString text = add(1, "Renamed") + add(2, "refused") +
                         catalogue::import::branchDeleteLine(3) + add(4, "First") +
                         add(4, "Second");
    test::ImportHarness harness(connection(), root());
    harness.drop("x.fx", platform::toWindows1251(text));
    catalogue::import::BranchImport branch(harness.context);
    EXPECT_FALSE(branch.run(harness.exchange));
    EXPECT_EQ(name(1), "Renamed");
    EXPECT_EQ(name(2), "Name 2");
    EXPECT_EQ(name(3), "<none>");
    EXPECT_EQ(name(4), "Second") << "a later record of the same PLU wins";
    ASSERT_TRUE(harness.failed("x.fx"));
    const QString note = harness.failureNote("x.fx");
    EXPECT_TRUE(note.contains("line 2: PLU not updated")) << note.toStdString();
    // A single "line " in the note: the refused record is the only one reported.
    EXPECT_EQ(note.count("line "), 1) << note.toStdString();
}

// With the ATICA format and no ATICA file, the branch file alone makes the run succeed and records
// import codes 30 and 31. A later branch file with nothing valid makes the next run fail.
TEST_P(BranchFiles, AticaImportSucceedsWhenEitherItsFilesOrTheBranchFilesDo) {
    addPlu(1, "One", true, false);
    test::ImportHarness harness(connection(), root());
    harness.setFormat(ImportFormat::AticaNew);
    BranchPlu known;
    known.number = 1;
    known.names[0] = "From branch file";
    harness.drop("b.fx", platform::toWindows1251(catalogue::import::branchAddLine(known)));
    EXPECT_TRUE(harness.run()) << "no ATICA file, but the branch file applied";
    EXPECT_EQ(name(1), "From branch file");
    EXPECT_EQ(harness.sink.importCodes(), (std::vector<std::uint32_t>{30, 31}));

    harness.drop("c.fx", "nonsense\r\n");
    EXPECT_FALSE(harness.run());
}

// Branches are numbered from 1 in the order they are added. setEnabled returns false for an
// unknown id, and list returns both rows with their names, enabled flags and directories.
TEST_P(BranchFiles, BranchTableNumbersListsAndSwitchesBranches) {
    test::ImportHarness harness(connection(), root());
    catalogue::import::BranchTable table(harness.context);
    EXPECT_EQ(table.add("North", "/srv/north"), 1);
    EXPECT_EQ(table.add("South", "/srv/south"), 2);
    EXPECT_TRUE(table.setEnabled(1, false));
    EXPECT_FALSE(table.setEnabled(7, true));
    const auto rows = table.list();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ(rows->at(0).name, "North");
    EXPECT_FALSE(rows->at(0).enabled);
    EXPECT_TRUE(rows->at(1).enabled);
    EXPECT_EQ(rows->at(1).exportDirectory, "/srv/south");
}

} // namespace

// Runs the BranchFiles cases on both engines.
ZENDRA_ON_BOTH_ENGINES(BranchFiles);
