// The PLU record as the reference editor's PLU page edits it: reading the
// fields of TPLU and TPLU2, stepping to the previous/next PLU, and writing the
// page back (a changed PLU number renames the TPLU2 row with it), in one
// transaction.
//
// Threads: belongs to the thread of the context's connection (the GUI thread).
#pragma once
#include "catalogue/operations/operation_context.h"

#include <QString>
#include <array>
#include <optional>

namespace zendra::catalogue {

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
    int messageNumber = 0;
    int ingredientNumber = 0;
    bool uploadToLabeller = false;
    bool blockLoad = false;
    bool approved = false;
};

class PluPageStore {
public:
    explicit PluPageStore(const OperationContext& context) : context_(context) {}

    // nullopt when missing or on an error (reported).
    std::optional<PluPageRecord> Read(qint64 number) const;
    // The neighbour in number order; nullopt at either end.
    std::optional<qint64> Previous(qint64 number) const;
    std::optional<qint64> Next(qint64 number) const;
    std::optional<qint64> First() const;
    // Writes the page into the PLU `original`. MAINGRCODE becomes 1, QUANTSYM
    // "0", PACKEDTIME 0 and MRKR_STATUS false. False on an error (reported).
    bool Write(qint64 original, const PluPageRecord& record) const;

private:
    std::optional<qint64> neighbour(const char* sql, qint64 number) const;
    const OperationContext& context_;
};

} // namespace zendra::catalogue
