// The PLU record as the reference editor's PLU page edits it: reading the
// fields of TPLU and TPLU2, stepping to the previous/next PLU, writing the page
// back (a changed PLU number renames the TPLU2 row with it) and adding a new
// PLU made from the page's fields, each write in one transaction.
//
// Threads: belongs to the thread of the context's connection (the GUI thread).
#pragma once
#include "catalogue/operations/operation_context.h"

#include <QString>
#include <array>
#include <optional>

namespace zendra::catalogue {

// One of the four multi-barcodes (BC1, BC2, BC1 total, BC2 total).
struct PluMultiBarcode {
    int type = kEan128C; // MULTI*TYPE: 0 Code39 .. 4 EAN128C
    QString data;        // at most 48 characters are sent
    static constexpr int kEan128C = 4;
};

// The HI-700 fields of TPLU2.
struct PluHi700Fields {
    bool resetOnCount = false; // a box is complete after a count, else after a weight
    double resetValue = 0;     // trays, or grams
    int restartTime = 0;       // seconds between boxes
    int labelCopies = 1;       // tickets on the total printer
    int barcodeFormat = 0;     // below 2: the format of the HI-700 settings
    int resetValue2 = 0;       // boxes per pallet
};

struct PluPageRecord {
    qint64 number = 0;
    int group = 0;
    double unitPrice = 0;
    QString ean;
    QString article;
    std::array<QString, 4> names;
    int sellDate = 0;
    int sellTime = 0;
    int usedDate = 0;
    int packedDate = 0;
    int tare = 0;
    QString ean2;
    int priceBase = 0;
    int goodsType = 0;
    int labelFormat = 0;
    int packLabelFormat = 0;
    int barcodeFormat = 0;         // BAR_TYPE
    int labellerBarcodeFormat = 0; // MRKR_BAR_TYPE
    std::array<PluMultiBarcode, 4> multiBarcodes;
    int messageNumber = 0;
    int ingredientNumber = 0;
    double minWeight = 0; // kg
    double maxWeight = 0; // kg
    double percentTare = 0;
    int glaze = 0; // hundredths of a per cent
    bool uploadToLabeller = false;
    bool blockLoad = false;
    bool deletedAtBranches = false;
    std::array<int, 10> pictures{}; // 0 = empty slot
    bool approved = false;
    PluHi700Fields hi700;
};

// PLUPICTS: ten slots of "%2d"; unreadable slots read as 0.
std::array<int, 10> parsePluPictures(const QString& text);
QString formatPluPictures(const std::array<int, 10>& pictures);
// GLAZE of a glaze percentage: hundredths, rounded; 0 outside 0 <= p < 100.
int glazeHundredths(double percent);

enum class PluWriteResult { Written, PluFailed, ExtendedFailed };

class PluPageStore {
public:
    explicit PluPageStore(const OperationContext& context) : context_(context) {}

    // nullopt when missing or on an error (reported).
    std::optional<PluPageRecord> Read(qint64 number) const;
    // The neighbour in number order; nullopt at either end.
    std::optional<qint64> Previous(qint64 number) const;
    std::optional<qint64> Next(qint64 number) const;
    std::optional<qint64> First() const;
    // Writes the page into the PLU `original`: TPLU (MAINGRCODE becomes 1,
    // QUANTSYM "0", PACKEDTIME 0 and MRKR_STATUS false), then its TPLU2 row
    // (added when missing). Either both are written or neither; the result says
    // which step failed (reported).
    PluWriteResult Write(qint64 original, const PluPageRecord& record) const;
    // A new PLU in the record's group with the record's fields: the next free
    // number (numbers a device cannot show are skipped), its article "A" +
    // number, the group's department, empty ingredient and message lines. The
    // new number, or nullopt when the group does not exist or on an error
    // (reported).
    std::optional<qint64> Insert(const PluPageRecord& record) const;

private:
    std::optional<qint64> neighbour(const char* sql, qint64 number) const;
    const OperationContext& context_;
};

} // namespace zendra::catalogue
