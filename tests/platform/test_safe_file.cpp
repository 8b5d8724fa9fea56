// Files written in folders other users may write to: new and replaced files with
// their modes, names that are links, FIFOs or folders, a link planted while the
// file is written, a writer given up, a full disk, and the append and read opens.
#include "platform/safe_file.h"
#include "support/environment.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace zendra::platform {
namespace {

// Files are written in the shared folder. The victim sits outside it, and its content must stay
// "my notes\n" whatever is planted.
class SafeFileTest : public ::testing::Test {
protected:
    test::TestEnvironment environment;
    QString folder = environment.root() + QStringLiteral("/shared");
    QString victim = environment.root() + QStringLiteral("/notes.txt");

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(folder));
        put(victim, "my notes\n");
    }
    QString in(const char* name) const { return folder + QLatin1Char('/') + QLatin1String(name); }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray content(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    static unsigned mode(const QString& path) {
        struct stat info {};
        // lstat reports a link's own mode, not its target's.
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
    // Every entry of the shared folder: no temporary file may stay behind.
    QStringList entries() const {
        // Hidden and System include dot-named temporary files and FIFOs. Sorting by name gives the
        // comparisons a fixed order.
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(SafeFileTest, NewFilesAndReplacedFilesWithTheirModes) {
    // A umask of 022 makes a new file's expected mode 0644. The old umask is put back at the end.
    const mode_t mask = ::umask(022);
    QString error;
    ASSERT_TRUE(writeFileSafely(in("day.csv"), "first\n", &error)) << error.toStdString();
    EXPECT_EQ(content(in("day.csv")), "first\n");
    EXPECT_EQ(mode(in("day.csv")), 0644u);

    // The file is set to 0640 before it is replaced, so a replacement that used the default mode
    // would show 0644 instead.
    ASSERT_TRUE(QFile::setPermissions(in("day.csv"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    SafeFileWriter writer(in("day.csv"));
    ASSERT_TRUE(writer.isOpen()) << writer.errorString().toStdString();
    EXPECT_TRUE(writer.write("sec"));
    EXPECT_TRUE(writer.write("ond\n"));
    EXPECT_EQ(content(in("day.csv")), "first\n") << "nothing shows before the commit";
    ASSERT_TRUE(writer.commit()) << writer.errorString().toStdString();
    EXPECT_EQ(content(in("day.csv")), "second\n");
    EXPECT_EQ(mode(in("day.csv")), 0640u) << "a replaced file keeps its mode";

    // kPrivateFileMode gives 0600 whatever the umask, and an empty write still creates the file.
    ASSERT_TRUE(writeFileSafely(in("secret"), "", &error, kPrivateFileMode));
    EXPECT_EQ(mode(in("secret")), 0600u);
    EXPECT_EQ(content(in("secret")), "");
    // Only the two written files remain, so no temporary file stayed behind.
    EXPECT_EQ(entries(), (QStringList{"day.csv", "secret"}));
    ::umask(mask);
}

TEST_F(SafeFileTest, NamesThatAreNotPlainFilesAreRefused) {
    ASSERT_TRUE(QDir().mkpath(in("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(in("fifo")).constData(), 0600), 0);
    const QString nowhere = environment.root() + QStringLiteral("/created-through-link");
    struct Case {
        const char* name;
        // An empty linkTarget marks the FIFO and folder made before the loop; the other names are
        // made as links inside the loop.
        QString linkTarget; // empty: the entry made above
        const char* message;
    } cases[] = {
        {"link", victim, "is a symbolic link"},
        {"dangling", nowhere, "is a symbolic link"},
        {"link-to-folder", environment.root(), "is a symbolic link"},
        {"fifo", {}, "is not a regular file"},
        {"folder", {}, "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.linkTarget.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.linkTarget, in(c.name)));
        }
        QString error;
        // Each refusal names the path and the reason. A link is never followed, so the victim
        // keeps its text and the dangling target is never created.
        EXPECT_FALSE(writeFileSafely(in(c.name), "planted\n", &error));
        EXPECT_TRUE(error.contains(in(c.name)) && error.contains(QLatin1String(c.message)))
            << error.toStdString();
    }
    EXPECT_EQ(content(victim), "my notes\n");
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(QFileInfo(in("link")).symLinkTarget(), victim) << "the link itself stays";
    // Every refused entry is still in place, unchanged.
    EXPECT_EQ(entries(), (QStringList{"dangling", "fifo", "folder", "link", "link-to-folder"}));

    QString error;
    // A missing parent folder fails too, and the error names it.
    EXPECT_FALSE(writeFileSafely(folder + QStringLiteral("/missing/x.csv"), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing"))) << error.toStdString();
}

TEST_F(SafeFileTest, ALinkPlantedWhileWritingIsRefusedAndNothingIsLeft) {
    // The writer opens before the name exists, and a link to the victim is then planted under that
    // name before commit.
    SafeFileWriter writer(in("filx1.fx"));
    ASSERT_TRUE(writer.write("fx;D;1;\r\n"));
    ASSERT_TRUE(QFile::link(victim, in("filx1.fx")));
    // The name is checked again at commit, so the planted link is refused. The temporary file
    // goes, leaving only the link.
    EXPECT_FALSE(writer.commit());
    EXPECT_TRUE(writer.errorString().contains(QStringLiteral("symbolic link")));
    EXPECT_EQ(content(victim), "my notes\n");
    EXPECT_EQ(entries(), (QStringList{"filx1.fx"}));
}

TEST_F(SafeFileTest, AWriterGivenUpKeepsTheOldFile) {
    put(in("day.csv"), "old\n");
    {
        // The writer is destroyed without commit, so its temporary file is removed and the old
        // content stays.
        SafeFileWriter writer(in("day.csv"));
        ASSERT_TRUE(writer.write("half of the new"));
    }
    EXPECT_EQ(content(in("day.csv")), "old\n");
    EXPECT_EQ(entries(), (QStringList{"day.csv"}));
}

// A write that does not fit fails, the old file stays whole and the temporary
// file goes, under a file size limit and on a full tmpfs alike.
TEST_F(SafeFileTest, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    const QByteArray big(256 * 1024, 'x');
    put(in("day.csv"), "old report\n");
    // 256 KiB cannot fit under the 64 KiB limit. The lambda's result tells the cases apart: 0 is
    // the expected EFBIG failure, 1 is an unexpected success, 2 is some other error.
    const int code = test::runWithFileSizeLimit(64 * 1024, [&] {
        QString error;
        if (writeFileSafely(in("day.csv"), big, &error))
            return 1;
        // "File too large" is the system text for EFBIG, so the error carries the system's
        // message.
        return error.contains(QStringLiteral("File too large")) ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(content(in("day.csv")), "old report\n");
    EXPECT_EQ(entries(), (QStringList{"day.csv"}));

    const QString small = environment.root() + QStringLiteral("/small");
    test::SmallFileSystem disk(small);
    // The small file system may not be available, and then the rest of the test is skipped.
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    put(small + QStringLiteral("/day.csv"), "old report\n");
    // fill takes up the free space with a .filler file, which is why that file shows in the
    // listing below.
    disk.fill();
    QString error;
    EXPECT_FALSE(writeFileSafely(small + QStringLiteral("/day.csv"), big, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No space left on device"))) << error.toStdString();
    EXPECT_EQ(content(small + QStringLiteral("/day.csv")), "old report\n");
    EXPECT_EQ(QDir(small).entryList(QDir::Files | QDir::Hidden),
              (QStringList{".filler", "day.csv"}));
}

TEST_F(SafeFileTest, LogsAppendAndReadsOpenOnlyRegularFiles) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(in("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(victim, in("link")));
    QString error;
    {
        // openForAppending creates the log with kSharedFileMode. The second open appends after the
        // first line rather than truncating.
        const UniqueFd log = openForAppending(in("a.log"), kSharedFileMode, &error);
        ASSERT_TRUE(log.valid()) << error.toStdString();
        ASSERT_EQ(::write(log.get(), "one\n", 4), 4);
    }
    {
        const UniqueFd log = openForAppending(in("a.log"), kSharedFileMode, &error);
        ASSERT_EQ(::write(log.get(), "two\n", 4), 4);
    }
    EXPECT_EQ(content(in("a.log")), "one\ntwo\n");

    bool missing = false;
    // missing tells the caller whether the open failed because the name does not exist.
    const UniqueFd read = openRegularFile(in("a.log"), &error, &missing);
    QByteArray bytes;
    ASSERT_TRUE(read.valid() && readAll(read.get(), 1024, &bytes, &error));
    EXPECT_EQ(bytes, "one\ntwo\n");
    const UniqueFd again = openRegularFile(in("a.log"), &error);
    // The log holds 8 bytes, one more than the limit of 7, so readAll fails and names the limit.
    EXPECT_FALSE(readAll(again.get(), 7, &bytes, &error)) << "larger than the limit";
    EXPECT_TRUE(error.contains(QStringLiteral("larger than 7 bytes"))) << error.toStdString();

    struct Case {
        const char* name;
        const char* message;
        bool missing;
    } cases[] = {{"link", "is a symbolic link", false},
                 {"fifo", "is not a regular file", false},
                 {"gone", "No such file", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(openRegularFile(in(c.name), &error, &missing).valid());
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
        EXPECT_EQ(missing, c.missing);
        // A missing name is not tried for appending, since appending creates the file.
        if (c.missing)
            continue;
        error.clear();
        EXPECT_FALSE(openForAppending(in(c.name), kSharedFileMode, &error).valid());
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
    // Neither the read nor the append followed the link to the victim.
    EXPECT_EQ(content(victim), "my notes\n");
}

} // namespace
} // namespace zendra::platform
