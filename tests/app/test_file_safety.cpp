// Files written into folders that other users may write to, on both engines: a
// link planted under the name of a CSV or PDF report, the PLU export, a branch
// file or an import failure note is refused with a message and its target stays
// as it was; on a full disk the write fails with a message and a non-zero exit,
// and the old file stays whole.
#include "support/database_fixture.h"
#include "support/full_disk.h"

#include "catalogue/import/branch_file.h"
#include "catalogue/settings.h"
#include "catalogue/tree/plu_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>

namespace zendra::test {
namespace {

struct Outcome {
    bool ok = false;
    QString message;
};

class FileSafetyTest : public DatabaseTest {
protected:
    bool wantsSchema() const override { return false; }

    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (engine() == catalogue::Engine::PostgreSQL)
            databaseArgs_ = {QStringLiteral("--database"), scratch().url()};
        else
            ASSERT_TRUE(
                cli({"settings", "set", "Communication/BASEDIR", scratch().directory()}).ok);
        // English defaults: an empty language file where the program looks first.
        QDir().mkpath(environment().configHome() + QStringLiteral("/Kalvex"));
        QFile language(environment().configHome() + QStringLiteral("/Kalvex/zendra.lng"));
        ASSERT_TRUE(language.open(QIODevice::WriteOnly));
        language.write("!R\r\n");
        language.close();
        // The first command creates the catalogue.
        ASSERT_TRUE(cli({"branch", "add", "Shop", root() + QStringLiteral("/branch")}).ok);
        sql(QStringLiteral("insert into TPLU (PLUNUMBER, ARTNR, COMMODITY1, BAR_TYPE, GOODSTYPE, "
                           "UNITPRICE) values (42, 'A42', 'Ham', 0, 0, 3.5)"));
        sql(QStringLiteral("insert into TPLU2 (PLUNUMBER, APPROVED, FILIAXDELETED) "
                           "values (42, ?, ?)"),
            {true, false});
        put(victim(), "my notes\n");
    }

    QString root() { return environment().root(); }
    QString victim() { return root() + QStringLiteral("/notes.txt"); }

    Outcome cli(const QStringList& args) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), databaseArgs_ + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode() == 0, QString::fromUtf8(process.readAllStandardOutput() +
                                                           process.readAllStandardError())};
    }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray content(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    // The writers; each writes the file that `path` names (the branch export and
    // the import choose their names themselves in the folder of `path`).
    struct Writer {
        const char* name;
        std::function<Outcome(const QString& path)> write;
    };
    std::vector<Writer> writers() {
        return {
            {"CSV report",
             [this](const QString& path) {
                 return cli({"report-print", "trans", "--csv", path});
             }},
            {"PDF report",
             [this](const QString& path) {
                 return cli({"report-print", "upload-log", "--pdf", path});
             }},
            {"PLU export",
             [this](const QString& path) {
                 catalogue::Settings settings;
                 const catalogue::OperationContext context{connection(), settings, errors(),
                                                           texts()};
                 Outcome outcome;
                 outcome.ok =
                     catalogue::ExportPluFile(context, path, QLatin1Char('.'), &outcome.message);
                 return outcome;
             }},
            {"branch export",
             [this](const QString& path) {
                 sql(QStringLiteral("update Filiaxs set EXPORTDIR = ?"), {QFileInfo(path).path()});
                 EXPECT_TRUE(cli({"settings", "set", "Communication/FiliaxServer", "1"}).ok);
                 const Outcome outcome = cli({"upload"});
                 EXPECT_TRUE(cli({"settings", "set", "Communication/FiliaxServer", "0"}).ok);
                 return outcome;
             }},
            {"import failure note",
             [this](const QString& path) {
                 // The default format takes only lines that begin with "0".
                 const QString exchange = QFileInfo(QFileInfo(path).path()).path();
                 put(exchange + QStringLiteral("/bad.txt"), "not an import line\n");
                 EXPECT_TRUE(cli({"settings", "set", "Communication/INOUTDIR", exchange}).ok);
                 return cli({"import"});
             }},
        };
    }

private:
    QStringList databaseArgs_;
};

TEST_P(FileSafetyTest, LinksPlantedUnderTheNameAreRefusedAndTheirTargetStays) {
    // The branch file's name tells the time, so the links cover the next minute.
    QStringList branchNames;
    for (int seconds = 0; seconds <= 60; seconds += 2)
        branchNames << catalogue::import::branchFileName(
            QDateTime::currentDateTime().addSecs(seconds));
    const std::map<std::string, QStringList> planted{
        {"CSV report", {"day.csv"}},
        {"PDF report", {"day.pdf"}},
        {"PLU export", {"plu.txt"}},
        {"branch export", branchNames},
        {"import failure note", {"failed/bad.txt.error.txt"}},
    };
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        const QDir folder(root() + QStringLiteral("/shared-") +
                          QString::fromLatin1(writer.name).replace(' ', '-'));
        const QStringList names = planted.at(writer.name);
        for (const QString& name : names) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder.filePath(name)).path()));
            ASSERT_TRUE(QFile::link(victim(), folder.filePath(name)));
        }
        const Outcome outcome = writer.write(folder.filePath(names.first()));
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("is a symbolic link")))
            << outcome.message.toStdString();
        EXPECT_EQ(content(victim()), "my notes\n");
        for (const QString& name : names)
            EXPECT_EQ(QFileInfo(folder.filePath(name)).symLinkTarget(), victim());
    }
}

TEST_P(FileSafetyTest, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    int n = 0;
    for (const Writer& writer : writers()) {
        if (QLatin1String(writer.name) == QLatin1String("import failure note"))
            continue;
        SCOPED_TRACE(writer.name);
        const QString folder = root() + QStringLiteral("/full-%1").arg(++n);
        SmallFileSystem disk(folder);
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        // The branch export picks a new name: an older branch file must stay.
        const QString old = folder + QStringLiteral("/filx0.fx");
        put(old, "old file\n");
        disk.fill();
        const Outcome outcome = writer.write(old);
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("No space left on device")))
            << outcome.message.toStdString();
        EXPECT_EQ(content(old), "old file\n");
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{".filler", "filx0.fx"}))
            << "no empty or half-written file is left";
    }
}

} // namespace

ZENDRA_ON_BOTH_ENGINES(FileSafetyTest);

} // namespace zendra::test
