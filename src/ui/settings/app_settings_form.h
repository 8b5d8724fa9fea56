// TFSetAlias: the general settings of the system: database and exchange
// directories, the periodic import check and refresh, the scheduled upload, the
// import options, the e-mail client, server mode and the upload options, and
// the maintenance run. Directory changes, the maintenance run and the effect of
// "Server mode" on the periodic refresh take effect at once; everything else is
// stored by Save, after the invalid PLU number and SMTP checks.
//
// Controls carry the name of their setting as object name ("GroupToDVC",
// "UploadInterval", "SMTPIP1" ... "SMTPIP4").
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QDialog>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace zendra::catalogue {
class TDM1;
}

namespace zendra::ui {

class TFSetAlias : public QDialog {
    Q_OBJECT
public:
    explicit TFSetAlias(catalogue::TDM1& dm, QWidget* parent = nullptr);

    // The platform's folder chooser: given the initial folder and a text, the
    // chosen folder or an empty text. Replaceable for tests.
    using FolderChooser = std::function<QString(const QString& start, const QString& text)>;
    void setFolderChooser(FolderChooser chooser) { chooseFolder_ = std::move(chooser); }

    void ChangeDatabaseDirectory();
    void ChangeExchangeDirectory();
    void Maintain();
    // Checks and stores; closes with OK when all went well.
    void Save();

private:
    void buildParameters(QWidget* page);
    void buildSmtp(QWidget* page);
    QCheckBox* check(QWidget* parent, const char* name, int number, const char* text, bool value);
    void showPeriod(QSpinBox* period, bool on, int value, int low, int high);
    bool checkInvalidPluNumbers();
    bool checkSmtp();
    bool store();

    catalogue::TDM1& dm_;
    UiTexts texts_;
    FolderChooser chooseFolder_;

    QLineEdit* databaseDir_ = nullptr;
    QPushButton* databaseDirButton_ = nullptr;
    QLineEdit* exchangeDir_ = nullptr;
    QCheckBox* upload_ = nullptr;
    QSpinBox* uploadInterval_ = nullptr;
    QCheckBox* updated_ = nullptr;
    QSpinBox* interval_ = nullptr;
    QLineEdit* fileMask_ = nullptr;
    QTimeEdit* uploadTime_ = nullptr;
    QDateEdit* startReportDate_ = nullptr;
    QCheckBox* rewriteName_ = nullptr;
    QCheckBox* autoCreateGroup_ = nullptr;
    QCheckBox* markImport_ = nullptr;
    QCheckBox* warnOnEmptyUseBy_ = nullptr;
    QCheckBox* dontImportSellDay_ = nullptr;
    QCheckBox* impDateAsUseTill_ = nullptr;
    QCheckBox* uploadAfterImport_ = nullptr;
    QCheckBox* uploadOnTime_ = nullptr;
    QCheckBox* enableBackup_ = nullptr;
    QCheckBox* writeEmptyIngr_ = nullptr;
    QCheckBox* groupToDvc_ = nullptr;
    QCheckBox* clearScales_ = nullptr;
    QCheckBox* serverMode_ = nullptr;
    QCheckBox* ingInPlu_ = nullptr;
    QCheckBox* importSellTime_ = nullptr;
    QCheckBox* importBarcodeFormat_ = nullptr;
    QSpinBox* delayBtwFiles_ = nullptr;
    QSpinBox* parallelDevices_ = nullptr;
    QCheckBox* changedOnly_ = nullptr;
    QSpinBox* fullUploadEvery_ = nullptr;
    QButtonGroup* importFormat_ = nullptr;
    QButtonGroup* articulField_ = nullptr;
    QButtonGroup* symbolCode_ = nullptr;
    QCheckBox* dontUploadZeroPrice_ = nullptr;
    QCheckBox* confirmNewPlu_ = nullptr;
    QCheckBox* importLabelFormat_ = nullptr;
    QCheckBox* filiaxServer_ = nullptr;
    QCheckBox* disableLock_ = nullptr;
    std::array<QLineEdit*, 4> smtpIp_{};
    QLineEdit* smtpPort_ = nullptr;
    QLineEdit* outGoingMail_ = nullptr;
    QLineEdit* abonentMail_ = nullptr;
    QLineEdit* abonentMail2_ = nullptr;
    QCheckBox* enableSmtpMessage_ = nullptr;
    QCheckBox* enableSuccMess_ = nullptr;
};

} // namespace zendra::ui
