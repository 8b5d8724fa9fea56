// What one exchange file holds once parsed: the records of each line kind, the
// lines that were skipped and why, and the line that made the whole read fail.
// Parsers produce these as plain values; the store steps consume them.
#pragma once

#include "platform/fixed4.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zendra::catalogue::import {

inline constexpr int kIngredientLines = 15;
inline constexpr int kMessageLines = 8;

// One product line. Fields that a format does not carry stay zero or empty.
struct ProductRecord {
    int line = 0;    // 1-based line number in its file
    QString barcode; // at most 12 characters
    QString article; // at most 15 characters, group prefix applied
    int department = 0;
    int group = 0;
    int goodsType = 0;
    int priceBase = 0;
    platform::Fixed4 price;
    int dateValue = 0; // days
    int tareNumber = 0;
    QString name;            // at most 80 characters
    QStringList ingredients; // empty, or kIngredientLines lines
    bool hasIngredients = false;
    QString ingredient(int index) const { return ingredients.value(index); }
    int sellTime = 0;
    int barcodeFormat = 0;
    int labelFormat = 0;
    platform::Fixed4 percentTare;
    bool deleted = false;
};

struct GroupRecord {
    int line = 0;
    int code = 0;
    int department = 0;
    QString name;
};

struct DepartmentRecord {
    int line = 0;
    int code = 0;
    QString name;
};

struct TareRecord {
    int line = 0;
    QString number; // leading zeros stripped
    QString weight; // as read; checked when stored
    QString name;
};

struct MessageRecord {
    int line = 0;
    qint64 pluNumber = 0;
    std::array<QString, kMessageLines> lines;
};

struct DeletionRecord {
    int line = 0;
    qint64 pluNumber = 0;
};

struct BlockRecord {
    int line = 0;
    qint64 pluNumber = 0;
    bool block = false;
};

// A line that carries no usable record, or the line that failed the read.
struct LineIssue {
    int line = 0;
    QString reason;
    std::uint16_t notifyCode = 0; // import code to post, 0 for none
};

// The seven work lists of one file, plus the group numbers collected from the
// fixed-width ATICA formats (their groups and departments are created when missing).
struct ImportLines {
    std::vector<ProductRecord> products;
    std::vector<GroupRecord> groups;
    std::vector<DepartmentRecord> departments;
    std::vector<TareRecord> tares;
    std::vector<DeletionRecord> deletions;
    std::vector<BlockRecord> blocks;
    std::vector<MessageRecord> messages;
    std::vector<int> collectedGroups; // ATICA: codes in order of first appearance
};

struct FileParse {
    ImportLines lines;
    std::vector<LineIssue> skipped;   // lines left out; the rest of the file stands
    std::optional<LineIssue> failure; // the read of this file failed here
    bool endOfData = false;           // a Ctrl-Z line ended the data
};

} // namespace zendra::catalogue::import
