// The general settings window: its controls and their dependencies. Save, the
// directory changes and the maintenance run are in app_settings_actions.cpp.
#include "ui/settings/app_settings_form.h"

#include "catalogue/tdm1.h"
#include "ui/settings/settings_dialog_support.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace zendra::ui {
namespace {

// These are the button ids of the FOLMART import format and the two articul choices. The same ids
// are saved as ImportFormat and ArticulField.
constexpr int kFolmartFormat = 2;
constexpr int kArticulIsArticle = 1;
constexpr int kArticulIsPluNumber = 0;

// A field that is changed only through its button.
QWidget* directoryRow(QWidget* parent, QLineEdit* field, QToolButton* button) {
    // The field is read-only and at least about 30 average characters wide. It takes all spare
    // width in the row, leaving the button at its natural size.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    field->setReadOnly(true);
    field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 30);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return row;
}

// The id is the value that is saved: checkedId() on the group returns it when the settings are
// stored.
QRadioButton* radio(QWidget* parent, QButtonGroup* group, QLayout* layout, const QString& text,
                    int id) {
    auto* button = new QRadioButton(text, parent);
    group->addButton(button, id);
    layout->addWidget(button);
    return button;
}

} // namespace

// convertForm runs before any child control exists. chooseFolder_ is a member, so the directory
// handlers call it instead of QFileDialog directly. It receives the start folder and the caption,
// in that order.
TFSetAlias::TFSetAlias(catalogue::TDM1& dm, QWidget* parent)
    : QDialog(parent), dm_(dm), texts_(dm.texts(), QStringLiteral("setalias")) {
    convertForm(this, dm.texts());
    setWindowTitle(texts_.text(3, "Common application parameters"));
    chooseFolder_ = [this](const QString& start, const QString& text) {
        return QFileDialog::getExistingDirectory(this, text, start);
    };

    auto* parameters = new QGroupBox(texts_.text(4, "Parameters"), this);
    buildParameters(parameters);
    auto* smtp = new QGroupBox(texts_.text(38, "SMTP client settings"), this);
    buildSmtp(smtp);

    auto* maintain = new QPushButton(texts_.text(46, "Reindex/repack tables"), this);
    maintain->setObjectName(QStringLiteral("maintain"));
    connect(maintain, &QPushButton::clicked, this, &TFSetAlias::Maintain);
    auto* save = new QPushButton(texts_.text(47, "Save"), this);
    save->setObjectName(QStringLiteral("save"));
    connect(save, &QPushButton::clicked, this, &TFSetAlias::Save);
    auto* close = new QPushButton(texts_.text(48, "Close"), this);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // With auto-default off on every button, and no default button, Enter in a field presses none
    // of them. Without this, it could start Save or the maintenance run.
    for (QPushButton* button : {maintain, save, close})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(maintain);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);

    // Long labels (Georgian above all) make the two tables wider than a small
    // screen: they scroll, and the window opens no larger than 1366 x 768.
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(parameters);
    contentLayout->addWidget(smtp);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(buttons);
    const QMargins margins = layout->contentsMargins();
    // The width is the content's hint plus the side margins and a vertical scroll bar. The height
    // adds the top and bottom margins, the spacing and the button row. The result is capped at
    // 1366 × 728 (768 − 40).
    const QSize wanted =
        content->sizeHint() +
        QSize(margins.left() + margins.right() + scroll->verticalScrollBar()->sizeHint().width(),
              margins.top() + margins.bottom() + layout->spacing() + buttons->sizeHint().height());
    resize(wanted.boundedTo(QSize(1366, 768 - 40)));
}

