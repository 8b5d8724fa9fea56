// Engine settings read from, and the day's upload written to, the settings store.
#include "core/settings_engine_source.h"

#include <QDebug>

namespace zendra::core {
namespace {
const QString kCommunication = QStringLiteral("Communication");
}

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
    e.ReportAfterIMP = s.PLU.ReportAfterIMP;
    e.TransReportAfterIMP = s.PLU.TransReportAfterIMP;
    e.ingredientsByReference = s.fieldFlag(catalogue::FieldFlag::IngredientsByRef);
    e.LoadSpecMessages = s.Packer.LoadSpecMessages;
    const catalogue::UPLDFilesSettings& u = s.UPLDFiles;
    e.UPLDFiles = {u.COM, u.PRN, u.SCROLLMSG, u.LOG, u.KBRD, u.ING,     u.SHP,
                   u.DEP, u.MGR, u.SMG,       u.OPR, u.PICT, u.PSCROLL, u.SYNC};
    return e;
}

MailSettings mailSettingsOf(const catalogue::Settings& s) {
    const catalogue::SMTPClientSettings& m = s.SMTPClient;
    return {m.EnableSMTPMessage, m.EnableSUCCMESS, m.AbonentMail, m.AbonentMail2,
            m.OutGoingMail,      m.SMTPSocketPort, m.SMTPIPAdress};
}

StoreEngineSettings::StoreEngineSettings(platform::SettingsStore store)
    : store_(std::move(store)), settings_(store_) {
    settings_.load();
}

void StoreEngineSettings::reread() {
    catalogue::Settings fresh(store_);
    if (!fresh.ReadCommonSettings() || !fresh.ReadObjectSettings())
        qWarning("engine: the settings could not be read again; the job keeps the ones it had");
    std::lock_guard lock(mutex_);
    settings_ = fresh;
}

catalogue::Settings StoreEngineSettings::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

MailSettings StoreEngineSettings::mail() const {
    return mailSettingsOf(settings());
}

EngineSettings StoreEngineSettings::current() {
    return engineSettingsOf(settings());
}

QDateTime StoreEngineSettings::readUploadDate() {
    const platform::SettingRead<QDateTime> read =
        store_.readDateTime(kCommunication, QStringLiteral("UploadDate"));
    return read.ok() ? read.value : QDateTime();
}

bool StoreEngineSettings::readTodayUploading() {
    return store_.readBoolean(kCommunication, QStringLiteral("TodayUploading")).value;
}

void StoreEngineSettings::writeTodayUploadingFalse() {
    if (!store_.writeBoolean(kCommunication, QStringLiteral("TodayUploading"), false))
        qWarning("engine: TodayUploading could not be written");
}

void StoreEngineSettings::recordUpload(const QDateTime& when) {
    if (!store_.writeValues(kCommunication, {{QStringLiteral("UploadDate"), when},
                                             {QStringLiteral("TodayUploading"), true}}))
        qWarning("engine: the day's upload could not be recorded");
    std::lock_guard lock(mutex_);
    settings_.Communication.UploadDate = when;
    settings_.Communication.TodayUploading = true;
}

} // namespace zendra::core
