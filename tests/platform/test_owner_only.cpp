// Owner-only files and folders: modes are tightened, and a file this process
// holds locks on (as SQLite does on its database) keeps them, since closing any
// descriptor of a file drops every POSIX lock the process has on it.
#include "platform/owner_only.h"
#include "support/environment.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zendra;

namespace {

// Returns the permission, setuid, setgid and sticky bits of the path, following links, or 0 when
// stat fails.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Whether another process finds a write lock on the file's first byte.
bool lockSeenByAnotherProcess(const QString& path) {
    // The probe runs in a child process because POSIX record locks belong to a process, and
    // F_GETLK never reports the caller's own locks. The child reports through its exit status, and
    // 0 means it found a lock.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_len = 1;
        // F_GETLK leaves l_type as F_UNLCK when the probed write lock could be taken. Any other
        // value means a lock on byte 0 conflicts. A failed open counts as unlocked.
        const bool locked = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::_exit(locked ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that did not exit normally, for example one killed by a signal, counts as not seeing
    // the lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(OwnerOnly, TighteningKeepsTheLocksThisProcessHolds) {
    test::TestEnvironment environment;
    const QString file = environment.root() + QStringLiteral("/orvane.db");
    // Both tightening calls run on the same freshly made file, so each must keep the lock on its
    // own.
    const struct {
        const char* name;
        void (*tighten)(const QString&);
    } cases[] = {
        {"tightenToOwner", [](const QString& path) { platform::tightenToOwner(path); }},
        {"ensureOwnerOnlyFile",
         [](const QString& path) { ASSERT_TRUE(platform::ensureOwnerOnlyFile(path, nullptr)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        // The file is removed first, so each case starts from a new file of mode 0644.
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::fchmod(fd, 0644);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);
        // Checking before tightening shows the lock is visible from outside. The later check then
        // proves the lock survived, not that it never existed.
        ASSERT_TRUE(lockSeenByAnotherProcess(file));

        c.tighten(file);

        EXPECT_EQ(modeOf(file), mode_t(0600));
        // A tightening call that opened and closed a descriptor of its own on this file would
        // leave the child finding no lock here.
        EXPECT_TRUE(lockSeenByAnotherProcess(file));
        ::close(fd);
    }
}

TEST(OwnerOnly, FoldersAreTightenedAndLinksLeftAlone) {
    test::TestEnvironment environment;
    const QString folder = environment.root() + QStringLiteral("/shared");
    const QString target = environment.root() + QStringLiteral("/target");
    const QString link = environment.root() + QStringLiteral("/link");
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0755), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QFile(target).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(target).constData(), 0644);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
              0);

    platform::tightenToOwner(folder);
    // modeOf follows the link, so the target staying at 0644 shows that tightenToOwner did not
    // change what the link points to.
    platform::tightenToOwner(link);

    // Folders end at 0700, not 0600: the owner keeps the execute bit needed to enter the folder.
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(target), mode_t(0644));
}

} // namespace
