// The notification handler: list lines, outcome flags, upload log rows (written
// to a real database on both engines) and the lines handed to e-mail notices.
#include "catalogue/upload_log.h"
#include "core/engine_test_doubles.h"
#include "core/notification_handler.h"
#include "localisation/language_convertor.h"
#include "support/database_fixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <map>

using namespace zendra;
using namespace zendra::test;
using platform::importNotification;
using platform::statusNotification;

namespace {

// Stands in for the window: it keeps every line, device progress and end state the handler shows,
// for the tests to read.
class RecordingView : public core::NotificationView {
public:
    void addLine(const QString& line) override { lines << line; }
    // Counting clears shows when the handler chose to start the list afresh.
    void clearLines() override {
        lines.clear();
        ++clears;
    }
    void setJobCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
    void setInterruptVisible(bool visible) override { interruptVisible = visible; }
    void jobEnded(bool success, const core::JobSummary& summary) override {
        endedWith = success;
        endedSummary = summary;
    }
    void setDeviceProgress(std::uint32_t device, std::uint32_t position,
                           std::uint32_t maximum) override {
        // Keyed by device, so the lists of several devices in progress stay apart; deviceEnded
        // removes the entry, and an empty map means no list in progress.
        devices[device] = QStringLiteral("%1/%2").arg(position).arg(maximum);
    }
    void deviceEnded(std::uint32_t device) override { devices.erase(device); }

    QStringList lines;
    std::map<std::uint32_t, QString> devices; // lists in progress: "position/maximum"
    int clears = 0;
    bool commandsEnabled = true;
    bool interruptVisible = false;
    std::optional<bool> endedWith;
    core::JobSummary endedSummary;
};

// One e-mail notice; the defaulted comparison lets whole vectors of notices be compared.
struct Mail {
    QString text;
    bool success;
    bool operator==(const Mail&) const = default;
};

// Runs against a real database; ZENDRA_ON_BOTH_ENGINES at the end runs every test on each engine.
class NotificationHandling : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The clock stays at this moment unless a test ticks it, so device lines carry "14:00:05".
        clock.nowValue = QDateTime(QDate(2026, 3, 2), QTime(14, 0, 5));
        core::NotificationHandlerHooks hooks;
        // Rows go into the test database's Log table, which logRows reads back.
        hooks.writeLog = [this](const core::UploadLogEntry& row) {
            return catalogue::writeUploadLogRow(connection().db(), row);
        };
        // Notices are collected instead of sent.
        hooks.mailNotice = [this](const QString& text, bool success) {
            mails.push_back({text, success});
        };
        // A fixed user name, so every mail text starts with "Анна : ".
        hooks.userName = [] { return QStringLiteral("Анна"); };
        // The handler is declared last, so it is destroyed before the view, language and clock it
        // holds.
        handler = std::make_unique<core::NotificationHandler>(language, view, hooks, clock);
    }

    void post(std::initializer_list<platform::Notification> notifications) {
        for (const platform::Notification& n : notifications)
            handler->handle(n);
    }

    // Log rows as "device/object/result", in insertion order.
    QStringList logRows() {
        QStringList rows;
        // Rows with the same time are ordered by device, which keeps the order fixed when posts
        // share a moment.
        QSqlQuery q = sql(QStringLiteral("SELECT Scale, UPLDObject, HResult FROM Log "
                                         "ORDER BY UPLDTime, Scale"));
        while (q.next())
            rows << QStringLiteral("%1/%2/%3")
                        .arg(q.value(0).toInt())
                        .arg(q.value(1).toInt())
                        .arg(q.value(2).toInt());
        return rows;
    }

    // Each notification a millisecond later, so that log rows keep their order.
    void tick() { clock.nowValue = clock.nowValue.addMSecs(1); }
    // Ticking before each post gives every log row its own time, so insertion order and ORDER BY
    // agree.
    void postTimed(std::initializer_list<platform::Notification> notifications) {
        for (const platform::Notification& n : notifications) {
            tick();
            handler->handle(n);
        }
    }

    Trace unused;
    TraceClock clock{unused};
    localisation::TLanguageConvertor language;
    RecordingView view;
    std::vector<Mail> mails;
    std::unique_ptr<core::NotificationHandler> handler;
};

