// Code lists and derived fields of the catalogue; see schema_codes.h.
#include "catalogue/schema_codes.h"

#include "catalogue/schema.h"
#include "localisation/language_convertor.h"

namespace zendra::catalogue {
namespace {

const QString kDm = QStringLiteral("dm");

// A linear scan that returns the first entry with the code. A textNumber of 0 shows defaultName as
// written; any other number gives the "dm" text, with defaultName as the fallback. A code absent
// from the list gets `missing`, which each caller chooses: empty for showType, a single blank for
// uploadObjectName.
QString lookup(const std::vector<CodeName>& list, int code,
               const localisation::TLanguageConvertor& texts, const QString& missing) {
    for (const CodeName& entry : list) {
        if (entry.code == code) {
            const QString name = QString::fromUtf8(entry.defaultName);
            // text-ids: deviceTypes (and the other CodeName lists)
            return entry.textNumber ? texts.GetText(kDm, entry.textNumber, name) : name;
        }
    }
    return missing;
}

// Builds a new vector in list order on each call, so the captions follow the convertor's texts at
// that moment. Unlike lookup, it passes textNumber to GetText even when it is 0.
std::vector<CodeCaption> captions(const std::vector<CodeName>& list,
                                  const localisation::TLanguageConvertor& texts) {
    std::vector<CodeCaption> result;
    for (const CodeName& entry : list)
        // text-ids: scrollTypes (and the other CodeName lists)
        result.push_back({entry.code, texts.GetText(kDm, entry.textNumber,
                                                    QString::fromUtf8(entry.defaultName))});
    return result;
}

// The literals are UTF-8 in the source, so fromUtf8 keeps the Cyrillic names intact where a
// Latin-1 reading would garble them.
QStringList utf8List(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

} // namespace

// A function-local static, built once on first call and shared by reference. lookup scans for the
// code rather than indexing, so entry order does not decide which name a code gets.
const std::vector<CodeName>& deviceTypes() {
    // text-table deviceTypes: dm text-first
    static const std::vector<CodeName> list{
        {0, "Pole", 231},     {1, "Bench", 232},       {2, "SelfService", 233},
        {3, "Packer", 234},   {4, "Markirator", 235},  {5, "DI/DP/DPS-90", 236},
        {6, "SM-700", 237},   {7, "4600", 238},        {8, "SM500 - СС", 239},
        {9, "SM500/96", 240}, {10, "SM-100", 241},     {11, "SM-100/Kb", 242},
        {12, "HI-700", 243},  {13, "SM5100BS72", 322}, {14, "SM500(1793)", 323}};
    return list;
}

QString showType(int type, const localisation::TLanguageConvertor& texts) {
    return lookup(deviceTypes(), type, texts, QString());
}

// False only for codes 3, 4, 7 and 12 (Packer, Markirator, 4600 and HI-700 in deviceTypes). Any
// other value, including one outside the list, counts as served.
bool isScaleLinkType(int type) {
    return type != 3 && type != 4 && type != 7 && type != 12;
}

// Differs from isScaleLinkType by keeping codes 7 and 12, so those appear in scale lists although
// the link does not serve them.
bool isScaleListType(int type) {
    return type != 3 && type != 4;
}

const std::vector<CodeName>& uploadObjectNames() {
    // text-table uploadObjectNames: dm text-first
    static const std::vector<CodeName> list{{0, "plu list", 252},
                                            {1, "label format", 246},
                                            {2, "scrollmessage", 247},
                                            {3, "scrollmessage", 258},
                                            {4, "logotype", 248},
                                            {5, "keyboard layout", 249},
                                            {6, "label format constants", 257},
                                            {7, "shop name", 250},
                                            {8, "weighted PLU report", 251},
                                            {9, "ingredients", 256},
                                            {10, "main group", 253},
                                            {11, "department", 255},
                                            {12, "spec. message", 254},
                                            {13, "purging PLU file", 259},
                                            {14, "uncompleted upload", 244},
                                            {15, "successful upload", 245},
                                            {16, "purgeing all files", 260},
                                            {17, "scale passwords", 261},
                                            {18, "operators", 262}};
    return list;
}

QString uploadObjectName(int code, const localisation::TLanguageConvertor& texts) {
    return lookup(uploadObjectNames(), code, texts, QStringLiteral(" "));
}

QString shownGrants(int userGrants, const localisation::TLanguageConvertor& texts) {
    // Only 0 is a plain user; every other value, negative ones included, shows as administrator.
    return userGrants == 0 ? texts.GetText(kDm, 283, QStringLiteral("User"))
                           : texts.GetText(kDm, 284, QStringLiteral("Administrator"));
}

QString pluName(const QString& line1, const QString& line2, const QString& line3,
                const QString& line4) {
    // Plain concatenation with no separator, the same as pluNameExpression: "Apple" and " red"
    // give "Apple red", and empty lines add nothing.
    return line1 + line2 + line3 + line4;
}

QString pluNameExpression(const Dialect& dialect, const QString& alias) {
    // With alias "p" the lines become p.COMMODITY1..p.COMMODITY4; with an empty alias they are the
    // bare column names. How they are joined in SQL is left to the dialect's concat.
    const QString prefix = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QStringList lines;
    for (int i = 1; i <= 4; ++i)
        lines << prefix + QStringLiteral("COMMODITY%1").arg(i);
    return dialect.concat(lines);
}

const QStringList& goodsTypeNames() {
    static const QStringList list =
        utf8List({"весовой", "штучный", "ценовой весовой", "ценовой штучный"});
    return list;
}

QString goodsKindShortName(int goodsType) {
    // Only 0 gives "Весовой"; every other code, 2 and 3 included, gives "Штучный".
    return goodsType == 0 ? QStringLiteral("Весовой") : QStringLiteral("Штучный");
}

const QStringList& priceBaseNames() {
    static const QStringList list = utf8List({"килограмм", "100 грамм"});
    return list;
}

// Ranges are tried in turn: 1..12 give T1..T12, 13..16 the letters S, A, B and C, 17..115 F-names.
// 0, negative values and anything above 115 give an empty string.
QString labelFormatName(int code) {
    if (code >= 1 && code <= 12)
        return QStringLiteral("T%1").arg(code);
    switch (code) {
    case 13:
        return QStringLiteral("S");
    case 14:
        return QStringLiteral("A");
    case 15:
        return QStringLiteral("B");
    case 16:
        return QStringLiteral("C");
    default:
        break;
    }
    // code - 16 maps 17 to F1 and 115 to F99.
    if (code >= 17 && code <= 115)
        return QStringLiteral("F%1").arg(code - 16);
    return QString();
}

// The position in the list is the stored code, so entries must not be reordered or removed; the
// strings, trailing spaces included, are shown as stored.
const QStringList& scaleBarcodeFormats() {
    static const QStringList list =
        utf8List({"По умолчанию (из SPEC)", "F1F2 CCCCC XCD XXXX CD ",   "0 F2 CCCCCC XCD XXXX CD",
                  "F1F2 CCCCC 0 XXXX CD ",  "F1F2 CCCCCC XXXX CD ",      "F1F2 CCCCC XXXXX CD ",
                  "0 F2 CCCCCC XXXXX CD",   "0 F2 CCCCC XXXXXX CD",      "F1F2 CCCCCCCCCC CD ",
                  "F1F2 CCCC XXXXXX CD ",   "F1F2 CCCCC CD 000000",      "0 F2 CC XXXX CD 00000",
                  "Нет штрих - кода",       "F1 0 CCCCC XCD XXXX CD",    "F1 0 CCCCCC XXXX CD",
                  "F1F2 CCCC XCD XXXXX CD", "0 F2 CCCCC XCD XXXXX CD",   "F1F2 CCC XXXXXXX CD",
                  "F1F2 CC XXXXXXXX CD",    "Номер PLU, вес, стоимость", "Нет штрих - кода",
                  "F1F2 CCCCC PCD XXXX CD"});
    return list;
}

// The same position rule holds for MRKR_BAR_TYPE, whose codes differ from BAR_TYPE's: "F1F2 CCCCC
// XXXXX CD " is 2 here but 5 in scaleBarcodeFormats.
const QStringList& labellerBarcodeFormats() {
    static const QStringList list =
        utf8List({"Формируется автоматически", "F1F2 CCCCC XCD XXXX CD ", "F1F2 CCCCC XXXXX CD ",
                  "F1F2 CCCCC 0 XXXX CD ", "F1F2 CCCCCC XXXX CD ", "F1F2 CCCCCCCCCC CD ",
                  "F1F2 CCCC XCD XXXXX CD", "F1F2 CCCC XXXXXX CD ", "F1F2 CCCCC CD 000000",
                  "0 F2 CC XXXX CD 00000", "F1F2 CCCCC PCD XXXX CD"});
    return list;
}

const QStringList& multiBarcodeTypes() {
    static const QStringList list = utf8List({"Code39", "ITF", "EAN128A", "EAN128B", "EAN128C"});
    return list;
}

// 1..12 give T1..T12 and 50..59 give T20..T29 through code - 30 (50 → T20, 59 → T29); 13..49 and
// every other value give an empty string.
QString packLabelFormatName(int code) {
    if (code >= 1 && code <= 12)
        return QStringLiteral("T%1").arg(code);
    if (code >= 50 && code <= 59)
        return QStringLiteral("T%1").arg(code - 30);
    return QString();
}

bool isFunctionKey(int keyValue) {
    // The test is strictly above, so kFunctionKeyBase itself counts as a PLU number, not as
    // function 0.
    return keyValue > kFunctionKeyBase;
}

int functionOfKey(int keyValue) {
    return keyValue - kFunctionKeyBase;
}

// Example: kFunctionKeyBase + 3 shows "f3", while 1234 shows "1234". functionOfKey subtracts
// without any check, which is why isFunctionKey is tested first here.
QString keyText(int keyValue) {
    return isFunctionKey(keyValue) ? QStringLiteral("f%1").arg(functionOfKey(keyValue))
                                   : QString::number(keyValue);
}

// The CodeName table is static, but the captions are rebuilt through captions() on each call; NUM
// is the code, 0..3 in list order.
std::vector<CodeCaption> scrollTypeList(const localisation::TLanguageConvertor& texts) {
    // text-table scrollTypes: dm text-first
    static const std::vector<CodeName> list{{0, "Scroll to left", 289},
                                            {1, "Blink", 290},
                                            {2, "Static", 291},
                                            {3, "Scroll to right", 292}};
    return captions(list, texts);
}

std::vector<CodeCaption> scrollSpeedList(const localisation::TLanguageConvertor& texts) {
    // text-table scrollSpeeds: dm text-first
    static const std::vector<CodeName> list{
        {0, "Slow", 293}, {1, "Standard", 294}, {2, "Fast", 295}};
    return captions(list, texts);
}

// Codes 8..15 repeat 0..7 with "(invert)": code 8 + n is the inverted form of code n, e.g. 9 pairs
// with 1.
std::vector<CodeCaption> scrollColorList(const localisation::TLanguageConvertor& texts) {
    // text-table scrollColours: dm text-first
    static const std::vector<CodeName> list{{0, "No color", 296},
                                            {1, "Red", 297},
                                            {2, "Green", 298},
                                            {3, "Yellow", 299},
                                            {4, "Blue", 300},
                                            {5, "Purple", 301},
                                            {6, "Light blue", 302},
                                            {7, "White", 303},
                                            {8, "No color (invert)", 304},
                                            {9, "Red (invert)", 305},
                                            {10, "Green (invert)", 306},
                                            {11, "Yellow (invert)", 307},
                                            {12, "Blue (invert)", 308},
                                            {13, "Purple (invert)", 309},
                                            {14, "Light blue (invert)", 310},
                                            {15, "White (invert)", 311}};
    return captions(list, texts);
}

} // namespace zendra::catalogue
