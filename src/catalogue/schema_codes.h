// Stored codes of the catalogue and their shown names: device types, object kinds,
// upload-log object codes, the PLU code lists, the picture-scroll lists, and the
// derived fields (`PLUName`, `ShowType`, `ShownGrants`). Shown names go through the
// language file (section "dm") where they have a number there.
//
// Threads: pure functions; the language convertor is read-only after start-up.
#pragma once

#include "catalogue/dialect.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue {

// One entry of a code list: the stored code, its default name and its text number
// in section "dm" (0: the name is shown as written).
struct CodeName {
    int code;
    const char* defaultName; // UTF-8
    int textNumber;
};

// Device types (`SETUP`.`Type`), 0..14.
const std::vector<CodeName>& deviceTypes();
// `ShowType`: the type's shown name, empty outside 0..14.
QString showType(int type, const localisation::TLanguageConvertor& texts);
// Types served by the scale link (every type but packers, labellers and HI-700).
bool isScaleLinkType(int type);
// "Scales" in lists: every type but 3 and 4.
bool isScaleListType(int type);

// Binding kinds of `WAAGLOAD`.`ObjTAG`.
enum ObjectTag : int {
    TagPlu = 0,
    TagLabelFormat = 1,
    TagScrollMessage = 2,
    TagLogotype = 4,
    TagGroup = 10,
    TagPicture = 20,
    TagPictureScroll = 21,
};

// `Log`.`UPLDObject` names; any other code shows a single blank.
const std::vector<CodeName>& uploadObjectNames();
QString uploadObjectName(int code, const localisation::TLanguageConvertor& texts);

// `ShownGrants` of a `USERS` row.
QString shownGrants(int userGrants, const localisation::TLanguageConvertor& texts);

// `PLUName`: COMMODITY1..4 joined with nothing between them, computed on reading.
QString pluName(const QString& line1, const QString& line2, const QString& line3,
                const QString& line4);
// The same as an SQL expression over the table alias (or none).
QString pluNameExpression(const Dialect& dialect, const QString& alias = QString());

// PLU code lists (names as stored, shown without translation).
const QStringList& goodsTypeNames();       // GOODSTYPE 0..3
QString goodsKindShortName(int goodsType); // "Весовой" for 0, "Штучный" otherwise
const QStringList& priceBaseNames();       // PriceBase 0..1
QString labelFormatName(int l1Format); // L1Format: "T1".."T12","S","A","B","C","F1".."F99"; "" else
const QStringList& scaleBarcodeFormats();    // BAR_TYPE 0..21
const QStringList& labellerBarcodeFormats(); // MRKR_BAR_TYPE 0..10
const QStringList& multiBarcodeTypes();      // MULTI*TYPE 0..4
QString packLabelFormatName(int code);       // PACKLABELFORMAT: "T1".."T12", "T20".."T29"; "" else

// A `ScaleKbrd` key value: a function key when above 10000000 (shown "f" and the
// function number), else a PLU number (shown as the number).
bool isFunctionKey(int keyValue);
int functionOfKey(int keyValue); // the function number of a function key
QString keyText(int keyValue);

// Picture-scroll look-up lists (NUM, CAPTION), in their order.
struct CodeCaption {
    int num;
    QString caption;
};
std::vector<CodeCaption> scrollTypeList(const localisation::TLanguageConvertor& texts);
std::vector<CodeCaption> scrollSpeedList(const localisation::TLanguageConvertor& texts);
std::vector<CodeCaption> scrollColorList(const localisation::TLanguageConvertor& texts);

} // namespace zendra::catalogue