// Status 33 starts the job and 11 ends it; between them device 3 fails and device 4 completes, so
// the job ends uncompleted.
TEST_P(NotificationHandling, JobWithOneFailedDeviceEndsUncompleted) {
    postTimed({statusNotification(33, 0, 0), statusNotification(14, 0, 3),
               statusNotification(2, 0, 3), statusNotification(14, 0, 4),
               statusNotification(0, 0, 4), statusNotification(11, 0, 0)});

    ASSERT_EQ(view.lines.size(), 6);
    EXPECT_EQ(view.lines[0], QStringLiteral("Loading: !plu list"));
    EXPECT_TRUE(
        view.lines[1].endsWith(QStringLiteral(" : device #3 : plu list : connection error!")))
        << view.lines[1].toStdString();
    EXPECT_TRUE(view.lines[1].contains(QStringLiteral("14:00:05")));
    EXPECT_TRUE(
        view.lines[3].endsWith(QStringLiteral(" : device #4 : plu list : datacom completed!")));
    EXPECT_EQ(view.lines[4], QStringLiteral("Devices loaded: 1, failed: 1, records sent: 0, "
                                            "skipped as unchanged: 0"));
    EXPECT_EQ(view.lines[5], QStringLiteral(" : datacom failed!"));
    // One failed device is enough for a failed outcome; the job commands are enabled again once
    // the job ends.
    EXPECT_FALSE(handler->jobOutcome());
    EXPECT_EQ(view.endedWith, false);
    EXPECT_TRUE(view.commandsEnabled);

    EXPECT_EQ(logRows(), QStringList({"3/0/2", "4/0/0", "0/14/11"}));
    // Only the failure is mailed, prefixed with the user; no success notice.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].text, QStringLiteral("Анна : ") + view.lines[1]);
    EXPECT_FALSE(mails[0].success);
}

// Device 3 completes, device 4 reports 23 on list 9, and device 5 is busy elsewhere (24); none of
// these is a failure.
TEST_P(NotificationHandling, JobWithoutFailuresEndsSuccessfully) {
    postTimed({statusNotification(33, 0, 0), statusNotification(0, 0, 3),
               statusNotification(23, 9, 4), statusNotification(24, 0, 5),
               statusNotification(11, 0, 0)});
    EXPECT_TRUE(handler->jobOutcome());
    EXPECT_EQ(view.lines.last(), QStringLiteral(" : datacom sucessfully completed!"));
    // A busy device is no failure, but the job does not pass it over in silence.
    EXPECT_EQ(view.lines[view.lines.size() - 2],
              QStringLiteral("Devices busy with another job, not loaded: 1"));
    EXPECT_EQ(view.endedSummary.devicesBusy, 1);
    EXPECT_EQ(logRows(), QStringList({"3/0/0", "4/9/23", "5/0/24", "0/15/11"}));
    EXPECT_EQ(mails, (std::vector<Mail>{
                         {QStringLiteral("Анна :  : datacom sucessfully completed!"), true}}));
}

