// zendra-cli lang: texts from the language file, defaults, and argument errors.
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Holds the exit code and both output streams of one run.
struct Result {
    int exitCode;
    QString out;
    QString err;
};

Result runCli(const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // private XDG dirs
    process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), args);
    // Waits up to 30 seconds; the exit code is taken as it is.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(CliLang, PrintsTheShippedTextOrTheDefault) {
    // Each test gets its own environment, so no language file exists at first. The shipped file
    // must be in the config folder after the runs.
    zendra::test::TestEnvironment environment;
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;
    };
    // Lookups go by section and number, and the section matches whatever its case (dm and DM).
    // --default supplies the text when the section is missing; it may come before the other words
    // and may be empty, which prints just a line end. lang mode prints the language in lower case.
    const Case cases[] = {
        {{"lang", "get", "dm", "237"}, 0, "SM-700\n"},
        {{"lang", "get", "DM", "283"}, 0, "Пользователь\n"},
        {{"lang", "get", "nosuch", "1", "--default", "Hello there"}, 0, "Hello there\n"},
        {{"lang", "get", "--default", "", "nosuch", "1"}, 0, "\n"},
        {{"lang", "mode"}, 0, "russian\n"},
    };
    for (const Case& c : cases) {
        const Result result = runCli(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(result.out, QString::fromUtf8(c.out)) << c.args.join(' ').toStdString();
    }
    EXPECT_TRUE(QFile::exists(environment.configHome() + QStringLiteral("/Kalvex/zendra.lng")));
}

TEST(CliLang, UsesTheLocalFileInItsLanguage) {
    zendra::test::TestEnvironment environment;
    const QString dir = environment.configHome() + QStringLiteral("/Kalvex");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/zendra.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts with !G, which lang mode must then report. The G7 line must be chosen over
    // the R7 line, and its bytes must come out as the UTF-8 text expected below.
    file.write("!G\r\n@dm\r\nG7 \xC0\xC1\xC2\r\nR7 Russian\r\n"); // Georgian-PS bytes
    file.close();
    const Result text = runCli({"lang", "get", "dm", "7"});
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_EQ(text.out, QString::fromUtf8("აბგ\n"));
    EXPECT_EQ(runCli({"lang", "mode"}).out, QStringLiteral("georgian\n"));
}

TEST(CliLang, MissingTextWithoutDefaultFails) {
    zendra::test::TestEnvironment environment;
    // Without --default a missing text exits 1, prints nothing on stdout and names the missing
    // section on stderr.
    const Result result = runCli({"lang", "get", "nosuch", "1"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.contains(QStringLiteral("nosuch"))) << result.err.toStdString();
}

TEST(CliLang, BadArgumentsAreUsageErrors) {
    zendra::test::TestEnvironment environment;
    // Each case must be a usage error, exit 2, with the program name first on stderr. The cases
    // cover a missing subcommand or number, an unknown subcommand, a number that is not a
    // non-negative integer, an extra word, and --default without its value.
    const QStringList cases[] = {
        {"lang"},
        {"lang", "put", "dm", "1"},
        {"lang", "get", "dm"},
        {"lang", "get", "dm", "abc"},
        {"lang", "get", "dm", "-3"},
        {"lang", "get", "dm", "1", "extra"},
        {"lang", "get", "dm", "1", "--default"},
        {"lang", "mode", "extra"},
    };
    for (const QStringList& args : cases) {
        const Result result = runCli(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("zendra-cli: ")))
            << args.join(' ').toStdString();
    }
}
