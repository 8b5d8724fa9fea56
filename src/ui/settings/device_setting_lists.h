// The lists of the packer, labeller and HI-700 settings windows and how their
// entries map to the stored codes. Several lists skip codes or start above 0,
// so each mapping is one small function pair (entry -> code, code -> entry).
#pragma once
#include <QStringList>

namespace zendra::ui {

// Packer ingredient fonts "S1 (5 x 7)" ... "M6 (22 x 40)", stored 11..22; any
// other stored value shows the first entry.
const QStringList& packerFontNames();
int packerFontEntry(int stored);
int packerFontCode(int entry);

// Packer label formats T1..T12 (1..12) and T20..T29 (50..59); another stored
// value shows T2.
const QStringList& packerLabelFormatNames();
int packerLabelFormatEntry(int stored);
int packerLabelFormatCode(int entry);

// Label widths 37, 40, 43, 58, 75 mm; another stored value shows 37, and no
// choice stores 58.
const QList<int>& labelWidths();
int labelWidthEntry(int stored);
int labelWidthCode(int entry);

// Packer barcode layouts: 36 entries, entry 0 being "no barcode" (its caption
// comes from the window's texts). -1 when the stored code has no entry; such a
// code, like any entry out of range, is saved as 26. Layouts without a picture
// of their own are named by `numbered` ("Format %1") with their code.
inline constexpr int kPackerBarcodeEntries = 36;
QString packerBarcodeName(int entry, const QString& numbered);
int packerBarcodeEntry(int stored);
int packerBarcodeCode(int entry);

// Labeller label formats T1..T29, stored 1..29.
const QStringList& labellerLabelFormatNames();
// Labeller print speeds 40, 50 ... 350, stored as the entry's index.
const QStringList& labellerPrintSpeedNames();
// Labeller row fonts, stored as the entry's index 0..7.
const QStringList& labellerFontNames();
// An entry that exists for `stored`, else the first.
int entryOrFirst(int stored, qsizetype count);

// HI-700 barcode layouts: 17 entries stored as entry + 3; a stored value below
// 3 (or above the list) shows the first entry.
inline constexpr int kHi700BarcodeEntries = 17;
QString hi700BarcodeName(int entry);
int hi700BarcodeEntry(int stored);
int hi700BarcodeCode(int entry);

} // namespace zendra::ui
