// Reading a labeller's totals: the "RBAA" lines of ttal.dat, the totals command,
// the private work directory, and the totals program run without a shell, with
// its exit code as the result and a time-out.
#include "channels/labeller/labeller_totals_file.h"
#include "channels/labeller/totals_library.h"

#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zendra::channels;
using namespace std::chrono_literals;

TEST(LabellerTotalsFile, LinesAreReadByTheirLetters) {
    using Line = LabellerTotalsLine;
    const struct {
        const char* text;
        std::optional<Line> line;
    } cases[] = {
        {"RBAA42\tB0\tC3\tD1250\tE19990\tI1\tJ0\tK5000\tL0\r\n",
         Line{42, 3, 1250, 19990, 1, 0, 5000}},
        {"RBAA43\tB9\tC2\tD500\tE7500\tL0", Line{43, 2, 500, 7500, 0, 0, 0}},
        {"RBAA7\tC-1\tD-250\tE-900", Line{7, -1, -250, -900, 0, 0, 0}},
        {"RBAA 8 \tC 1 \tD2\tE3", Line{8, 1, 2, 3, 0, 0, 0}},
        {"RBAAxx\tB0\tC1\tD2\tE3", std::nullopt},
        {"RBAA\tC1\tD2\tE3", std::nullopt},
        {"RBAA42\tB0\tC3\tD1250", std::nullopt},
        {"RBAA42\tC3\tDx\tE1", std::nullopt},
        {"RBAA42\tC3\tD1\tE1\tK1.5", std::nullopt},
        {"RBAB42\tC3\tD1\tE1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseLabellerTotalsLine(c.text), c.line) << c.text;
}

TEST(LabellerTotalsFile, BrokenLinesAreSkippedAndCounted) {
    using Line = LabellerTotalsLine;
    const Line good{42, 3, 1250, 19990, 1, 0, 5000};
    const QByteArray file = "header\r\n" + formatLabellerTotalsLine(good) +
                            "\r\nRBAAxx\tC1\r\n\r\n" + formatLabellerTotalsLine({43, 1, 2, 3}) +
                            "\n";
    int skipped = 0;
    const auto lines = parseLabellerTotalsFile(file, &skipped);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], good);
    EXPECT_EQ(lines[1].plu, 43u);
    EXPECT_EQ(skipped, 1);
}

TEST(LabellerTotalsFile, CommandCarriesTheDeviceNumberInAtLeastTwoDigits) {
    EXPECT_EQ(labellerTotalsCommand(5), "R3 01:05 TTAL.DAT RBA");
    EXPECT_EQ(labellerTotalsCommand(61), "R3 01:61 TTAL.DAT RBA");
    EXPECT_EQ(labellerTotalsCommand(123), "R3 01:123 TTAL.DAT RBA");
    EXPECT_EQ(deviceOfTotalsCommand("R3 01:05 TTAL.DAT RBA"), 5);
    EXPECT_EQ(deviceOfTotalsCommand("R3 01:123 TTAL.DAT RBA\r\n"), 123);
    for (const char* bad : {"R3 01:5 TTAL.DAT RBA", "R3 01:0x TTAL.DAT RBA", "R3 01:05 TTAL.DAT",
                            "", "R3 01: TTAL.DAT RBA"})
        EXPECT_EQ(deviceOfTotalsCommand(bad), std::nullopt) << bad;
}

TEST(LabellerTotalsLibrary, WorkDirectoryIsPrivate) {
    zendra::test::TestEnvironment environment;
    const QString directory = labellerTotalsWorkDirectory();
    ASSERT_FALSE(directory.isEmpty());
    EXPECT_TRUE(directory.startsWith(environment.stateHome()));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(directory).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(LabellerTotalsLibrary, ProgramGetsTheCommandAsOneArgumentAndNoShell) {
    QTemporaryDir work;
    // The program writes its last argument into the work directory.
    ProgramTotalsLibrary writer(
        QStringLiteral(
            "/usr/bin/python3 -c \"import sys; open('got.txt', 'w').write(sys.argv[1])\""),
        work.path(), 10s);
    EXPECT_EQ(writer.TCPIP_FIS("R3 01:05 TTAL.DAT RBA"), 0) << writer.lastError().toStdString();
    QFile got(QDir(work.path()).filePath(QStringLiteral("got.txt")));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), "R3 01:05 TTAL.DAT RBA");

    // Shell syntax in the setting is only words.
    ProgramTotalsLibrary echo(QStringLiteral("/bin/echo x; touch pwned"), work.path(), 10s);
    EXPECT_EQ(echo.TCPIP_FIS("R3 01:05 TTAL.DAT RBA"), 0);
    EXPECT_FALSE(QFile::exists(QDir(work.path()).filePath(QStringLiteral("pwned"))));
}

TEST(LabellerTotalsLibrary, ExitCodeFailureAndTimeOut) {
    QTemporaryDir work;
    const struct {
        const char* commandLine;
        bool succeeds;
    } cases[] = {{"/bin/true", true},
                 {"/bin/false", false},
                 {"/nonexistent/totals", false},
                 {"/bin/sh -c \"exec sleep 30\"", false},
                 {"", false}};
    for (const auto& c : cases) {
        ProgramTotalsLibrary library(QString::fromLatin1(c.commandLine), work.path(), 300ms);
        const int result = library.TCPIP_FIS("R3 01:05 TTAL.DAT RBA");
        EXPECT_EQ(result == 0, c.succeeds) << c.commandLine;
        EXPECT_EQ(library.lastError().isEmpty(), c.succeeds) << c.commandLine;
    }
}

TEST(LabellerTotalsLibrary, PreparedDirectoryHoldsTheFilesAndNoOldTotals) {
    QTemporaryDir work;
    const QDir dir(work.path());
    QFile old(dir.filePath(QStringLiteral("ttal.dat")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("RBAA1\tC1\tD1\tE1\r\n");
    old.close();
    ASSERT_TRUE(prepareLabellerTotalsDirectory(work.path(), QStringLiteral("127.0.1.25")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ttal.dat"))));
    QFile ini(dir.filePath(QStringLiteral("fis3d_ip.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), "127.0.1.\r\n");
    for (const char* name : {"comlog", "commode", "tcp-ip_fis.avi"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(name)))) << name;
}
