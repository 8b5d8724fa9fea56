// Passwords given to zendra-cli without the command line (where other users see
// them): a file only its owner can read, the environment, or the terminal with
// echo off; and the refusals when none of them is there.
#include "support/cli_runner.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using zendra::test::CliResult;
using zendra::test::runCli;

// Sets an environment variable (or removes it) for the child processes of one
// scope, and puts back what was there.
class ScopedVariable {
public:
    // Records whether the variable was set, and its value, before setting the new one. A null
    // value removes the variable.
    ScopedVariable(const char* name, const char* value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
        set(value);
    }
    // Puts back the earlier value, or removes the variable if it was not set before.
    ~ScopedVariable() { set(wasSet_ ? saved_.constData() : nullptr); }
    // Copying is deleted so that the restore in the destructor runs only once.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const char* value) {
        if (value)
            qputenv(name_, value);
        else
            qunsetenv(name_);
    }
    // The name pointer is kept as given, not copied, so the string must outlive the object; string
    // literals are used for it here.
    const char* name_;
    bool wasSet_;
    QByteArray saved_;
};

class CliPasswords : public ::testing::Test {
protected:
    void SetUp() override {
        // English texts, so that messages can be compared with the defaults.
        QDir().mkpath(environment.configHome() + QStringLiteral("/Kalvex"));
        // The file is closed when language goes out of scope at the end of SetUp, before any run
        // reads it.
        QFile language(environment.configHome() + QStringLiteral("/Kalvex/zendra.lng"));
        ASSERT_TRUE(language.open(QIODevice::WriteOnly));
        language.write("!R\n");
    }
    // Writes the content and then sets the mode with chmod, so the mode is exact whatever the
    // umask. Returns the path.
    QString secretFile(const char* name, const QByteArray& content, mode_t mode) {
        const QString path = environment.root() + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }
    // Runs zendra-cli on a terminal of its own, typing the answers after its prompts.
    CliResult onTerminal(const QStringList& answers, const QStringList& args) {
        // The script forks zendra-cli on a pseudo-terminal. It sends the n-th answer once the
        // output so far contains "password" n times, ignoring case, and kills the child after 30
        // seconds without output. It then prints everything read from the terminal and exits with
        // the child's exit code. stdout and stderr share the terminal, so the result's out holds
        // both.
        const QString harness = QStringLiteral(R"(import json, os, pty, select, sys
answers = json.loads(sys.argv[1])
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
out, sent = b'', 0
while True:
    ready, _, _ = select.select([fd], [], [], 30)
    if not ready:
        os.kill(pid, 9)
        break
    try:
        chunk = os.read(fd, 1024)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
    while sent < len(answers) and out.lower().count(b'password') > sent:
        os.write(fd, answers[sent].encode() + b'\n')
        sent += 1
_, status = os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
sys.exit(os.waitstatus_to_exitcode(status))
)");
        QProcess process;
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        // The answers go to the script as one JSON array argument, so spaces and quotes in them
        // survive.
        const QByteArray json = QJsonDocument(QJsonArray::fromStringList(answers)).toJson();
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral("-c"), harness, QString::fromUtf8(json),
                                  QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli")} +
                          args);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    zendra::test::TestEnvironment environment;
};

