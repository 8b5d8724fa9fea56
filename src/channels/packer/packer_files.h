// The files a packer is loaded with: file names by address, the PLU,
// ingredient and special-message records (comma-terminated fields, CR LF) and
// the PLU selection rules. Pure functions from catalogue rows and settings to
// bytes; any thread. The report it is read from: packer_report.h.
//
// Text fields go between double quotes with inner quotes doubled, in the
// installation's 8-bit code page; numbers and barcode digits go bare.
#pragma once

#include "channels/packer/packer_report.h"
#include "localisation/language_table.h"
#include "platform/fixed4.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace zendra::catalogue {
class Settings;
}

namespace zendra::channels {

inline constexpr int kPackerType = 3;     // "Packer": also asked for its report
inline constexpr int kPacker4600Type = 7; // "4600"

struct PackerFileNames {
    QString plu;         // PLU0Dnnn.csv
    QString ingredients; // ING0Dnnn.csv
    QString messages;    // SPM0Dnnn.csv
    QString report;      // RES1Unnn.csv
    QString reset;       // RES1DALL.csv
};

// nnn is the last dotted part of the address padded to three digits:
// 192.168.1.25 gives PLU0D025.csv.
PackerFileNames packerFileNames(const QString& ip);

// With GroupToDVC a six-digit PLU number loses its first digit.
std::int64_t packerPluNumber(std::int64_t number, bool groupToDvc);

// The catalogue values of one PLU (TPLU with its TPLU2 row) that packer files use.
struct PackerPlu {
    std::int64_t number = 0; // as stored
    platform::Fixed4 unitPrice;
    QString eanData;
    int sellDate = 0;
    int sellTime = 0;
    int nIngred = 0;
    std::array<QString, 4> commodity;
    std::array<QString, 15> ingredientLines;
    std::array<QString, 8> messageLines;
    bool hasPlu2 = false; // the TPLU2 values below are meaningful
    QString eanData2;
    int packLabelFormat = 0;
    bool blockLoad = false;
    bool approved = false;
};

// Everything of the settings and the device that shapes the packer files.
struct PackerRecordSettings {
    int deviceType = kPackerType;
    int headWidth = 60;
    int barcodeFormat = 25;
    int barcodeFormat2 = 0;
    int labelFormat = 51;
    bool labelFormatFromPlu = false;
    bool loadSpecMessages = false;
    bool autoCommodity = true;
    std::array<int, 4> lineFonts{}; // FontSize1..4 list indexes (0..11)
    int labelWidth = 58;
    bool clipSecondLine = false;
    bool groupToDvc = false;
    bool dontUploadZeroPrice = false;
    bool confirmNewPlu = false;
    bool ingredientsByRef = false;
    bool ingredientsInPlu = true;
    int ingredientFont = 13;
    bool textCentered = false;
    int ingredientLineLength = 46;
    localisation::LanguageMode mode = localisation::LanguageMode::Russian;

    static PackerRecordSettings from(const catalogue::Settings& settings, int deviceType,
                                     int headWidth, localisation::LanguageMode mode);
};

// Where the ingredient lines of the ingredient file come from.
enum class IngredientSource { None, IngredientTable, PluLines };
IngredientSource ingredientSource(const PackerRecordSettings& settings);

// The installation's 8-bit code page: CP866 in Russian mode, Georgian-PS in
// Georgian mode; unmappable characters become '?'.
QByteArray packerText(QStringView text, localisation::LanguageMode mode);

// False for PLUs the packer must not get: number 0 after GroupToDVC, blocked,
// not approved while new PLUs need approval, or priced 0 while such PLUs stay
// back.
bool packerTakesPlu(const PackerPlu& plu, const PackerRecordSettings& settings);

// One line of PLU0Dnnn.csv: 111 fields, 155 with a second barcode.
QByteArray packerPluRecord(const PackerPlu& plu, const PackerRecordSettings& settings);

// One line of ING0Dnnn.csv (43 fields). `lines` are the texts as stored.
QByteArray packerIngredientRecord(std::int64_t number, const std::array<QString, 15>& lines,
                                  const PackerRecordSettings& settings);

// One line of SPM0Dnnn.csv (41 fields); `number` is the PLU number as stored.
QByteArray packerMessageRecord(std::int64_t number, const std::array<QString, 8>& lines,
                               const PackerRecordSettings& settings);

} // namespace zendra::channels
