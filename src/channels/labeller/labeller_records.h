// The command records of the labeller: the PLU records ("WAAA" ... "WAYA"), the
// ingredient record "WARA", the totals reset and the clear records. Pure builders
// from prepared values to record texts in code page 866.
//
// A record is a four-letter command, for PLU commands the PLU number in six
// digits and a tab, then fields of one or two letters, a value and a tab. Numbers
// have a fixed width padded with zeros; 0 is always the single digit 0 and a
// number wider than its field is written whole. An empty text is one space.
#pragma once

#include "channels/labeller/labeller_frame.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace zendra::channels {

// One printed name line: the labeller's font code and the text.
struct LabellerNameLine {
    int font = 0;
    QString text;
};

// The values of one PLU as its records need them.
struct LabellerPluValues {
    std::uint32_t plu = 0; // after the group-to-device rule
    int group = 0;         // WGRP
    QString barcodeData;   // EANDATA padded with zeros to 13 characters
    int markBarType = 0;   // MRKR_BAR_TYPE
    int goodsType = 0;     // GOODSTYPE
    QByteArray priceText;  // at least five digits
    int tareGrams = 0;     // 0: no tare
    int sellByDays = 0;
    int sellByHours = 0;
    int usedByDays = 0;
    std::int64_t ingredientReference = 0;
    std::int64_t minWeightGrams = 0;
    std::int64_t maxWeightGrams = 0;
    int multi1Type = 0, multi2Type = 0, itogMulti1Type = 0, itogMulti2Type = 0;
    QString multi1Data, multi2Data, itogMulti1Data, itogMulti2Data;
    std::vector<LabellerNameLine> nameLines; // line 1 first; at least one
};

// The labeller settings the records carry.
struct LabellerRecordSettings {
    bool uploadTare = false; // the status bit "Upload tare weight"
    int labelFormat = 21;
    int distance = 0;
    int convSpeed = 1;
    int axSpeed = 4;
    int restart = 0;
    int restartDelay = 0;
};

// The labeller's barcode format from MRKR_BAR_TYPE (0..10) and GOODSTYPE (0..3).
int labellerBarcodeFormat(int markBarType, int goodsType);

// The E, F and J field values (without their letters).
struct LabellerBarcodeFields {
    QByteArray e, f, j;
};
LabellerBarcodeFields labellerBarcodeFields(int markBarType, int goodsType,
                                            const QString& barcodeData);

// Appends the records of one PLU in their order; "WAXA" and "WAYA" mark the PLU.
void appendLabellerPluRecords(std::vector<LabellerRecord>& out, const LabellerPluValues& plu,
                              const LabellerRecordSettings& settings);

struct LabellerIngredientSettings {
    bool textCentered = false;
    int stringLength = 46;
    std::array<int, 15> fonts{}; // font code of lines 1..15
};

// Appends the "WARA" records of one ingredient text (up to 15 lines): three lines
// a record. Records over 250 characters are left out, and then so is the
// ingredient's last, incomplete record.
void appendLabellerIngredientRecords(std::vector<LabellerRecord>& out, std::int64_t number,
                                     const std::array<QString, 15>& lines,
                                     const LabellerIngredientSettings& settings);

// "DBA0": resets the labeller's sales totals.
LabellerRecord labellerTotalsResetRecord();
// The records that clear the labeller's PLU, ingredient and related files.
std::vector<LabellerRecord> labellerClearRecords();

// The PLU number a record carries in characters 5 to 10, or -1 when those are
// not six digits.
std::int64_t labellerRecordPlu(const QByteArray& text);

} // namespace zendra::channels