// text-lookup check: setalias
QCheckBox* TFSetAlias::check(QWidget* parent, const char* name, int number, const char* text,
                             bool value) {
    // The setting's key becomes the box's object name, so each box can be found by that key.
    auto* box = new QCheckBox(texts_.wide(number, text), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(value);
    return box;
}

// Example: a saved 5 with range 10..60 shows 10 while on. While off, the range is 0..0 and the box
// shows 0. store() reads the value back only when the check is on.
void TFSetAlias::showPeriod(QSpinBox* period, bool on, int value, int low, int high) {
    // Off: disabled and showing 0; on: the setting, held to the offered range.
    period->setEnabled(on);
    period->setRange(on ? low : 0, on ? high : 0);
    period->setValue(on ? std::clamp(value, low, high) : 0);
}

void TFSetAlias::buildParameters(QWidget* page) {
    const catalogue::Settings& settings = dm_.settings();
    const catalogue::CommunicationSettings& c = settings.Communication;

    databaseDir_ = new QLineEdit(c.BASEDIR, page);
    databaseDir_->setObjectName(QStringLiteral("BASEDIR"));
    auto* databaseButton = new QToolButton(page);
    databaseButton->setText(QStringLiteral("..."));
    databaseButton->setToolTip(texts_.text(84, "Select main database directory"));
    connect(databaseButton, &QToolButton::clicked, this, &TFSetAlias::ChangeDatabaseDirectory);
    QWidget* databaseRow = directoryRow(page, databaseDir_, databaseButton);
    auto* databaseNote = new QLabel(page);
    // The PostgreSQL note is plain text and is not taken from the language file.
    if (dm_.connected() && dm_.database().engine() == catalogue::Engine::PostgreSQL) {
        // A server database has no folder of ours to move.
        databaseRow->setEnabled(false);
        databaseDir_->setText(dm_.database().location().describe());
        databaseNote->setText(QStringLiteral("PostgreSQL: no database folder to move"));
    } else {
        databaseNote->hide();
    }

    exchangeDir_ = new QLineEdit(c.INOUTDIR, page);
    exchangeDir_->setObjectName(QStringLiteral("INOUTDIR"));
    auto* exchangeButton = new QToolButton(page);
    exchangeButton->setText(QStringLiteral("..."));
    exchangeButton->setToolTip(texts_.text(85, "Select data exchange directory"));
    connect(exchangeButton, &QToolButton::clicked, this, &TFSetAlias::ChangeExchangeDirectory);

    upload_ = check(page, "Upload", 12, "Verify import data", c.Upload);
    uploadInterval_ = new QSpinBox(page);
    uploadInterval_->setObjectName(QStringLiteral("UploadInterval"));
    // Both the initial state and later toggles use the saved interval, not the box's current
    // value. Turning the check off and on again therefore shows the saved value once more, not the
    // last edit.
    showPeriod(uploadInterval_, c.Upload, c.UploadInterval, 10, 60);
    connect(upload_, &QCheckBox::toggled, this, [this](bool on) {
        showPeriod(uploadInterval_, on, dm_.settings().Communication.UploadInterval, 10, 60);
    });
    updated_ = check(page, "Updated", 14, "Update database", c.Updated);
    interval_ = new QSpinBox(page);
    interval_->setObjectName(QStringLiteral("Interval"));
    showPeriod(interval_, c.Updated, c.Interval, 1, 60);
    connect(updated_, &QCheckBox::toggled, this, [this](bool on) {
        // The blocker stops setChecked(false) from calling this same handler again. The interval
        // is then shown as off.
        if (on && serverMode_->isChecked()) {
            // Server mode refreshes nothing: the tick is undone.
            const QSignalBlocker blocker(updated_);
            updated_->setChecked(false);
            on = false;
        }
        showPeriod(interval_, on, dm_.settings().Communication.Interval, 1, 60);
    });

    fileMask_ = new QLineEdit(c.FileMask, page);
    fileMask_->setObjectName(QStringLiteral("FileMask"));
    // The mask is limited to 12 characters.
    fileMask_->setMaxLength(12);
    uploadTime_ = new QTimeEdit(c.UploadTime.time(), page);
    uploadTime_->setObjectName(QStringLiteral("UploadTime"));
    startReportDate_ = new QDateEdit(c.StartReportDate.date(), page);
    startReportDate_->setObjectName(QStringLiteral("StartReportDate"));
    startReportDate_->setCalendarPopup(true);

    rewriteName_ = check(page, "RewriteName", 13, "Overwrite articul name", c.RewriteName);
    autoCreateGroup_ = check(page, "AutoCreateGroup", 15,
                             "Autocreate groups from links in PLU records", c.AutoCreateGroup);
    markImport_ = check(page, "MarkImport", 16, "Autobind to markirators", c.MarkImport);
    warnOnEmptyUseBy_ =
        check(page, "WarnOnEmptyUseBy", 17, "Warning on creation a PLU with empty \"Use by\"",
              c.WarnOnEmptyUseBy);
    dontImportSellDay_ =
        check(page, "DontImportSellDay", 18, "Ignore \"Sell by (days)\" field when importing",
              c.DontImportSellDay);
    impDateAsUseTill_ = check(page, "ImpDateAsUseTill", 94,
                              "\"Use by (days)\" field when importing", c.ImpDateAsUseTill);
    uploadAfterImport_ =
        check(page, "UploadAfterImport", 19, "Upload after import", c.UploadAfterImport);
    uploadOnTime_ = check(page, "UploadOnTime", 20, "Sheduled uploading", c.UploadOnTime);
    enableBackup_ = check(page, "EnableBackup", 21, "Backup database", c.EnableBackup);
    writeEmptyIngr_ =
        check(page, "WriteEmptyIngr", 22, "Import empty ingredients", c.WriteEmptyIngr);
    groupToDvc_ = check(page, "GroupToDVC", 23, "Device <> group", c.GroupToDVC);
    // clicked fires only for user clicks, so the warning appears on every click, whether the box
    // is being ticked or unticked. Loading the setting does not show it.
    connect(groupToDvc_, &QCheckBox::clicked, this, [this] {
        langMessageBox(this,
                       texts_.text(78, "To switch to this mode you must ") + QLatin1Char('\r') +
                           texts_.text(79, "purge scales memory and refill application database!"),
                       texts_.text(80, "warning"), QMessageBox::Warning);
    });
    clearScales_ = check(page, "ClearScales", 24, "Purge scale files", c.ClearScales);
    serverMode_ = check(page, "AutoLogon", 25, "Server mode", settings.ServerOptions.AutoLogon);
    // Switching server mode either way clears the Updated box and the in-memory Updated flag. If
    // the box was ticked, its toggled handler then shows the interval as off.
    connect(serverMode_, &QCheckBox::toggled, this, [this] {
        updated_->setChecked(false);
        dm_.settings().Communication.Updated = false;
    });
    ingInPlu_ = check(page, "cbIngInPlu", 26, "Ingredients in PLU record", c.cbIngInPlu);
    importSellTime_ =
        check(page, "ImportSellTime", 27, "Use by (hour) in PLU record", c.ImportSellTime);
    importBarcodeFormat_ = check(page, "ImportBarcodeFormat", 28, "Barcode format in PLU record",
                                 c.ImportBarcodeFormat);
    dontUploadZeroPrice_ = check(page, "DontUploadZeroPrice", 87,
                                 "Don't upload plu with zero price", c.DontUploadZeroPrice);
    confirmNewPlu_ =
        check(page, "ConfirmNewPlu", 88, "Manual approve new plu after import", c.ConfirmNewPlu);
    importLabelFormat_ =
        check(page, "ImportLabelFormat", 89, "Import label format link", c.ImportLabelFormat);
    filiaxServer_ = check(page, "FiliaxServer", 91, "Branch server", c.FiliaxServer);
    disableLock_ = check(page, "DisableLock", 93, "Disable locking on loading", c.DisableLock);
    changedOnly_ = check(page, "ChangedOnly", 111, "Only changed PLUs", c.ChangedOnly);

    delayBtwFiles_ = new QSpinBox(page);
    delayBtwFiles_->setObjectName(QStringLiteral("DelayBtwFiles"));
    delayBtwFiles_->setRange(0, 10);
    // Saved values outside 0..10 are shown clamped, e.g. 15 shows 10.
    delayBtwFiles_->setValue(std::clamp(c.DelayBtwFiles, 0, 10));
    delayBtwFiles_->findChild<QLineEdit*>()->setReadOnly(true); // arrows only
    parallelDevices_ = new QSpinBox(page);
    parallelDevices_->setObjectName(QStringLiteral("ParallelDevices"));
    // A saved 0 shows 1, and anything above kMaxParallelDevices shows that maximum.
    parallelDevices_->setRange(1, catalogue::kMaxParallelDevices);
    parallelDevices_->setValue(std::clamp(c.ParallelDevices, 1, catalogue::kMaxParallelDevices));
    // Hours; 0 never sends a whole list unasked.
    fullUploadEvery_ = new QSpinBox(page);
    fullUploadEvery_->setObjectName(QStringLiteral("FullUploadEvery"));
    fullUploadEvery_->setRange(0, catalogue::kMaxFullUploadEvery);
    fullUploadEvery_->setValue(std::clamp(c.FullUploadEvery, 0, catalogue::kMaxFullUploadEvery));

    auto* formats = new QGroupBox(texts_.text(30, "Import file format"), page);
    formats->setObjectName(QStringLiteral("ImportFormat"));
    auto* formatsLayout = new QVBoxLayout(formats);
    importFormat_ = new QButtonGroup(formats);
    radio(formats, importFormat_, formatsLayout, texts_.wide(31, "Simple"), 0);
    radio(formats, importFormat_, formatsLayout, texts_.wide(32, "CSV"), 1);
    radio(formats, importFormat_, formatsLayout, texts_.wide(33, "FOLMART"), 2);
    radio(formats, importFormat_, formatsLayout, QStringLiteral("ATICA"), 3);
    radio(formats, importFormat_, formatsLayout, texts_.wide(92, "ATICA (Новый)"), 4);
    radio(formats, importFormat_, formatsLayout, QStringLiteral("Velmar CSV"), 5);
    // A saved format with no matching button leaves all six unchecked. checkedId() then returns -1
    // when the settings are stored.
    if (QAbstractButton* chosen = importFormat_->button(c.ImportFormat))
        chosen->setChecked(true);

    auto* articul = new QGroupBox(texts_.text(34, "Articul field in import file"), page);
    articul->setObjectName(QStringLiteral("ArticulField"));
    auto* articulLayout = new QVBoxLayout(articul);
    articulField_ = new QButtonGroup(articul);
    radio(articul, articulField_, articulLayout, texts_.wide(35, "Articul"), kArticulIsArticle);
    radio(articul, articulField_, articulLayout, texts_.wide(36, "PLU number"),
          kArticulIsPluNumber);
    // Any saved value other than kArticulIsArticle shows "PLU number".
    articulField_
        ->button(c.ArticulField == kArticulIsArticle ? kArticulIsArticle : kArticulIsPluNumber)
        ->setChecked(true);
    // FOLMART forces the PLU number, and the second handler undoes a click on "Articul" while
    // FOLMART is chosen. Both react only to clicks: a saved FOLMART with ArticulField 1 is shown
    // as loaded until one of the buttons is clicked.
    connect(importFormat_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kFolmartFormat)
            articulField_->button(kArticulIsPluNumber)->setChecked(true);
    });
    connect(articulField_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kArticulIsArticle && importFormat_->checkedId() == kFolmartFormat)
            articulField_->button(kArticulIsPluNumber)->setChecked(true);
    });

    auto* encoding = new QGroupBox(texts_.text(37, "Import file encoding"), page);
    encoding->setObjectName(QStringLiteral("SymbolCode"));
    auto* encodingLayout = new QVBoxLayout(encoding);
    symbolCode_ = new QButtonGroup(encoding);
    radio(encoding, symbolCode_, encodingLayout, QStringLiteral("Windows (WIN-1251)"), 1);
    radio(encoding, symbolCode_, encodingLayout, QStringLiteral("DOS (CP-866)"), 0);
    radio(encoding, symbolCode_, encodingLayout, QStringLiteral("Unicode UTF-8"), 2);
    // The buttons show Windows (id 1) before DOS (id 0). A saved 0 or 1 is shown as it is; any
    // other value shows UTF-8 (id 2).
    symbolCode_->button(c.SymbolCode == 0 || c.SymbolCode == 1 ? c.SymbolCode : 2)
        ->setChecked(true);

    // Left: directories, periods and times; middle: options; right: import choices.
    auto* form = new QFormLayout;
    form->addRow(texts_.text(5, "Main database directory"), databaseRow);
    form->addRow(QString(), databaseNote);
    form->addRow(texts_.text(6, "Data exchange directory"),
                 directoryRow(page, exchangeDir_, exchangeButton));
    auto* periods = new QGridLayout;
    periods->addWidget(upload_, 0, 0);
    periods->addWidget(new QLabel(texts_.text(8, "P. lookup (s)"), page), 0, 1);
    periods->addWidget(uploadInterval_, 0, 2);
    periods->addWidget(updated_, 1, 0);
    periods->addWidget(new QLabel(texts_.text(7, "P. rnw (s)"), page), 1, 1);
    periods->addWidget(interval_, 1, 2);
    form->addRow(periods);
    form->addRow(texts_.text(9, "Import mask"), fileMask_);
    form->addRow(texts_.text(10, "Uploading time"), uploadTime_);
    form->addRow(texts_.text(11, "Report start time"), startReportDate_);
    form->addRow(texts_.text(29, "Delay between files"), delayBtwFiles_);
    form->addRow(texts_.text(101, "Scales loaded at once"), parallelDevices_);
    // Changed-only uploads and their full upload period go together in one row.
    auto* changed = new QHBoxLayout;
    changed->addWidget(changedOnly_);
    changed->addStretch();
    changed->addWidget(new QLabel(texts_.text(112, "Full upload every (h)"), page));
    changed->addWidget(fullUploadEvery_);
    form->addRow(changed);

    // Above: directories, periods and times beside the import choices; below:
    // the options in three columns. Side by side in one row, the long labels
    // of either language made the window wider than a 1366 px screen.
    auto* options = new QGridLayout;
    const QList<QCheckBox*> boxes{
        rewriteName_,         autoCreateGroup_,  markImport_,        warnOnEmptyUseBy_,
        dontImportSellDay_,   impDateAsUseTill_, uploadAfterImport_, uploadOnTime_,
        enableBackup_,        writeEmptyIngr_,   groupToDvc_,        clearScales_,
        serverMode_,          ingInPlu_,         importSellTime_,    importBarcodeFormat_,
        dontUploadZeroPrice_, confirmNewPlu_,    importLabelFormat_, filiaxServer_,
        disableLock_};
    constexpr int kColumns = 3;
    // perColumn = ceil(21 / 3) = 7. Box i goes to row i % 7 and column i / 7, so index 7
    // (uploadOnTime_) starts column 1 at row 0. changedOnly_ is not in this list; it sits in the
    // form above.
    const int perColumn = int((boxes.size() + kColumns - 1) / kColumns);
    for (int i = 0; i < boxes.size(); ++i)
        options->addWidget(boxes.at(i), i % perColumn, i / perColumn);

    auto* smallChoices = new QVBoxLayout;
    smallChoices->addWidget(articul);
    smallChoices->addWidget(encoding);
    smallChoices->addStretch();
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addStretch();
    // The left column takes all spare width, the formats box stays at the top, and the articul and
    // encoding boxes are stacked on the right.
    top->addLayout(left, 1);
    top->addWidget(formats, 0, Qt::AlignTop);
    top->addLayout(smallChoices);

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(options);
}

