// Debug log: start and end lines, line format, inactive loggers, refused links
// and FIFOs, reported write failures on a full disk, and several threads writing
// at once.
#include "supervision/debug_logger.h"

#include "support/environment.h"
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <thread>
#include <vector>

using zendra::supervision::TDebugLogger;

namespace {

// kStart and kEnd are the exact messages expected on the first and last lines of each log session.
// They are compared after the time prefix is stripped.
const QString kStart = QString::fromUtf8("Начало  журнала");
const QString kEnd = QString::fromUtf8("Конец журнала");
// A log line is a time of day with milliseconds, a pipe, then the message. Group 1 takes
// everything after that first pipe, so "12:03:04:005|a | b" yields "a | b" with its inner pipe
// kept.
const QRegularExpression kLine(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\|(.*)$"));

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array. messagesOf then flags it, because an
    // empty array does not end in CR LF.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The messages of the log's lines; every line must end in CR LF and carry a time.
QStringList messagesOf(const QByteArray& content) {
    EXPECT_TRUE(content.endsWith("\r\n"));
    QStringList result;
    // Splitting on LF leaves an empty piece after the final CR LF, and that piece is skipped.
    // Every other piece keeps its CR, which chopped(1) removes before the time pattern is matched.
    for (const QByteArray& line : content.split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        const QRegularExpressionMatch match = kLine.match(QString::fromUtf8(line.chopped(1)));
        EXPECT_TRUE(match.hasMatch()) << line.constData();
        // A line that does not match still adds an entry (an empty capture), so the line-count
        // checks in the tests still see it.
        result.append(match.captured(1));
    }
    return result;
}

QStringList messages(const QString& path) {
    return messagesOf(readAll(path));
}

} // namespace

// The message holds a pipe, double spaces and quotes, so the comparison shows it is stored
// verbatim, neither escaped nor split at the pipe.
TEST(DebugLogger, NewFileStartsWithTheStartLine) {
    zendra::test::TestEnvironment environment;
    const QString path = environment.root() + QStringLiteral("/new.log");
    {
        TDebugLogger logger(path);
        EXPECT_TRUE(logger.isActive());
        EXPECT_TRUE(logger.write(QStringLiteral("a | b  \"raw\" text")));
        // Written and flushed before anything is closed.
        EXPECT_EQ(messages(path), (QStringList{kStart, QStringLiteral("a | b  \"raw\" text")}));
    }
    // The end line appears only after the logger has been destroyed at the end of the block above.
    EXPECT_EQ(messages(path), (QStringList{kStart, QStringLiteral("a | b  \"raw\" text"), kEnd}));
}

TEST(DebugLogger, ExistingFileIsAppendedTo) {
    zendra::test::TestEnvironment environment;
    const QString path = environment.root() + QStringLiteral("/old.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old line\r\n");
    }
    TDebugLogger logger(path);
    logger.write(QStringLiteral("next"));
    const QByteArray content = readAll(path);
    ASSERT_TRUE(content.startsWith("old line\r\n"));
    // The planted line is 10 bytes ("old line" plus CR LF). mid(10) therefore leaves exactly what
    // the logger appended: its start line, then the message.
    EXPECT_EQ(messagesOf(content.mid(10)), (QStringList{kStart, QStringLiteral("next")}));
}

TEST(DebugLogger, WritesAfterCloseAreIgnored) {
    zendra::test::TestEnvironment environment;
    const QString path = environment.root() + QStringLiteral("/closed.log");
    TDebugLogger logger(path);
    EXPECT_TRUE(logger.close());
    EXPECT_FALSE(logger.isActive());
    // Writing after close still reports success but adds nothing. A second close also succeeds
    // without a second end line, as the final comparison shows.
    EXPECT_TRUE(logger.write(QStringLiteral("too late")));
    EXPECT_TRUE(logger.close());
    EXPECT_EQ(messages(path), (QStringList{kStart, kEnd}));
}

TEST(DebugLogger, EmptyPathStaysInactive) {
    // Braces are needed because `TDebugLogger logger(QString());` would declare a function rather
    // than an object.
    TDebugLogger logger{QString()};
    EXPECT_FALSE(logger.isActive());
    EXPECT_TRUE(logger.write(QStringLiteral("nothing")));
    EXPECT_TRUE(logger.close());
    // An empty path is not treated as a failure: the logger stays inactive but has no error text.
    EXPECT_TRUE(logger.errorString().isEmpty());
}

