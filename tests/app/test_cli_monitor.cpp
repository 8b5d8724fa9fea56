// zendra-cli monitor --once on both engines: one line per device in number
// order, a busy device reported busy, an address that never matches its echo
// reported not answering, the JSON form, and bad arguments refused.
#include "platform/icmp_echo.h"
#include "support/database_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace zendra::test {
namespace {

// stdout is split into lines with empty ones dropped, so lines.size() counts the printed device
// lines.
struct Result {
    int exitCode;
    QStringList lines;
    QString err;
};

class CliMonitorTest : public DatabaseTest {
protected:
    // On PostgreSQL every run gets --database. On SQLite, BASEDIR is set once to the scratch
    // folder through the settings command, and later runs read it from there.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        if (engine() == catalogue::Engine::PostgreSQL) {
            databaseArgs_ = {QStringLiteral("--database"), scratch().url()};
        } else {
            const Result set =
                run({"settings", "set", "Communication/BASEDIR", scratch().directory()});
            ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        }
    }
    Result run(const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment()); // private XDG
        process.start(QStringLiteral(ZENDRA_BINARY_DIR "/zendra-cli"), databaseArgs_ + args);
        // The wait is 120 seconds, longer than in the other tests, since a monitor pass waits on
        // devices.
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitCode(),
                QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
                QString::fromUtf8(process.readAllStandardError())};
    }
    void addDevice(const char* ip, const char* name) {
        // Adds a device of type 0 under the given address and name; a non-zero exit fails the test
        // at once.
        const Result added = run({"device", "add", "--ip", ip, "--type", "0", "--name", name});
        ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    }

private:
    QStringList databaseArgs_;
};

TEST_P(CliMonitorTest, OnePassPrintsEveryDeviceOnceInNumberOrder) {
    // The expected lines show the busy scale as device 6, the quoted name as 4 and the zero-padded
    // address as 5. They are added in another order, so the printed order must come from the
    // numbers.
    addDevice("127.0.0.6", "Busy scale");
    addDevice("127.0.0.4", "Plain \"quoted\" scale");
    addDevice("127.000.0.5", "Zero-padded");
    // Marks device 6 busy directly in SETUP; it must be reported busy rather than not answering.
    sql(QStringLiteral("update SETUP set UPLDBusy=? where NUM=6"), {true});

    const Result text = run({"monitor", "--once"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    ASSERT_EQ(text.lines.size(), 3);
    EXPECT_EQ(text.lines.at(1), QStringLiteral("5\tZero-padded\t127.000.0.5\tnot answering"));
    EXPECT_EQ(text.lines.at(2), QStringLiteral("6\tBusy scale\t127.0.0.6\tbusy"));

    const Result json = run({"monitor", "--once", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    ASSERT_EQ(json.lines.size(), 3);
    // Each JSON line is a separate object, and the quotes in the name must survive the escaping.
    const QJsonObject first = QJsonDocument::fromJson(json.lines.at(0).toUtf8()).object();
    EXPECT_EQ(first.value("device").toInt(), 4);
    EXPECT_EQ(first.value("name").toString(), QStringLiteral("Plain \"quoted\" scale"));
    EXPECT_EQ(first.value("ip").toString(), QStringLiteral("127.0.0.4"));
    // Without an ICMP socket no echo can be sent, so even a local address is expected as not
    // answering.
    const QString expected = platform::availableIcmpSocket() ? QStringLiteral("answering")
                                                             : QStringLiteral("not answering");
    EXPECT_EQ(first.value("state").toString(), expected);
    EXPECT_EQ(QJsonDocument::fromJson(json.lines.at(2).toUtf8()).object().value("state"),
              QStringLiteral("busy"));
}

TEST_P(CliMonitorTest, UnknownArgumentsAreRefused) {
    // An unknown option is a usage error, exit 2, with the monitor usage line on stderr.
    const Result result = run({"monitor", "--forever"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(QStringLiteral("usage: monitor"))) << result.err.toStdString();
}

ZENDRA_ON_BOTH_ENGINES(CliMonitorTest);

} // namespace
} // namespace zendra::test
