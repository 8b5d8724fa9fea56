// zendra-cli catalogue commands on both engines: a script that builds a small
// catalogue, adds two scales, binds the group to them and activates them for the
// service account; then the refusals of bad input, which change nothing.
#include "support/database_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtEndian>

namespace zendra::test {
namespace {

// Exit code and both output streams of one zendra-cli run, each decoded as UTF-8.
struct Result {
    int exitCode;
    QString out;
    QString err;
};

class CliCatalogueTest : public DatabaseTest {
protected:
    // The data module of zendra-cli creates the tables itself.
    bool wantsSchema() const override { return false; }

    // With PostgreSQL, every run gets --database and the scratch URL in front of its own
    // arguments. With the other engine, databaseArgs_ stays empty and the database directory is
    // stored once through zendra-cli's own settings, which later runs read back.
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skipped or failed base setup leaves no database to point zendra-cli at.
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
        // EXPECT rather than ASSERT, so a timeout is reported but the partial output is still
        // returned to the caller.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    // Runs a command that must succeed and returns its output.
    QString ok(const QStringList& args) {
        const Result result = run(args);
        // The output is returned even on failure, so the caller's own comparison still runs and
        // shows what came back.
        EXPECT_EQ(result.exitCode, 0)
            << args.join(' ').toStdString() << ": " << result.err.toStdString();
        return result.out;
    }
    qint64 count(const QString& statement) {
        QSqlQuery query = sql(statement);
        // -1 when the query yields no row, so a broken query cannot pass as a count of 0.
        return query.next() ? query.value(0).toLongLong() : -1;
    }

private:
    QStringList databaseArgs_;
};

QByteArray monochromeBmp(int width, int height) {
    // BMP rows are padded to whole 32-bit words: a width of 128 gives 16 bytes per row, so a 128 x
    // 64 file is 62 + 1024 = 1086 bytes. 62 is the 14-byte file header, the 40-byte info header
    // and a two-entry palette.
    const int stride = ((width + 31) / 32) * 4;
    QByteArray file(62 + stride * height, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(file.size()), file.data() + 2);
    // Pixel data starts at byte 62. The pixel bytes and palette are left zero, so only the size
    // fields tell the images apart.
    qToLittleEndian<quint32>(62, file.data() + 10);
    qToLittleEndian<quint32>(40, file.data() + 14);
    qToLittleEndian<qint32>(width, file.data() + 18);
    qToLittleEndian<qint32>(height, file.data() + 22);
    qToLittleEndian<quint16>(1, file.data() + 26);
    // One plane and one bit per pixel make a monochrome image.
    qToLittleEndian<quint16>(1, file.data() + 28);
    return file;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    // ASSERT inside a void helper ends only this helper; the test goes on and fails later on the
    // missing file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST_P(CliCatalogueTest, ScriptBuildsCatalogueAndLoadsTwoScales) {
    // Each add prints the new number; the first department, group and PLUs start at 1.
    EXPECT_EQ(ok({"dept", "add", "Dairy"}), QStringLiteral("1\n"));
    EXPECT_EQ(ok({"group", "add", "1", "Cheese"}), QStringLiteral("1\n"));
    EXPECT_EQ(ok({"plu", "add", "1"}), QStringLiteral("1\n"));
    EXPECT_EQ(ok({"plu", "add", "1"}), QStringLiteral("2\n"));
    ok({"plu", "set", "1", "PRICE=12.5", "NAME1=Gouda", "GOODSTYPE=0"});
    // The lower-case field name and the comma decimal are accepted: the list below shows 7.25, and
    // PLU 2's name comes from COMMODITY1.
    ok({"plu", "set", "2", "unitprice=7,25", "COMMODITY1=Эдам", "SELLDATE=10", "BLOCKLOAD=true"});
    EXPECT_EQ(ok({"plu", "list", "--group", "1"}),
              QStringLiteral("1\t1\t12.5\tGouda\n2\t1\t7.25\tЭдам\n"));
    const QString shown = ok({"plu", "show", "2"});
    EXPECT_TRUE(shown.contains(QStringLiteral("\nSELLDATE=10\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\nBLOCKLOAD=true\n"))) << shown.toStdString();

    EXPECT_EQ(ok({"device", "add", "--ip", "127.0.0.21", "--type", "0", "--name", "Scale A"}),
              QStringLiteral("21\n"));
    EXPECT_EQ(ok({"device", "add", "--ip", "127.0.0.22", "--type", "5", "--name", "Scale B"}),
              QStringLiteral("22\n"));
    // Binds kind 10, object 1 (group 1), to devices 21 and 22; the WAAGLOAD check below reads
    // these back as ObjTAG, ObjNUM and WAGNum.
    ok({"bind", "10", "1", "21", "22"});
    ok({"device", "activate", "21", "22"});
    EXPECT_EQ(ok({"device", "list"}), QStringLiteral("21\t127.0.0.21\t0\tScale A\tactive\n"
                                                     "22\t127.0.0.22\t5\tScale B\tactive\n"));

    EXPECT_EQ(count(QStringLiteral("select count(*) from WAAGLOAD where ObjNUM=1 and ObjTAG=10 "
                                   "and WAGNum in (21, 22)")),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ScaleKbrd where Num in (21, 22)")), 2);
    // Every user has a configuration row per device; only the service account ticked them.
    EXPECT_EQ(count(QStringLiteral("select count(*) from USERCNF")),
              2 * count(QStringLiteral("select count(*) from USERS")));
    // Exactly one distinct login may have a ticked device: the service account.
    QSqlQuery active = sql(QStringLiteral("select distinct u.UserLogin from USERCNF c join USERS "
                                          "u on u.USERID = c.USERID where c.UPLDActive = ?"),
                           {true});
    ASSERT_TRUE(active.next());
    EXPECT_EQ(active.value(0).toString(), QStringLiteral("svcx"));
    EXPECT_FALSE(active.next());

    // Switching off and unbinding device 22 drops "active" from its line and leaves one WAAGLOAD
    // row, the binding to 21.
    ok({"device", "activate", "22", "--off"});
    ok({"unbind", "10", "1", "22"});
    EXPECT_EQ(ok({"device", "list"}), QStringLiteral("21\t127.0.0.21\t0\tScale A\tactive\n"
                                                     "22\t127.0.0.22\t5\tScale B\n"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from WAAGLOAD")), 1);
    ok({"device", "delete", "22"});
    ok({"plu", "delete", "2"});
    EXPECT_EQ(ok({"plu", "list"}), QStringLiteral("1\t1\t12.5\tGouda\n"));
    // No sales were made, so the list prints nothing at all.
    EXPECT_EQ(ok({"sales", "list"}), QString());
    ok({"device", "unblock"});
}

TEST_P(CliCatalogueTest, MediaAreCheckedBeforeTheyAreStored) {
    // 128 x 64 is the accepted logo size, while 128 x 65 must be refused. The half directory holds
    // only a cut-off F34.dat, so it must not count as a label format.
    const QString dir = environment().root();
    writeFile(dir + QStringLiteral("/logo.bmp"), monochromeBmp(128, 64));
    writeFile(dir + QStringLiteral("/tall.bmp"), monochromeBmp(128, 65));
    writeFile(dir + QStringLiteral("/pict.bmp"), monochromeBmp(64, 100));
    QDir().mkpath(dir + QStringLiteral("/lf"));
    writeFile(dir + QStringLiteral("/lf/F34.dat"), "0000340100\r\n");
    writeFile(dir + QStringLiteral("/lf/F38.dat"), "0000380100\r\n");
    QDir().mkpath(dir + QStringLiteral("/half"));
    writeFile(dir + QStringLiteral("/half/F34.dat"), "00");

    EXPECT_EQ(ok({"logo", "add", dir + QStringLiteral("/logo.bmp")}), QStringLiteral("1\n"));
    EXPECT_EQ(ok({"picture", "add", dir + QStringLiteral("/pict.bmp"), "Fish"}),
              QStringLiteral("1\n"));
    EXPECT_EQ(ok({"labelformat", "add", dir + QStringLiteral("/lf"), "Shop label"}),
              QStringLiteral("1\n"));
    ok({"dept", "add", "Dairy"});
    ok({"device", "add", "--ip", "127.0.0.5", "--type", "1", "--name", "Bench"});
    ok({"bind", "1", "1", "5"});
    // Two bindings of kinds 1 and 4 to device 5; after the refusals, WAAGLOAD must still hold
    // exactly these two rows.
    ok({"bind", "4", "1", "5"});

    // Messages of the device list and directory checks come in the shipped
    // language (Russian).
    struct Refusal {
        QStringList args;
        int exitCode;
        const char* message;
    } refusals[] = {
        {{"logo", "add", dir + "/tall.bmp"}, 1, "a logo must measure 128 x 64 pixels"},
        {{"logo", "add", dir + "/none.bmp"}, 1, "none.bmp"},
        {{"labelformat", "add", dir + "/half", "Half"},
         1,
         "В этом каталоге не найдены файлы форматов этикеток"},
        {{"plu", "set", "1", "FOO=1"}, 2, "unknown PLU field 'FOO'"},
        {{"plu", "set", "1", "GOODSTYPE=7"}, 2, "GOODSTYPE must be a whole number from 0 to 3"},
        {{"plu", "set", "1", "PRICE=1"}, 1, "PLU 1 does not exist"},
        {{"plu", "add", "9"}, 1, "group 9 does not exist"},
        {{"device", "add", "--ip", "127.0.0.0", "--type", "0", "--name", "X"},
         1,
         "Неверный формат IP адреса"},
        {{"device", "add", "--ip", "127.0.0.5", "--type", "0", "--name", "X"},
         1,
         "Дублирование номера весов"},
        {{"device", "add", "--ip", "127.0.1.6", "--type", "0", "--name", "Bench"},
         1,
         "Дублирование названия весов"},
        {{"device", "add", "--ip", "127.0.1.5", "--type", "0", "--name", "Y"},
         1,
         "Дублирование номера весов"},
        {{"bind", "10", "3", "5"}, 1, "object 3 of kind 10 does not exist"},
        {{"bind", "1", "1", "77"}, 1, "device 77 does not exist"},
        {{"bind", "0", "1", "5"}, 2, "is not a kind that can be bound"},
    };
    // Only a part of each message is matched, and the missing file is recognised by its name
    // alone.
    for (const Refusal& refusal : refusals) {
        const Result result = run(refusal.args);
        // FOO and GOODSTYPE=7 end with 2 although PLU 1 does not exist, while PRICE=1 ends with 1
        // for the missing PLU, so field checks run before the lookup.
        EXPECT_EQ(result.exitCode, refusal.exitCode) << refusal.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(refusal.message)))
            << refusal.args.join(' ').toStdString() << ": " << result.err.toStdString();
    }
    // The counts prove the refusals stored nothing: one logo, one label format, only device 5, and
    // no PLU, since "plu add 9" was refused.
    EXPECT_EQ(count(QStringLiteral("select count(*) from LOGOTYPE")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from LFormat")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from SETUP")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from WAAGLOAD")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from TPLU")), 0);
}

// Instantiates each TEST_P of the fixture once per engine, which engine() reports in SetUp.
ZENDRA_ON_BOTH_ENGINES(CliCatalogueTest);

} // namespace
} // namespace zendra::test
