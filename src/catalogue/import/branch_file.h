// The branch file: the text a serving installation writes for its branches and a
// branch applies in its import. One record per line, CR LF line ends, every field
// followed by ";", text fields in double quotes with inner quotes doubled,
// numbers and barcode data bare. Written in Windows-1251. Pure functions.
#pragma once

#include "catalogue/import/import_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace zendra::catalogue::import {

// The fields of one add record.
struct BranchPlu {
    qint64 number = 0;
    std::array<QString, 4> names;
    int sellDate = 0;
    int sellTime = 0;
    QString barcode;
    int barType = 0;
    std::array<QString, kMessageLines> messages;
    std::array<QString, kIngredientLines> ingredients;
};

inline constexpr int kBranchDeleteFields = 4; // as read back, the last one empty
inline constexpr int kBranchAddFields = 35;

// "fx;D;<number>;" + CR LF.
QString branchDeleteLine(qint64 number);
// "fx;A;<number>;" + 31 more fields, each followed by ";", + CR LF.
QString branchAddLine(const BranchPlu& plu);

// Splits one line (without its line break) at ";" with double-quote handling: a
// field that begins with a quote runs to its closing quote, "" inside it stands
// for one quote; a line ending in ";" yields a final empty field.
QStringList splitBranchLine(QStringView line);

// The file name inside a branch's export directory: "filx" + the packed DOS
// date-time of `when` (date in the upper 16 bits, time in the lower, two-second
// resolution) as a decimal number + ".fx".
QString branchFileName(const QDateTime& when);
quint32 packedDosDateTime(const QDateTime& when);

} // namespace zendra::catalogue::import
