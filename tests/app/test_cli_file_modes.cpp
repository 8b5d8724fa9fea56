// What zendra-cli leaves in the data and state folders is for the user alone,
// on both engines, whatever the umask: after a fresh start, after a backup copy,
// and after a start that finds files open to others (closed, with a log line).
#include "catalogue/settings.h"
#include "platform/paths.h"
#include "support/database_fixture.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

namespace zendra::test {
namespace {

// Only the exit code and stderr are kept, because the messages about file modes are written to
// stderr.
struct Result {
    int exitCode = -1;
    QString err;
};

// Every folder and file under the application's data and state folders (the
// folders included) that others may use, with its mode.
QString openToOthers(const TestEnvironment& environment) {
    // Walks both top folders, each folder included, and lists every path whose permission bits
    // differ from 0700 for folders or 0600 for anything else. The list is joined one path per
    // line, so an empty string means every mode matched.
    QStringList found;
    for (const QString& top : {environment.dataHome() + QStringLiteral("/Kalvex"),
                               environment.stateHome() + QStringLiteral("/Kalvex")}) {
        QStringList paths{top};
        QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString& path : paths) {
            struct stat info {};
            // lstat judges a symbolic link by its own mode rather than its target's. Paths that
            // cannot be examined are skipped.
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                continue;
            const mode_t expected = S_ISDIR(info.st_mode) ? 0700 : 0600;
            if ((info.st_mode & 0777) != expected)
                found << QStringLiteral("%1 %2").arg(path).arg(info.st_mode & 0777, 4, 8);
        }
    }
    return found.join(QLatin1Char('\n'));
}

class CliFileModes : public DatabaseTest {
protected:
    bool wantsSchema() const override { return false; }
    void SetUp() override {
        DatabaseTest::SetUp();
        // Returns early when the base SetUp skipped or failed, so no settings are written and the
        // umask stays as it was.
        if (IsSkipped() || HasFatalFailure())
            return;
        // SQLite: the default database folder, made by zendra-cli itself.
        if (engine() == catalogue::Engine::SQLite) {
            catalogue::Settings settings;
            // For SQLite, BASEDIR names a DATA folder that does not exist yet, so zendra-cli has
            // to create it with its own modes.
            settings.Communication.BASEDIR = platform::dataDir() + QStringLiteral("/DATA");
            ASSERT_TRUE(settings.SaveBASEDIR());
        }
        // Under umask 022 new files would be 0644 and folders 0755. Owner-only modes afterwards
        // therefore show that zendra-cli sets them itself. The old mask is restored in TearDown.
        savedMask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(savedMask_);
        DatabaseTest::TearDown();
    }
    Result run(const QStringList& args) {
        QStringList all;
        if (engine() == catalogue::Engine::PostgreSQL)
            all << QStringLiteral("--database") << scratch().url();
        QProcess process;
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), all + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    }

    mode_t savedMask_ = 022;
};

TEST_P(CliFileModes, DataAndBackupAreForTheOwnerOnly) {
    const QString databaseFile = platform::dataDir() + QStringLiteral("/DATA/orvane.db");
    const QString backupFile = platform::dataDir() + QStringLiteral("/Backup/orvane.db");

    const Result fresh = run({QStringLiteral("db"), QStringLiteral("check")});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err.toStdString();
    // The Backup folder must exist after the first check on both engines. The database file is
    // checked only for SQLite, where it lives in DATA.
    EXPECT_TRUE(QFileInfo::exists(platform::dataDir() + QStringLiteral("/Backup")));
    if (engine() == catalogue::Engine::SQLite) {
        EXPECT_TRUE(QFileInfo::exists(databaseFile));
    }
    EXPECT_EQ(openToOthers(environment()).toStdString(), "") << "after a fresh start";

    const Result backup =
        run({QStringLiteral("--login"), QStringLiteral("svcx"), QStringLiteral("--password"),
             QStringLiteral("svcx"), QStringLiteral("db"), QStringLiteral("backup")});
    ASSERT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    if (engine() == catalogue::Engine::SQLite) {
        EXPECT_TRUE(QFileInfo::exists(backupFile));
    }
    EXPECT_EQ(openToOthers(environment()).toStdString(), "") << "after a backup copy";

    // Left open by an older version: the next start closes them and says so.
    const QString top = platform::dataDir();
    // Opens the data folder and everything under it to 0755 for folders and 0644 for files,
    // standing in for files that other users can read.
    QStringList all{top};
    QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    for (const QString& path : all)
        ::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644);
    // Guards the step above: if chmod had changed nothing, the later check would prove nothing.
    ASSERT_NE(openToOthers(environment()).toStdString(), "");
    const Result again = run({QStringLiteral("db"), QStringLiteral("check")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(openToOthers(environment()).toStdString(), "") << "after a start on open files";
    // The data folder must be reported with its old and its new mode. For SQLite, the database
    // file and the backup copy must each be reported as well.
    EXPECT_TRUE(again.err.contains(platform::dataDir() + QStringLiteral(" was open to other users "
                                                                        "(mode 0755); it is now "
                                                                        "0700")))
        << again.err.toStdString();
    if (engine() == catalogue::Engine::SQLite) {
        EXPECT_TRUE(again.err.contains(databaseFile + QStringLiteral(" was open to other users")))
            << again.err.toStdString();
        EXPECT_TRUE(again.err.contains(backupFile + QStringLiteral(" was open to other users")))
            << again.err.toStdString();
    }
}

// Runs the file-mode test once per engine.
ZENDRA_ON_BOTH_ENGINES(CliFileModes);

} // namespace
} // namespace zendra::test
