// The PLU record of a scale's PLU file: one record per product, laid out by the five
// PLU status bytes (adjusted per product) with a length field that must equal the
// bytes the status bits announce. Pure functions from a product row, the settings
// and the device type to a record text; any thread.
#pragma once

#include "scalelink/record_text.h"
#include "scalelink/scale_text_encoder.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace zendra::scalelink {

inline constexpr int kMaxRecordBytes = 10239;

// The five PLU status bytes.
struct PluStatusBytes {
    int statB1 = 0x74;
    int statB2 = 0x00;
    int stat2B1 = 0x9D;
    int stat2B2 = 0xE0;
    int stat2B3 = 0x03;
};

// What the PLU record reads from the settings (keys PLU, PLU/INGRIDIENT,
// PLU/SPECMESS and Communication), as loaded at the start of the job.
struct PluRecordSettings {
    PluStatusBytes status;
    bool autoCommodity = true;
    bool nameAlgorithm = false; // m_iNameAlgorithm: cut long second name lines
    bool longBarCode = false;
    int labelWidth = 58;
    std::array<int, 4> nameFonts{};
    std::array<int, 15> ingredientFonts{2, 2, 2, 2, 2, 2, 2, 2, 2};
    std::array<int, 8> messageFonts{1};
    bool groupToDvc = false;
    bool confirmNewPlu = false;
    bool dontUploadZeroPrice = false;
};

// TPLU2: the further properties of a product.
struct Plu2Row {
    QString multi1Data;
    QString multi2Data;
    QString itogMulti1Data;
    QString itogMulti2Data;
    int multi1Type = 0;
    int multi2Type = 0;
    int itogMulti1Type = 0;
    int itogMulti2Type = 0;
    bool blockLoad = false;
    bool approved = false;
    double percentTare = 0.0;
    QString pluPicts;
};

// TPLU with the resolved tare weight.
struct PluRow {
    std::int64_t pluNumber = 0;
    double unitPrice = 0.0;
    QString eanData;
    int barType = 0;
    int goodsType = 0;
    int priceBase = 0;
    int l1Format = 0;
    int sellDate = 0;
    int sellTime = 0;
    int usedDate = 0;
    int packedDate = 0;
    int packedTime = 0;
    int glaze = 0;
    QString quantSym;
    int tareGrams = 0; // WghTare of the tare named by PLUTARE; 0 when none
    int nSpecMess = 0;
    int nIngred = 0;
    std::array<QString, 4> commodity;
    std::array<QString, 15> ingredientLines;
    std::array<QString, 8> messageLines;
    std::optional<Plu2Row> plu2;
};

// The status bytes a device starts from: the stored ones, with STAT2B3 0x5B on
// an SM-700.
PluStatusBytes deviceStatusBytes(const PluStatusBytes& stored, int deviceType);

// The number the scale holds the product under: with one group per device a
// six-digit number loses its first digit. 0 means the product is not sent.
std::int64_t scalePluNumber(std::int64_t pluNumber, bool groupToDvc);

// True when the product is left out of the device's PLU file (blocked, not
// confirmed while confirmation is required, zero price when such are not sent,
// or a scale number of 0).
bool isPluSkipped(const PluRow& row, const PluRecordSettings& settings);

// The remaining hours of a period in hours after whole days (0 when negative).
int remainingHoursAfterDays(int hours);

struct PluRecordResult {
    QByteArray text; // record text; may be shorter than the length field says
    QString error;   // why the record cannot be built; empty on success
    bool ok() const { return error.isEmpty(); }
};

// Builds the record of one product for a device. `deviceBytes` are the bytes from
// deviceStatusBytes().
PluRecordResult buildPluRecord(const PluRow& row, const PluRecordSettings& settings,
                               const PluStatusBytes& deviceBytes, const ScaleTextEncoder& encoder);
// The same into a reused buffer (cleared first); returns the error, empty on success.
QString buildPluRecordInto(RecordText& out, const PluRow& row, const PluRecordSettings& settings,
                           const PluStatusBytes& deviceBytes, const ScaleTextEncoder& encoder);

} // namespace zendra::scalelink