TEST_F(CliPasswords, LoginPasswordFromAFileOnlyItsOwnerCanRead) {
    // The link points at a good 0600 file, yet the case below must still be refused, so the path
    // itself is judged rather than its target.
    const QString link = environment.root() + QStringLiteral("/link");
    QFile::link(secretFile("target", "svcx\n", 0600), link);
    // A FIFO nobody writes to: reading it would wait for ever.
    const QString fifo = environment.root() + QStringLiteral("/fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Only the first line of the file is the password, and a trailing LF or CR LF is dropped. A
    // 0400 file counts as owner-only, while a group or other bit makes zendra-cli refuse before it
    // logs in.
    const struct {
        const char* what;
        QString file;
        int exitCode;
        const char* says; // in the error output
    } cases[] = {
        {"mode 600", secretFile("good", "svcx\nignored\n", 0600), 0, ""},
        {"read-only, no line end", secretFile("plain", "svcx", 0400), 0, ""},
        {"Windows line end", secretFile("crlf", "svcx\r\n", 0600), 0, ""},
        {"group may read", secretFile("group", "svcx\n", 0640), 1, "may be read or changed"},
        {"others may write", secretFile("others", "svcx\n", 0602), 1, "may be read or changed"},
        {"symbolic link", link, 1, "cannot read the password file"},
        {"FIFO", fifo, 1, "is not a regular file"},
        {"folder", environment.root(), 1, "is not a regular file"},
        {"missing", environment.root() + QStringLiteral("/none"), 1,
         "cannot read the password file"},
        {"wrong password", secretFile("wrong", "svcy\n", 0600), 1, "Invalid login or password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult result =
            runCli({"--login", "svcx", "--password-file", c.file, "user", "list"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
        if (c.exitCode == 0) {
            // On success the user list must include the Temp. administrator line.
            EXPECT_TRUE(result.out.contains("Temp. administrator")) << result.out.toStdString();
        }
    }
    // Giving both --password and --password-file is a usage error, exit 2.
    EXPECT_EQ(runCli({"--password", "svcx", "--password-file", secretFile("again", "svcx", 0600),
                      "user", "list"})
                  .exitCode,
              2)
        << "the password is given once";
}

TEST_F(CliPasswords, LoginPasswordFromTheEnvironmentAndNoPasswordAtAll) {
    const struct {
        const char* what;
        const char* variable; // ZENDRA_PASSWORD, null: unset
        QStringList options;
        int exitCode;
        const char* says;
    } cases[] = {
        {"from the environment", "svcx", {}, 0, ""},
        {"wrong in the environment", "nope", {}, 1, "Invalid login or password"},
        {"the command line wins", "nope", {"--password", "svcx"}, 0, ""},
        {"nowhere, and no terminal to ask on", nullptr, {}, 1, "no password for svcx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The child process inherits the variable when it is started. The ScopedVariable restores
        // it at the end of each pass, so the cases do not leak into one another.
        const ScopedVariable variable("ZENDRA_PASSWORD", c.variable);
        const CliResult result =
            runCli(QStringList{"--login", "svcx"} + c.options + QStringList{"user", "list"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.says))) << result.err.toStdString();
    }
    const CliResult help = runCli({"--help"});
    // The help text wraps the warning about the process list at a fixed column, and the expected
    // text includes that line break and indent.
    EXPECT_TRUE(help.out.contains("can\n                          see it in the process list"))
        << help.out.toStdString();
}

TEST_F(CliPasswords, NewUserPasswordFromAFileOrTheEnvironment) {
    // The administrator password comes from the environment for every run in this test.
    const ScopedVariable admin("ZENDRA_PASSWORD", "svcx");
    const QString annFile = secretFile("ann", "pw-ann\n", 0600);
    // newPassword sets ZENDRA_NEW_PASSWORD for the add. loginPassword, when set, is used
    // afterwards to log in as the new user, proving that this password was stored.
    const struct {
        const char* what;
        QStringList add;         // after "user add"
        const char* newPassword; // ZENDRA_NEW_PASSWORD, null: unset
        int exitCode;
        const char* loginPassword; // the new user's password, checked by logging in
    } cases[] = {
        {"from a file",
         {"Ann", "ann", "--password-file", annFile, "--admin"},
         nullptr,
         0,
         "pw-ann"},
        {"from the environment", {"Bob", "bob", "--admin"}, "pw-bob", 0, "pw-bob"},
        {"file open to others",
         {"Cid", "cid", "--password-file", secretFile("cid", "x", 0644)},
         nullptr,
         1,
         nullptr},
        {"nowhere, and no terminal", {"Dan", "dan"}, nullptr, 1, nullptr},
        {"file and password both",
         {"Eve", "eve", "pw", "--password-file", annFile},
         nullptr,
         2,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedVariable newPassword("ZENDRA_NEW_PASSWORD", c.newPassword);
        const CliResult added = runCli(QStringList{"--login", "svcx", "user", "add"} + c.add);
        EXPECT_EQ(added.exitCode, c.exitCode) << added.err.toStdString();
        if (c.loginPassword) {
            const ScopedVariable password("ZENDRA_PASSWORD", c.loginPassword);
            // The second word after "user add" is the new login.
            EXPECT_EQ(runCli({"--login", c.add.at(1), "user", "list"}).exitCode, 0);
        }
    }
    const CliResult list = runCli({"--login", "svcx", "user", "list"});
    EXPECT_EQ(list.out.count(QLatin1Char('\n')), 2) << list.out.toStdString(); // and ann, bob
}

TEST_F(CliPasswords, TerminalPromptsDoNotEchoWhatIsTyped) {
    const struct {
        const char* what;
        QStringList answers; // login password, new password, repeated
        int exitCode;
        const char* says;
    } cases[] = {
        {"typed twice alike", {"svcx", "pw-cleo", "pw-cleo"}, 0, "user cleo added"},
        {"typed twice unlike", {"svcx", "pw-cleo", "pw-clio"}, 1, "Invalid password input"},
        {"wrong login password", {"svcy"}, 1, "Invalid login or password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The out field holds everything the terminal showed, prompts and messages alike.
        const CliResult result =
            onTerminal(c.answers, {"--login", "svcx", "user", "add", "Cleo", "cleo", "--admin"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out.toStdString();
        EXPECT_TRUE(result.out.contains(QString::fromUtf8(c.says))) << result.out.toStdString();
        // The first prompt must name the login being used.
        EXPECT_TRUE(result.out.startsWith("Password for svcx: ")) << result.out.toStdString();
        // The terminal turns each echoed line end into CR LF, so an answer followed by CR LF in
        // the output would mean it was echoed.
        for (const QString& answer : c.answers)
            EXPECT_FALSE(result.out.contains(answer + QStringLiteral("\r\n")))
                << "echoed: " << result.out.toStdString();
    }
    // Only the first case added cleo; logging in with pw-cleo proves the typed password was
    // stored.
    const ScopedVariable password("ZENDRA_PASSWORD", "pw-cleo");
    EXPECT_EQ(runCli({"--login", "cleo", "user", "list"}).exitCode, 0);
}

} // namespace
