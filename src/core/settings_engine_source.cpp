// Engine settings read from, and the day's upload written to, the settings store.
#include "core/settings_engine_source.h"

#include <QDebug>
#include <QFile>

namespace zendra::core {
namespace {
// The section that holds the day's upload record.
const QString kCommunication = QStringLiteral("Communication");
}

// Copied field by field; the two after-import report flags come from the PLU section and
// LoadSpecMessages from the Packer section.
EngineSettings engineSettingsOf(const catalogue::Settings& s) {
    EngineSettings e;
    const catalogue::CommunicationSettings& c = s.Communication;
    e.Upload = c.Upload;
    e.UploadInterval = c.UploadInterval;
    e.INOUTDIR = c.INOUTDIR;
    e.FileMask = c.FileMask;
    e.UploadOnTime = c.UploadOnTime;
    e.UploadTime = c.UploadTime;
    e.UploadAfterImport = c.UploadAfterImport;
    e.ClearScales = c.ClearScales;
    e.DelayBtwFiles = c.DelayBtwFiles;
    e.FiliaxServer = c.FiliaxServer;
    e.ParallelDevices = c.ParallelDevices;
    e.ChangedOnly = c.ChangedOnly;
    e.ReportAfterIMP = s.PLU.ReportAfterIMP;
    e.TransReportAfterIMP = s.PLU.TransReportAfterIMP;
    e.ingredientsByReference = s.fieldFlag(catalogue::FieldFlag::IngredientsByRef);
    e.LoadSpecMessages = s.Packer.LoadSpecMessages;
    const catalogue::UPLDFilesSettings& u = s.UPLDFiles;
    // The values are taken by position, so this order must match the declaration of UPLDFiles in
    // EngineSettings.
    e.UPLDFiles = {u.COM, u.PRN, u.SCROLLMSG, u.LOG, u.KBRD, u.ING,     u.SHP,
                   u.DEP, u.MGR, u.SMG,       u.OPR, u.PICT, u.PSCROLL, u.SYNC};
    return e;
}

MailSettings mailSettingsOf(const catalogue::Settings& s) {
    const catalogue::SMTPClientSettings& m = s.SMTPClient;
    // Positional as well: the order must match MailSettings' members.
    return {m.EnableSMTPMessage, m.EnableSUCCMESS, m.AbonentMail, m.AbonentMail2,
            m.OutGoingMail,      m.SMTPSocketPort, m.SMTPIPAdress};
}

// settings_ is built from store(), which needs filePath_; filePath_ is declared before settings_,
// so it is set first.
StoreEngineSettings::StoreEngineSettings(const platform::SettingsStore& store)
    : filePath_(store.filePath()), settings_(this->store()) {
    // The bytes before the first read: a change made meanwhile is read again.
    readBytes_ = fileBytes();
    settings_.load();
}

QByteArray StoreEngineSettings::fileBytes() const {
    QFile file(filePath_);
    // A missing or unreadable file gives a null array, which differs from any non-empty bytes read
    // before and so leads to a re-read.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool StoreEngineSettings::reread() {
    // The file is read into a fresh copy before mutex_ is taken, so settings() callers wait only
    // for the swap.
    std::lock_guard reading(rereadMutex_);
    const QByteArray bytes = fileBytes();
    catalogue::Settings fresh(store());
    const bool read = fresh.ReadCommonSettings() && fresh.ReadObjectSettings();
    std::lock_guard lock(mutex_);
    // Stored even when the read fails, so a file that stays broken is re-read only after its next
    // change; taken before reading, so a change during the read is noticed next time.
    readBytes_ = bytes;
    if (!read) {
        qWarning("engine: the settings could not be read again; the job keeps the ones it had");
        return false;
    }
    settings_ = fresh;
    return true;
}

void StoreEngineSettings::followFileChanges() {
    const QByteArray bytes = fileBytes();
    {
        std::lock_guard lock(mutex_);
        if (bytes == readBytes_)
            return;
    }
    // Called with mutex_ released, since reread takes it; two threads seeing the same change
    // re-read one after the other.
    reread();
}

catalogue::Settings StoreEngineSettings::settings() {
    // The copy is returned by value, so a caller keeps it unchanged while later re-reads replace
    // settings_.
    followFileChanges();
    std::lock_guard lock(mutex_);
    return settings_;
}

MailSettings StoreEngineSettings::mail() {
    return mailSettingsOf(settings());
}

EngineSettings StoreEngineSettings::current() {
    return engineSettingsOf(settings());
}

QDateTime StoreEngineSettings::readUploadDate() {
    const platform::SettingRead<QDateTime> read =
        store().readDateTime(kCommunication, QStringLiteral("UploadDate"));
    // An unreadable date gives a null QDateTime.
    return read.ok() ? read.value : QDateTime();
}

bool StoreEngineSettings::readTodayUploading() {
    return store().readBoolean(kCommunication, QStringLiteral("TodayUploading")).value;
}

void StoreEngineSettings::writeTodayUploadingFalse() {
    if (!store().writeBoolean(kCommunication, QStringLiteral("TodayUploading"), false))
        qWarning("engine: TodayUploading could not be written");
}

void StoreEngineSettings::recordUpload(const QDateTime& when) {
    // The cached copy below is updated whether or not the write succeeded, so this process sees
    // the upload at once.
    if (!store().writeValues(kCommunication, {{QStringLiteral("UploadDate"), when},
                                              {QStringLiteral("TodayUploading"), true}}))
        qWarning("engine: the day's upload could not be recorded");
    std::lock_guard lock(mutex_);
    settings_.Communication.UploadDate = when;
    settings_.Communication.TodayUploading = true;
}

} // namespace zendra::core