// Lists of several devices interleave; each progress post names its device.
TEST_P(NotificationHandling, FleetProgressAndSummary) {
    using platform::kProgressSetMaximum;
    using platform::kProgressSetPosition;
    using platform::progressNotification;
    // The last argument names the device and the third is the value, so device 3 stands at 2 of 5
    // and device 4 at 1 of 4.
    post({statusNotification(33, 0, 0), progressNotification(kProgressSetMaximum, 0, 5, 3),
          progressNotification(kProgressSetMaximum, 0, 4, 4),
          progressNotification(kProgressSetPosition, 0, 2, 3),
          progressNotification(kProgressSetPosition, 0, 1, 4)});
    EXPECT_EQ(view.devices, (std::map<std::uint32_t, QString>{{3, "2/5"}, {4, "1/4"}}));
    // Device 3's list left out the records it already held.
    post({progressNotification(platform::kProgressSkippedUnchanged, 0, 7, 3),
          progressNotification(kProgressSetPosition, 0, 5, 3), statusNotification(0, 0, 3),
          statusNotification(3, 0, 4),  // dropped after one record
          statusNotification(24, 0, 5), // busy elsewhere: neither loaded nor failed
          progressNotification(kProgressSetMaximum, 0, 2, 6),
          progressNotification(kProgressSetPosition, 0, 2, 6), statusNotification(0, 0, 6),
          // A second list to the same device counts again from its own start.
          progressNotification(kProgressSetMaximum, 9, 3, 6),
          progressNotification(kProgressSetPosition, 9, 1, 6)});
    // Devices 3, 4 and 5 have ended, so only device 6's second list remains, counted from its own
    // start as 1 of 3.
    EXPECT_EQ(view.devices, (std::map<std::uint32_t, QString>{{6, "1/3"}}));
    post({statusNotification(4, 9, 6), statusNotification(11, 0, 0)});
    EXPECT_TRUE(view.devices.empty());
    // Records sent add up across lists: 5 from device 3, 1 from device 4, 2 and then 1 from device
    // 6, 9 in all; the 7 skipped are device 3's.
    const core::JobSummary summary = handler->jobSummary();
    EXPECT_EQ(summary.devicesLoaded, 1) << "device 6 failed its second list";
    EXPECT_EQ(summary.devicesFailed, 2);
    EXPECT_EQ(summary.recordsSent, 9u);
    EXPECT_EQ(summary.recordsSkipped, 7u);
    EXPECT_EQ(summary.devicesBusy, 1);
    ASSERT_GE(view.lines.size(), 3);
    EXPECT_EQ(view.lines[view.lines.size() - 3],
              QStringLiteral("Devices loaded: 1, failed: 2, records sent: 9, "
                             "skipped as unchanged: 7"));
    EXPECT_EQ(view.lines[view.lines.size() - 2],
              QStringLiteral("Devices busy with another job, not loaded: 1"));

    // A channel that names its device when it starts on it reports that device's
    // failures as texts; texts after the device's result, or after another
    // device's status, are not that device's.
    post({statusNotification(33, 0, 0), statusNotification(1002, 0, 7),
          platform::textNotification(0, QStringLiteral("refused")), statusNotification(1002, 0, 8),
          statusNotification(0, 0, 8), platform::textNotification(0, QStringLiteral("later")),
          statusNotification(1002, 0, 9), statusNotification(14, 0, 10),
          platform::textNotification(0, QStringLiteral("other"))});
    // The new start (33) resets the counts: only device 7, whose text came while it was current,
    // fails; device 8 loads; "later" and "other" are charged to no device.
    EXPECT_EQ(handler->jobSummary().devicesFailed, 1);
    EXPECT_EQ(handler->jobSummary().devicesLoaded, 1);

    // A job that reached no device has no summary but the busy line, and the
    // counts start afresh.
    view.lines.clear();
    // Three lines in all: no loaded/failed summary, only the busy line besides the start and end.
    post(
        {statusNotification(33, 0, 0), statusNotification(24, 0, 3), statusNotification(11, 0, 0)});
    EXPECT_EQ(view.lines.size(), 3);
    EXPECT_EQ(view.endedSummary.devicesBusy, 1);
    EXPECT_EQ(handler->jobSummary().devicesFailed, 0);
}

