// zendra-cli started without XDG_RUNTIME_DIR (as from cron) uses a runtime
// folder in the temporary folder. When another user made that folder first,
// open to all, holding the engine lock and listening on the request socket,
// the job commands and serve refuse it with a message saying what to do, and
// nothing reaches the other user's process.
#include "support/cli_runner.h"
#include "support/environment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Made by the other user: the folder, a lock it holds, and a socket that
// answers "OK" to anything and reports what it was sent.
const char* const kHostileEngine = R"(import fcntl, os, socket, sys
folder = sys.argv[1]
os.mkdir(folder)
os.chmod(folder, 0o777)
lock = open(os.path.join(folder, 'zendra-engine.lock'), 'w')
os.chmod(lock.name, 0o666)
fcntl.flock(lock, fcntl.LOCK_EX)
server = socket.socket(socket.AF_UNIX)
server.bind(os.path.join(folder, 'zendra-engine.sock'))
os.chmod(os.path.join(folder, 'zendra-engine.sock'), 0o777)
server.listen(5)
print('ready', flush=True)
while True:
    client, _ = server.accept()
    print('received', client.recv(256), flush=True)
    client.sendall(b'OK\n')
    client.close()
)";

TEST(CliRuntimeFolder, FolderMadeFirstByAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as a second user";
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/setpriv")))
        GTEST_SKIP() << "needs setpriv to act as a second user";
    zendra::test::TestEnvironment environment;
    // A temporary folder every user may write to, as /tmp is.
    const QString shared = environment.root() + QStringLiteral("/tmp");
    ASSERT_EQ(::chmod(QFile::encodeName(environment.root()).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString folder = shared + QStringLiteral("/zendra-runtime-%1").arg(::getuid());

    QProcess attacker;
    attacker.start(QStringLiteral("/usr/bin/setpriv"),
                   {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                    QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                    QStringLiteral("-c"), QString::fromLatin1(kHostileEngine), folder});
    QByteArray said;
    while (!said.contains("ready") && attacker.waitForReadyRead(10000))
        said += attacker.readAllStandardOutput();
    ASSERT_TRUE(said.contains("ready")) << attacker.readAllStandardError().toStdString();

    const QByteArray savedTmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared));
    for (const char* command : {"upload", "import", "serve"}) {
        SCOPED_TRACE(command);
        const zendra::test::CliResult result = zendra::test::runCli({QString::fromLatin1(command)});
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
        EXPECT_TRUE(result.err.contains(folder + QStringLiteral(" is not private to this user")))
            << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("set XDG_RUNTIME_DIR")))
            << result.err.toStdString();
        EXPECT_FALSE(result.out.contains(QStringLiteral("passed to it")));
    }
    if (savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);

    attacker.kill();
    attacker.waitForFinished();
    said += attacker.readAllStandardOutput();
    EXPECT_FALSE(said.contains("received")) << said.toStdString();
}

} // namespace