void TFSetAlias::buildSmtp(QWidget* page) {
    const catalogue::SMTPClientSettings& smtp = dm_.settings().SMTPClient;
    // The stored address is split on '.'. Missing parts leave boxes empty, e.g. "10.0.1" fills
    // three of the four, and parts beyond the fourth are not shown.
    const QStringList parts = smtp.SMTPIPAdress.split(QLatin1Char('.'));
    auto* ip = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(i < parts.size() ? parts.at(i) : QString(), page);
        box->setObjectName(QStringLiteral("SMTPIP%1").arg(i + 1));
        // Each address box takes at most three digits; the port box takes at most five.
        acceptDigitsOnly(box, 3);
        // Each box is about four zeros wide plus 12 px, enough for three digits and the frame.
        box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        ip->addWidget(box);
        if (i < 3)
            ip->addWidget(new QLabel(QStringLiteral("."), page));
        smtpIp_[std::size_t(i)] = box;
    }
    ip->addStretch();
    smtpPort_ = new QLineEdit(QString::number(smtp.SMTPSocketPort), page);
    smtpPort_->setObjectName(QStringLiteral("SMTPSocketPort"));
    acceptDigitsOnly(smtpPort_, 5);
    outGoingMail_ = new QLineEdit(smtp.OutGoingMail, page);
    outGoingMail_->setObjectName(QStringLiteral("OutGoingMail"));
    abonentMail_ = new QLineEdit(smtp.AbonentMail, page);
    abonentMail_->setObjectName(QStringLiteral("AbonentMail"));
    abonentMail2_ = new QLineEdit(smtp.AbonentMail2, page);
    abonentMail2_->setObjectName(QStringLiteral("AbonentMail2"));
    enableSmtpMessage_ =
        check(page, "EnableSMTPMessage", 44, "Send messages (errors)", smtp.EnableSMTPMessage);
    enableSuccMess_ =
        check(page, "EnableSUCCMESS", 45, "Send messages (uploads)", smtp.EnableSUCCMESS);

    smtpPort_->setMaximumWidth(smtpPort_->fontMetrics().horizontalAdvance(QStringLiteral("0")) * 8 +
                               12);
    // Labels that lead to their fields, as a form's do.
    const auto label = [page](const QString& text, QWidget* buddy) {
        auto* shown = new QLabel(text, page);
        shown->setBuddy(buddy);
        return shown;
    };
    auto* server = new QHBoxLayout;
    server->addLayout(ip);
    server->addSpacing(12);
    server->addWidget(label(texts_.text(40, "SMTP port"), smtpPort_));
    server->addWidget(smtpPort_);
    server->addStretch();
    auto* checks = new QHBoxLayout;
    checks->addWidget(enableSmtpMessage_);
    checks->addWidget(enableSuccMess_);
    checks->addStretch();
    // Server and sender on the left, the recipients on the right.
    auto* layout = new QGridLayout(page);
    layout->addWidget(label(texts_.text(39, "SMTP server IP"), smtpIp_[0]), 0, 0);
    layout->addLayout(server, 0, 1);
    layout->addWidget(label(texts_.text(41, "\"From\" e-mail address"), outGoingMail_), 1, 0);
    layout->addWidget(outGoingMail_, 1, 1);
    layout->addLayout(checks, 2, 0, 1, 2);
    layout->addWidget(label(texts_.text(42, "\"To\" e-mail address (errors)"), abonentMail_), 0, 2);
    layout->addWidget(abonentMail_, 0, 3);
    layout->addWidget(label(texts_.text(43, "\"To\" e-mail address (uploads)"), abonentMail2_), 1,
                      2);
    layout->addWidget(abonentMail2_, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
}

} // namespace zendra::ui
