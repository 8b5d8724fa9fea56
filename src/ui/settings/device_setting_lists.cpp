// Lists of the device settings windows; see device_setting_lists.h.
#include "ui/settings/device_setting_lists.h"

namespace zendra::ui {

// Built once on first call, and the order is the code order: index i stands for code 11 + i, so
// "M1 (10 x 14)" at index 6 is code 17.
const QStringList& packerFontNames() {
    static const QStringList list{QStringLiteral("S1 (5 x 7)"),   QStringLiteral("S2 (6 x 12)"),
                                  QStringLiteral("S3 (7 x 12)"),  QStringLiteral("S4 (7 x 16)"),
                                  QStringLiteral("S5 (9 x 22)"),  QStringLiteral("S6 (11 x 20)"),
                                  QStringLiteral("M1 (10 x 14)"), QStringLiteral("M2 (12 x 20)"),
                                  QStringLiteral("M3 (14 x 24)"), QStringLiteral("M4 (14 x 32)"),
                                  QStringLiteral("M5 (18 x 44)"), QStringLiteral("M6 (22 x 40)")};
    return list;
}

int packerFontEntry(int stored) {
    // Stored 17 gives entry 6, while 10 or 23 falls outside 11..22 and gives 0.
    return stored >= 11 && stored <= 22 ? stored - 11 : 0;
}

int packerFontCode(int entry) {
    // Entry 5 gives 16. Entry 12 is past the 12 names, so entryOrFirst turns it into 0 and it
    // stores 11.
    return 11 + entryOrFirst(entry, packerFontNames().size());
}

const QStringList& packerLabelFormatNames() {
    // Twelve names T1..T12 come first, then ten names T20..T29, so index 12 is T20 and the list
    // has 22 entries.
    static const QStringList list = [] {
        QStringList names;
        for (int n = 1; n <= 12; ++n)
            names << QStringLiteral("T%1").arg(n);
        for (int n = 20; n <= 29; ++n)
            names << QStringLiteral("T%1").arg(n);
        return names;
    }();
    return list;
}

int packerLabelFormatEntry(int stored) {
    if (stored >= 1 && stored <= 12)
        return stored - 1;
    if (stored >= 50 && stored <= 59)
        return stored - 50 + 12;
    return 1; // T2
}

int packerLabelFormatCode(int entry) {
    if (entry >= 0 && entry < 12)
        return entry + 1;
    if (entry >= 12 && entry < 22)
        return entry - 12 + 50;
    // The fallback code 2 maps back to entry 1 in packerLabelFormatEntry, so an out-of-range entry
    // shows T2 after a save and reload.
    return 2;
}

const QList<int>& labelWidths() {
    static const QList<int> list{37, 40, 43, 58, 75};
    return list;
}

int labelWidthEntry(int stored) {
    // indexOf returns -1 for a width not in the list. Stored 58 gives entry 3, and stored 50 gives
    // 0.
    const qsizetype at = labelWidths().indexOf(stored);
    return at < 0 ? 0 : int(at);
}

int labelWidthCode(int entry) {
    // Entry 4 gives 75, while entry 5 or -1 gives 58.
    return entry >= 0 && entry < labelWidths().size() ? labelWidths().at(entry) : 58;
}

QString packerBarcodeName(int entry, const QString& numbered) {
    // The two ends of the list are the layouts the packers print most; the
    // layouts in between are named by their code.
    if (entry == 1)
        return QStringLiteral("FF CCCCC PC/D PPPP C/D");
    if (entry == kPackerBarcodeEntries - 1)
        return QStringLiteral("FF CCC WWWWWW C/D");
    // The caption is the code, not the entry, so entry 20 with "Format %1" gives "Format 21".
    return QString(numbered).arg(packerBarcodeCode(entry));
}

// Entries 0..19 keep their number, 20..26 become 21..27, 27 becomes 29, 28..32 become 32..36 and
// 33..35 become 51..53. The codes 20, 28, 30, 31 and 37..50 are never produced, so entry 27 is
// code 29.
int packerBarcodeCode(int entry) {
    if (entry >= 0 && entry <= 19)
        return entry;
    if (entry >= 20 && entry <= 26)
        return entry + 1;
    if (entry == 27)
        return 29;
    if (entry >= 28 && entry <= 32)
        return entry + 4;
    if (entry >= 33 && entry <= 35)
        return entry + 18;
    // The fallback 26 is the code of entry 25.
    return 26;
}

int packerBarcodeEntry(int stored) {
    // A linear search inverts packerBarcodeCode. Every entry has a distinct code, so the first
    // match is the only one. Stored 29 gives 27, and stored 20 gives -1.
    for (int entry = 0; entry < kPackerBarcodeEntries; ++entry) {
        if (packerBarcodeCode(entry) == stored)
            return entry;
    }
    return -1;
}

const QStringList& labellerLabelFormatNames() {
    static const QStringList list = [] {
        QStringList names;
        for (int n = 1; n <= 29; ++n)
            names << QStringLiteral("T%1").arg(n);
        return names;
    }();
    return list;
}

const QStringList& labellerPrintSpeedNames() {
    static const QStringList list = [] {
        QStringList names;
        // (350 - 40) / 10 + 1 = 32 names, so index 5 is "90".
        for (int speed = 40; speed <= 350; speed += 10)
            names << QString::number(speed);
        return names;
    }();
    return list;
}

const QStringList& labellerFontNames() {
    static const QStringList list{QStringLiteral("S1 (5 x 7)"),   QStringLiteral("S2 (6 x 10)"),
                                  QStringLiteral("S3 (7 x 12)"),  QStringLiteral("S6 (11 x 20)"),
                                  QStringLiteral("M1 (10 x 14)"), QStringLiteral("M2 (12 x 20)"),
                                  QStringLiteral("M3 (14 x 24)"), QStringLiteral("M6 (22 x 40)")};
    return list;
}

int entryOrFirst(int stored, qsizetype count) {
    // Both negative and past-the-end values fall back. With count 8, stored 8 gives 0.
    return stored >= 0 && stored < count ? stored : 0;
}

QString hi700BarcodeName(int entry) {
    if (entry == 0)
        return QStringLiteral("FF CCCCC CCCCC CD");
    if (entry == kHi700BarcodeEntries - 1)
        return QStringLiteral("M&S(W) - FF CCCCC 8CD WWWW CD");
    // The codes in between are named by their code, so entry 1 gives "Format 4".
    return QStringLiteral("Format %1").arg(hi700BarcodeCode(entry));
}

int hi700BarcodeEntry(int stored) {
    // Stored 3..19 map to entries 0..16. Stored 19 gives 16, and stored 20 or 2 gives 0.
    return stored >= 3 && stored < 3 + kHi700BarcodeEntries ? stored - 3 : 0;
}

int hi700BarcodeCode(int entry) {
    // Entry 17 is out of range, so it becomes entry 0 and stores 3.
    return entryOrFirst(entry, kHi700BarcodeEntries) + 3;
}

} // namespace zendra::ui