TEST(DebugLogger, FailuresAreReported) {
    zendra::test::TestEnvironment environment;
    // The parent directories do not exist, so the file cannot be opened.
    TDebugLogger unopenable(environment.root() + QStringLiteral("/no/such/dir/x.log"));
    EXPECT_FALSE(unopenable.isActive());
    EXPECT_FALSE(unopenable.errorString().isEmpty());

    // A log planted as a link or a FIFO is refused, not written through.
    const QString victim = environment.root() + QStringLiteral("/victim.txt");
    // The link points at a file that does not exist yet. Writing through it would create
    // victim.txt, which the check after the loop rules out.
    ASSERT_TRUE(QFile::link(victim, environment.root() + QStringLiteral("/link.log")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(environment.root() + QStringLiteral("/fifo.log")), 0600),
              0);
    for (const char* name : {"/link.log", "/fifo.log"}) {
        TDebugLogger planted(environment.root() + QLatin1String(name));
        EXPECT_FALSE(planted.isActive()) << name;
        EXPECT_FALSE(planted.errorString().isEmpty()) << name;
    }
    EXPECT_FALSE(QFileInfo::exists(victim));

    // A full disk: the lines that no longer fit are reported as failed.
    const QString path = environment.root() + QStringLiteral("/full.log");
    // The lambda returns 1 if the logger did not start or the short line failed. It returns 2 if
    // the 5000-character line, larger than the 4096 limit, was not reported lost with an error
    // text, and 0 otherwise.
    const int code = zendra::test::runWithFileSizeLimit(4096, [&] {
        TDebugLogger full(path);
        if (!full.isActive() || !full.write(QStringLiteral("fits")))
            return 1;
        const bool lost = !full.write(QString(5000, QLatin1Char('x')));
        return lost && !full.errorString().isEmpty() ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
    // The short line written before the limit was hit must be in the file whole.
    EXPECT_TRUE(readAll(path).contains("|fits\r\n"));
}

TEST(DebugLogger, LogPathIsInTheStateDirectory) {
    zendra::test::TestEnvironment environment;
    const QString path = zendra::supervision::debugLogPath(QStringLiteral("hi700.log"));
    // The name is joined onto the environment's state home below a fixed two-level subdirectory,
    // and that directory must exist once the path is returned.
    EXPECT_EQ(path, environment.stateHome() + QStringLiteral("/Kalvex/Orvane/hi700.log"));
    EXPECT_TRUE(QFileInfo(QFileInfo(path).path()).isDir());
}

TEST(DebugLogger, ConcurrentWritersKeepEveryLineWhole) {
    zendra::test::TestEnvironment environment;
    const QString path = environment.root() + QStringLiteral("/threads.log");
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    const QString padding(200, QLatin1Char('x')); // long lines make tearing likely
    {
        TDebugLogger logger(path);
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread tags its lines with its own number and line index, so all 3200 bodies
            // are distinct.
            writers.emplace_back([&logger, &padding, t] {
                for (int i = 0; i < kLines; ++i)
                    logger.write(QStringLiteral("T%1 L%2 %3").arg(t).arg(i).arg(padding));
            });
        }
        for (std::thread& writer : writers)
            writer.join();
    }
    const QStringList lines = messages(path);
    // 8 threads × 400 lines = 3200 messages, plus the start and end lines, gives 3202. A lost or
    // split line changes this count.
    ASSERT_EQ(lines.size(), kThreads * kLines + 2);
    EXPECT_EQ(lines.first(), kStart);
    EXPECT_EQ(lines.last(), kEnd);
    std::set<QString> seen;
    // One digit for the thread is enough for threads 0 to 7. The exact 200 x's reject any line cut
    // short or merged with another.
    const QRegularExpression body(QStringLiteral("^T(\\d) L(\\d+) x{200}$"));
    for (const QString& line : lines.mid(1, kThreads * kLines)) {
        EXPECT_TRUE(body.match(line).hasMatch()) << line.left(40).toStdString();
        seen.insert(line);
    }
    // 3200 distinct entries means no line was written twice; together with the count above, none
    // went missing.
    EXPECT_EQ(seen.size(), size_t(kThreads * kLines));
}
