// The settings the engine, its timers and the mail hand-off read, as one value
// that a settings source hands out. The production source reads the data module's
// in-memory settings and the settings store; tests inject their own values.
#pragma once

#include <QDateTime>
#include <QString>

namespace zendra::core {

// The fourteen upload object switches, named as the settings values.
struct UploadSwitches {
    bool COM = true;
    bool PRN = true;
    bool SCROLLMSG = true;
    bool LOG = true;
    bool KBRD = false;
    bool ING = true;
    bool SHP = true;
    bool DEP = true;
    bool MGR = true;
    bool SMG = false;
    bool OPR = false;
    bool PICT = false;
    bool PSCROLL = false;
    bool SYNC = false;
};

struct EngineSettings {
    // Communication
    bool Upload = false;     // watch the exchange directory
    int UploadInterval = 30; // watch period, seconds
    QString INOUTDIR;        // exchange directory
    QString FileMask = QStringLiteral("*.txt");
    bool UploadOnTime = false;
    QDateTime UploadTime; // only the time of day counts
    bool UploadAfterImport = true;
    bool ClearScales = false;
    int DelayBtwFiles = 2; // milliseconds
    bool FiliaxServer = false;
    int ParallelDevices = 1; // scales one job serves at once; parallelism is inside the job
    bool ChangedOnly = false; // PLU lists send only unacknowledged records
    // PLU
    bool ReportAfterIMP = false;
    bool TransReportAfterIMP = false;
    bool ingredientsByReference = false; // PLU field flag 10
    // Packer
    bool LoadSpecMessages = false;
    UploadSwitches UPLDFiles;
};

struct MailSettings {
    bool EnableSMTPMessage = true;
    bool EnableSUCCMESS = true;
    QString AbonentMail;
    QString AbonentMail2;
    QString OutGoingMail;
    int SMTPSocketPort = 25;
    QString SMTPIPAdress;
};

// Where the engine reads its settings and records the day's upload. Called from
// the engine thread and the two timer threads: implementations must be
// thread-safe.
class EngineSettingsSource {
public:
    virtual ~EngineSettingsSource() = default;
    // The in-memory values as they are now.
    virtual EngineSettings current() = 0;
    // `UploadDate` from the store; an invalid value when missing or unreadable.
    virtual QDateTime readUploadDate() = 0;
    virtual bool readTodayUploading() = 0;
    virtual void writeTodayUploadingFalse() = 0;
    // `UploadDate` := when, `TodayUploading` := true.
    virtual void recordUpload(const QDateTime& when) = 0;
};

} // namespace zendra::core
