// The general settings window: Save with its checks and ordered writes, the
// directory changes and the maintenance run. See app_settings_form.h.
#include "catalogue/tdm1.h"
#include "ui/settings/app_settings_form.h"
#include "ui/settings/settings_dialog_support.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

namespace zendra::ui {
namespace {

// The busy cursor for as long as it lives.
class BusyCursor {
public:
    // The override cursor is set on construction and restored on destruction, so it comes back
    // however the enclosing scope is left.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that one override cannot be restored twice.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// UploadTime is stored as a date-time on this fixed day. Only its time part is read back into the
// editor.
const QDate kDayZero(1899, 12, 30);

} // namespace

// An empty folder means the chooser was cancelled. The new NETDIR is saved before the database is
// moved, so a failed save stops before anything is moved. The field changes only after both steps
// succeed.
void TFSetAlias::ChangeDatabaseDirectory() {
    const QString folder =
        chooseFolder_(QDir::homePath(), texts_.text(64, "Converter main directory database "));
    if (folder.isEmpty())
        return;
    catalogue::Settings& settings = dm_.settings();
    settings.Communication.NETDIR = folder;
    if (!settings.SaveNETDIR()) {
        langMessageBox(this, texts_.text(70, "Error setting network directory"),
                       texts_.text(71, "Error"), QMessageBox::Warning);
        return;
    }
    // Moving reports its own failure ("Error saving parameters" or "Error setting
    // database directory") and keeps the old database in use.
    if (!dm_.MoveDatabase(folder))
        return;
    langMessageBox(this, texts_.text(65, "Operation completed succesfully"),
                   texts_.text(66, "Information"), QMessageBox::Information);
    databaseDir_->setText(folder);
}

// The field and the in-memory INOUTDIR take the new folder before the save, and they keep it even
// when the save fails.
void TFSetAlias::ChangeExchangeDirectory() {
    const QString folder =
        chooseFolder_(QDir::homePath(), texts_.text(67, "Data exchange directory "));
    if (folder.isEmpty())
        return;
    exchangeDir_->setText(folder);
    dm_.settings().Communication.INOUTDIR = folder;
    if (!dm_.settings().SaveINOUTDIR())
        langMessageBox(this, texts_.text(68, "Error saving data exchange dirwctory"),
                       texts_.text(69, "Error"), QMessageBox::Critical);
}

void TFSetAlias::Maintain() {
    // The two texts are joined with '\r'. Only Yes goes on; No or closing the box returns without
    // doing anything.
    QMessageBox question(QMessageBox::Warning, windowTitle(),
                         texts_.text(74, "Operation possible in exclusive mode only!") +
                             QLatin1Char('\r') + texts_.text(75, "Continue?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    if (question.exec() != QMessageBox::Yes)
        return;
    bool done = false;
    {
        const BusyCursor busy;
        done = dm_.MaintainDatabase();
    }
    if (done)
        langMessageBox(this, texts_.text(76, "Operation completed successfully"),
                       texts_.text(77, "Information"), QMessageBox::Information);
}

// Returns true only when the look-up succeeds and finds nothing. The first character of the
// returned list is dropped before the list is shown under the message.
bool TFSetAlias::checkInvalidPluNumbers() {
    const auto invalid = dm_.operations().pluNumbers.InvalidPluNumbers(groupToDvc_->isChecked());
    if (!invalid)
        return false; // the look-up failed and was reported
    if (invalid->isEmpty())
        return true;
    langMessageBox(this,
                   texts_.text(81, "Couldn't save settings - invalid PLU numbers found:") +
                       QStringLiteral("\r\n") + invalid->mid(1),
                   texts_.text(82, "Error"), QMessageBox::Critical);
    return false;
}

bool TFSetAlias::checkSmtp() {
    // Without notices switched on and an address to use, no mail is sent and
    // the server settings do not matter (a fresh installation has no addresses).
    const bool noticesOn = enableSmtpMessage_->isChecked() || enableSuccMess_->isChecked();
    // A second recipient alone still counts as an address given. That then runs the full check,
    // which requires the sender and the first recipient.
    const bool addressGiven = !outGoingMail_->text().isEmpty() || !abonentMail_->text().isEmpty() ||
                              !abonentMail2_->text().isEmpty();
    if (!noticesOn || !addressGiven)
        return true;
    std::array<int, 4> parts{};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!parseWholeNumber(smtpIp_[i]->text(), &parts[i])) {
            langMessageBox(this, texts_.text(58, "Invalid IP address format"),
                           texts_.text(59, "Error"), QMessageBox::Critical);
            return false;
        }
    }
    const auto within = [](int value, int low) { return value >= low && value <= 255; };
    if (!within(parts[0], 1) || !within(parts[1], 0) || !within(parts[2], 0) ||
        !within(parts[3], 1)) {
        langMessageBox(this, texts_.text(54, "Invalid IP-address format"), texts_.text(55, "Error"),
                       QMessageBox::Critical);
        return false;
    }
    // The port, the sender and the first recipient are required. The second recipient is optional.
    if (smtpPort_->text().isEmpty() || outGoingMail_->text().isEmpty() ||
        abonentMail_->text().isEmpty()) {
        langMessageBox(this, texts_.text(56, "Invalid SMTP settings"), texts_.text(57, "Error"),
                       QMessageBox::Critical);
        return false;
    }
    return true;
}

// The writes happen in a fixed order, and any failed write returns false at once. Values written
// before the failure stay saved, and the rest keep only their in-memory changes.
bool TFSetAlias::store() {
    catalogue::Settings& settings = dm_.settings();
    catalogue::CommunicationSettings& c = settings.Communication;
    const QString key = QStringLiteral("Communication");
    const auto write = [&](const QString& where, const QStringList& names) {
        return settings.SaveValues(where, names);
    };

    c.RewriteName = rewriteName_->isChecked();
    if (!write(key, {QStringLiteral("RewriteName")}))
        return false;
    c.SymbolCode = symbolCode_->checkedId();
    c.FileMask = fileMask_->text();

    c.Upload = upload_->isChecked();
    // The interval is taken from the spin box and written only while its check is on. This matters
    // because showPeriod shows 0 while the check is off.
    if (c.Upload) {
        c.UploadInterval = uploadInterval_->value();
        if (!write(key, {QStringLiteral("Upload"), QStringLiteral("UploadInterval")}))
            return false;
    } else if (!write(key, {QStringLiteral("Upload")})) {
        return false; // the interval is kept for the next time the check is on
    }
    c.Updated = updated_->isChecked();
    if (c.Updated) {
        c.Interval = interval_->value();
        if (!write(key, {QStringLiteral("Updated"), QStringLiteral("Interval")}))
            return false;
    } else if (!write(key, {QStringLiteral("Updated")})) {
        return false;
    }
    // The refresh settings are applied right after Upload and Updated are saved, before the
    // remaining values are stored.
    dm_.applyRefreshSettings();

    c.ImportFormat = importFormat_->checkedId();
    c.ArticulField = articulField_->checkedId();
    c.UploadOnTime = uploadOnTime_->isChecked();
    c.UploadAfterImport = uploadAfterImport_->isChecked();
    c.GroupToDVC = groupToDvc_->isChecked();
    c.UploadTime = QDateTime(kDayZero, uploadTime_->time());
    // Only the date is taken from the editor; the stored time of day is kept.
    c.StartReportDate = QDateTime(startReportDate_->date(), c.StartReportDate.time());
    settings.ServerOptions.AutoLogon = serverMode_->isChecked();
    catalogue::SMTPClientSettings& smtp = settings.SMTPClient;
    QStringList ip;
    for (QLineEdit* box : smtpIp_)
        ip << QString::number(box->text().toInt());
    smtp.SMTPIPAdress = ip.join(QLatin1Char('.'));
    smtp.SMTPSocketPort = smtpPort_->text().toInt();
    smtp.OutGoingMail = outGoingMail_->text();
    smtp.AbonentMail = abonentMail_->text();
    smtp.AbonentMail2 = abonentMail2_->text();
    smtp.EnableSMTPMessage = enableSmtpMessage_->isChecked();
    smtp.EnableSUCCMESS = enableSuccMess_->isChecked();
    c.EnableBackup = enableBackup_->isChecked();
    c.ClearScales = clearScales_->isChecked();
    c.AutoCreateGroup = autoCreateGroup_->isChecked();
    c.MarkImport = markImport_->isChecked();
    c.cbIngInPlu = ingInPlu_->isChecked();
    c.ImportSellTime = importSellTime_->isChecked();
    c.DontImportSellDay = dontImportSellDay_->isChecked();
    c.ImpDateAsUseTill = impDateAsUseTill_->isChecked();
    c.DontUploadZeroPrice = dontUploadZeroPrice_->isChecked();
    c.ConfirmNewPlu = confirmNewPlu_->isChecked();
    c.ImportLabelFormat = importLabelFormat_->isChecked();
    c.FiliaxServer = filiaxServer_->isChecked();
    c.DisableLock = disableLock_->isChecked();
    c.ImportBarcodeFormat = importBarcodeFormat_->isChecked();
    c.WriteEmptyIngr = writeEmptyIngr_->isChecked();
    c.WarnOnEmptyUseBy = warnOnEmptyUseBy_->isChecked();
    c.DelayBtwFiles = delayBtwFiles_->value();
    c.ParallelDevices = parallelDevices_->value();
    c.ChangedOnly = changedOnly_->isChecked();
    c.FullUploadEvery = fullUploadEvery_->value();

    // Communication values saved in one batch. RewriteName, Upload, Updated and their intervals
    // are missing because they were written above. AutoBinding is saved with whatever value it
    // already holds, since no control here sets it.
    const QStringList communication{
        "ImportFormat",        "ArticulField",      "SymbolCode",        "FileMask",
        "UploadTime",          "UploadAfterImport", "UploadOnTime",      "AutoBinding",
        "EnableBackup",        "GroupToDVC",        "ClearScales",       "WriteEmptyIngr",
        "StartReportDate",     "WarnOnEmptyUseBy",  "DontImportSellDay", "ImpDateAsUseTill",
        "DontUploadZeroPrice", "ConfirmNewPlu",     "ImportSellTime",    "ImportBarcodeFormat",
        "ImportLabelFormat",   "FiliaxServer",      "DisableLock",       "AutoCreateGroup",
        "cbIngInPlu",          "MarkImport",        "DelayBtwFiles",     "ParallelDevices",
        "ChangedOnly",         "FullUploadEvery"};
    const QStringList smtpValues{"SMTPSocketPort", "SMTPIPAdress", "OutGoingMail",
                                 "AbonentMail",    "AbonentMail2", "EnableSMTPMessage",
                                 "EnableSUCCMESS"};
    // The && stops at the first failed section, so the later sections are not written after a
    // failure.
    return write(key, communication) &&
           write(QStringLiteral("ServerOptions"), {QStringLiteral("AutoLogon")}) &&
           write(QStringLiteral("SMTPClient"), smtpValues);
}

void TFSetAlias::Save() {
    // A failed PLU check has already shown its own box, so Save adds nothing.
    if (!checkInvalidPluNumbers())
        return;
    // A failed SMTP check shows its own specific box first, and then this general one.
    if (!checkSmtp() || !store()) {
        langMessageBox(this, texts_.text(52, "Error saving parameters"), texts_.text(53, "Error"),
                       QMessageBox::Warning);
        return;
    }
    // The window is hidden before the success box, so the box appears over the parent window.
    // accept() follows only after the box is closed.
    hide();
    langMessageBox(parentWidget(), texts_.text(50, "Parameters succesfully saved"),
                   texts_.text(51, "Information"), QMessageBox::Information);
    accept();
}

} // namespace zendra::ui