// The second argument is the list kind; with status 2 on device 3 these kinds still fail the job
// but write no log row and send no mail.
TEST_P(NotificationHandling, ReportsClearsAndTransactionLogsAreNotLoggedNorMailed) {
    for (int kind : {8, 13, 16, 19, 22, 23}) {
        SCOPED_TRACE(kind);
        mails.clear();
        postTimed({statusNotification(2, std::uint16_t(kind), 3)});
        EXPECT_TRUE(mails.empty());
        EXPECT_FALSE(handler->jobOutcome()); // still an error for the job
    }
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_P(NotificationHandling, LinesOfEveryKind) {
    struct Case {
        platform::Notification notification;
        const char* ending;
        bool error;
    };
    const Case cases[] = {
        {statusNotification(0, 17, 2), " : device #2 : scale passwords : datacom completed!",
         false},
        {statusNotification(7, 20, 2), " : device #2 :   : internal eror!", true},
        {statusNotification(9, 4, 1), " : device #1 : logotype : no connection to device!", true},
        {statusNotification(22, 0, 6), " : device #6 : plu list : loading interrupted", true},
        {statusNotification(99, 0, 6), " : device #6 : plu list", true},
        {platform::textNotification(0, QStringLiteral("template missing")),
         " : device #0 : plu list:template missing", true},
        // A device's answer cannot set the window title or clear the screen.
        {platform::textNotification(0, QStringLiteral("\x1b]0;owned\x07\x1b[2J\r\nok")),
         " : device #0 : plu list:\\x1b]0;owned\\x07\\x1b[2J\\x0d\\x0aok", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        post({statusNotification(33, 0, 0)});
        post({c.notification});
        EXPECT_TRUE(view.lines.last().endsWith(QString::fromUtf8(c.ending)))
            << view.lines.last().toStdString();
        // Status 99 is unknown: the line names only the device and list, and the job counts it as
        // an error.
        EXPECT_EQ(handler->jobOutcome(), !c.error);
    }
    // Status 26 shows the interrupt control, and the job's end hides it again.
    post({statusNotification(26, 0, 3)});
    EXPECT_TRUE(view.interruptVisible);
    post({statusNotification(11, 0, 0)});
    EXPECT_FALSE(view.interruptVisible);
}

TEST_P(NotificationHandling, LongListIsClearedAtTheNextJobStart) {
    for (int count : {100, 101}) {
        SCOPED_TRACE(count);
        handler->beginUserJob();
        view.clears = 0;
        // count lines are added after beginUserJob; at the next job start only a list of more than
        // 100 lines, 101 here, is cleared.
        for (int i = 0; i < count; ++i)
            post({statusNotification(0, 13, 1)}); // a kind without log rows
        post({statusNotification(33, 0, 0)});
        EXPECT_EQ(view.clears, count > 100 ? 1 : 0);
    }
    // After an import without errors the list starts afresh.
    post({importNotification(30), importNotification(31)});
    view.clears = 0;
    post({statusNotification(33, 0, 0)});
    EXPECT_EQ(view.clears, 1);
}

TEST_P(NotificationHandling, ImportOutcome) {
    // 30 begins an import, 31 ends it and 34 is the backup step; an error such as 26 in between
    // turns the outcome and the mail to failure, and imports never write log rows.
    post({importNotification(30), importNotification(34), importNotification(31)});
    EXPECT_TRUE(handler->importOutcome());
    EXPECT_EQ(view.lines,
              QStringList({"Import process in progress...", "Creating database backup...",
                           "Import successfully completed"}));
    EXPECT_EQ(mails,
              (std::vector<Mail>{{QStringLiteral("Анна : Import successfully completed"), true}}));

    mails.clear();
    post({importNotification(30), importNotification(26), importNotification(31)});
    EXPECT_FALSE(handler->importOutcome());
    EXPECT_EQ(view.lines,
              QStringList({"Import process in progress...", "Error: writing plu into database",
                           "Errors in import process"}));
    EXPECT_EQ(mails,
              (std::vector<Mail>{{QStringLiteral("Анна : Errors in import process"), false}}));
    EXPECT_TRUE(logRows().isEmpty());
}

TEST_P(NotificationHandling, TextsComeFromTheLanguageFile) {
    // Texts loaded here take the place of the English ones; the summary fills its four places with
    // the loaded, failed, sent and skipped counts.
    language.LoadLanguageData("!R\n@treeview\nR86 ОШИБКА СОЕДИНЕНИЯ\nR104 ПРОВАЛ\n"
                              "R221 загружено %1, ошибок %2, записей %3, пропущено %4\n@dm\nR252 "
                              "СПИСОК\n");
    post({statusNotification(33, 0, 0), statusNotification(2, 0, 3), statusNotification(11, 0, 0)});
    // The list name and the error text are joined without a separator, as the expected line shows.
    EXPECT_TRUE(view.lines[0].endsWith(QStringLiteral("3 : СПИСОКОШИБКА СОЕДИНЕНИЯ")))
        << view.lines[0].toStdString();
    EXPECT_EQ(view.lines[1], QStringLiteral("загружено 0, ошибок 1, записей 0, пропущено 0"));
    EXPECT_EQ(view.lines[2], QStringLiteral("ПРОВАЛ"));
}

TEST_P(NotificationHandling, RowsWithinOneMillisecondAreAllKept) {
    // Same device, kind and time: the key would clash.
    post({statusNotification(2, 0, 3), statusNotification(4, 0, 3)});
    EXPECT_EQ(logRows(), QStringList({"3/0/2", "3/0/4"}));
}

ZENDRA_ON_BOTH_ENGINES(NotificationHandling);

} // namespace
