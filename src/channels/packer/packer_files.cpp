// Packer file builders and the report line parser (see packer_files.h).
#include "channels/packer/packer_files.h"

#include "catalogue/settings.h"
#include "channels/name_layout.h"
#include "channels/price_text.h"
#include "core/split_hours.h"
#include "platform/codepages.h"

#include <algorithm>
#include <charconv>

namespace zendra::channels {
namespace {

// A font code is the list index plus this offset, so the index range 0..11 gives codes 11..22.
constexpr int kFontCodeOffset = 11; // list index 0 is font S1, code 11

// Appends fields, each followed by a comma.
class FieldWriter {
public:
    // Holds a reference to the caller's line, which must outlive it. Every call ends its field
    // with a comma, so a record's last field is followed by a comma before CR LF.
    FieldWriter(QByteArray& line, localisation::LanguageMode mode) : line_(line), mode_(mode) {}

    // Digits straight into the line: a temporary text per number cost a third
    // of the time of a PLU file.
    void number(std::int64_t value) { padded(value, 0); }
    void bare(const QByteArray& value) {
        line_ += value;
        line_ += ',';
    }
    // The 24-byte buffer fits any int64. Zeros are added only on the left and longer values are
    // never cut: 7 at width 3 gives "007," and 1234 gives "1234,".
    void padded(std::int64_t value, int width) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const auto length = qsizetype(end - digits);
        if (length < width)
            line_.append(width - length, '0');
        line_.append(digits, length);
        line_ += ',';
    }
    void empty(int count = 1) { line_.append(count, ','); }
    // The cut to kMaxTextLength comes before quote doubling, so the written field can be longer
    // than the limit.
    void text(QString value) {
        value.truncate(kMaxTextLength);
        quoted(value);
    }
    // A text whose length was settled already (the name layout's lines).
    void quoted(QString value) {
        value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        line_ += '"';
        line_ += packerText(value, mode_);
        line_ += "\",";
    }
    void end() { line_ += "\r\n"; }

private:
    QByteArray& line_;
    localisation::LanguageMode mode_;
};

} // namespace

PackerFileNames packerFileNames(const QString& ip) {
    QString last = ip.trimmed();
    for (int dot = 0; dot < 3; ++dot) {
        const qsizetype at = last.indexOf(QLatin1Char('.'));
        if (at < 0)
            break;
        last = last.mid(at + 1);
    }
    const QString nnn = last.rightJustified(3, QLatin1Char('0'));
    return {QStringLiteral("PLU0D%1.csv").arg(nnn), QStringLiteral("ING0D%1.csv").arg(nnn),
            QStringLiteral("SPM0D%1.csv").arg(nnn), QStringLiteral("RES1U%1.csv").arg(nnn),
            QStringLiteral("RES1DALL.csv")};
}

// Only six-digit numbers change: 123456 gives 23456, and 100000 gives 0, which packerTakesPlu then
// refuses.
std::int64_t packerPluNumber(std::int64_t number, bool groupToDvc) {
    if (groupToDvc && number >= 100000 && number <= 999999)
        return number % 100000;
    return number;
}

PackerRecordSettings PackerRecordSettings::from(const catalogue::Settings& settings, int deviceType,
                                                int headWidth, localisation::LanguageMode mode) {
    PackerRecordSettings s;
    const catalogue::PackerSettings& packer = settings.Packer;
    s.deviceType = deviceType;
    s.headWidth = headWidth;
    s.barcodeFormat = packer.BarcodeFormat;
    s.barcodeFormat2 = packer.BarcodeFormat2;
    s.labelFormat = packer.LFormat;
    s.labelFormatFromPlu = packer.LabelFormatFromPLU;
    s.loadSpecMessages = packer.LoadSpecMessages;
    s.autoCommodity = settings.PLU.AutoCommodity;
    s.lineFonts = {settings.PLU.FontSize1, settings.PLU.FontSize2, settings.PLU.FontSize3,
                   settings.PLU.FontSize4};
    s.labelWidth = packer.LabelWidth;
    s.clipSecondLine = packer.m_iNameAlgorithm;
    s.groupToDvc = settings.Communication.GroupToDVC;
    s.dontUploadZeroPrice = settings.Communication.DontUploadZeroPrice;
    s.confirmNewPlu = settings.Communication.ConfirmNewPlu;
    s.ingredientsByRef = settings.fieldFlag(catalogue::FieldFlag::IngredientsByRef);
    s.ingredientsInPlu = settings.fieldFlag(catalogue::FieldFlag::IngredientsInPlu);
    s.ingredientFont = packer.INGRFontSize;
    s.textCentered = packer.TextCentered;
    s.ingredientLineLength = packer.IStringLength;
    s.mode = mode;
    return s;
}

// Both flags set or both cleared give None. Note that packerPluRecord's byReference test treats
// the both-cleared case as by reference.
IngredientSource ingredientSource(const PackerRecordSettings& settings) {
    if (settings.ingredientsByRef == settings.ingredientsInPlu)
        return IngredientSource::None;
    return settings.ingredientsByRef ? IngredientSource::IngredientTable
                                     : IngredientSource::PluLines;
}

QByteArray packerText(QStringView text, localisation::LanguageMode mode) {
    return mode == localisation::LanguageMode::Georgian ? platform::toGeorgianPs(text)
                                                        : platform::toCp866(text);
}

// A PLU without a TPLU2 row is never blocked, but it always fails when confirmNewPlu is set.
bool packerTakesPlu(const PackerPlu& plu, const PackerRecordSettings& settings) {
    if (packerPluNumber(plu.number, settings.groupToDvc) == 0)
        return false;
    if (plu.hasPlu2 && plu.blockLoad)
        return false;
    if (settings.confirmNewPlu && !(plu.hasPlu2 && plu.approved))
        return false;
    if (settings.dontUploadZeroPrice && plu.unitPrice == platform::Fixed4())
        return false;
    return true;
}

// The trailing numbers count fields, one per writer call, with empty(n) adding n. Any change must
// keep later numbers true.
QByteArray packerPluRecord(const PackerPlu& plu, const PackerRecordSettings& s) {
    const std::int64_t number = packerPluNumber(plu.number, s.groupToDvc);
    // Every type other than 7 is treated as type 3, not only type 3 itself.
    const bool type3 = s.deviceType != kPacker4600Type;
    const bool secondBarcode = plu.hasPlu2 && !plu.eanData2.isEmpty();

    QByteArray line;
    line.reserve(secondBarcode ? 512 : 384);
    FieldWriter f(line, s.mode);
    f.empty();                                                                            // 1
    f.number(0);                                                                          // 2
    f.empty();                                                                            // 3
    f.number(number);                                                                     // 4
    f.empty();                                                                            // 5
    // The barcode is cut to 13 characters and padded on the right with '0': "2012345" gives
    // "2012345000000".
    f.bare(packerText(plu.eanData.left(13).leftJustified(13, QLatin1Char('0')), s.mode)); // 6
    f.number(s.barcodeFormat);                                                            // 7

    // Both branches must write exactly 11 fields (8..18). Here it is font and name, four fields
    // for the second line or four empty ones, and five empty. The other branch writes four font
    // and text pairs and three empty fields.
    if (s.autoCommodity) { // 8..18
        // Laid out as printed, quotes doubled afterwards: a cut between the two
        // quotes of a pair would end the quoted field early and shift every
        // field after it.
        const QString name =
            joinedName({plu.commodity[0], plu.commodity[1], plu.commodity[2], plu.commodity[3]});
        const NameLines lines =
            layoutName(name, nameThresholds(s.labelWidth, s.headWidth), s.clipSecondLine);
        f.number(lines.font1);
        f.quoted(lines.line1);
        if (lines.line2.isEmpty()) {
            f.empty(4);
        } else {
            f.number(0);
            f.bare(" ");
            f.number(lines.font2);
            f.quoted(lines.line2);
        }
        f.empty(5);
    } else {
        for (int k = 0; k < 4; ++k) {
            QString text = plu.commodity[k];
            if (k == 0 && text.isEmpty())
                text = QString::fromUtf16(kEmptyNameText);
            if (text.isEmpty())
                text = QStringLiteral(" ");
            f.number(s.lineFonts[k] + kFontCodeOffset);
            f.text(text);
        }
        f.empty(3);
    }

    f.number(0);                                 // 19
    f.number(0);                                 // 20
    f.bare(priceText(plu.unitPrice).toLatin1()); // 21
    f.empty(5);                                  // 22..26
    f.number(1);                                 // 27
    f.empty();                                   // 28

    // Days from sellDate win, clamped to 0..65535. Type 3 splits sellTime into days and hours and
    // always writes days with code 1, putting hours in field 111. On a 4600 a sellTime of 36 gives
    // "2,036,".
    core::DaysAndHours shelf;
    if (plu.sellDate != 0)
        shelf = {static_cast<std::uint16_t>(std::clamp(plu.sellDate, 0, 65535)), 0};
    else if (!type3)
        shelf = {0, static_cast<std::uint16_t>(std::clamp(plu.sellTime, 0, 65535))};
    else
        shelf = core::SplitHours(plu.sellTime);
    if (type3 || shelf.hours == 0) {
        f.number(1);             // 29
        f.padded(shelf.days, 3); // 30
    } else {
        f.number(2);
        f.padded(shelf.hours, 3);
    }
    f.empty(2);  // 31, 32
    f.number(1); // 33
    f.empty(14); // 34..47

    // Without a TPLU2 row the PLU-based format falls back to 1. On a 4600, formats from 30 up drop
    // by 30, so 51 becomes 21.
    int labelFormat = s.labelFormat;
    if (s.labelFormatFromPlu)
        labelFormat = plu.hasPlu2 ? plu.packLabelFormat : 1;
    if (!type3 && labelFormat >= 30)
        labelFormat -= 30;
    f.number(labelFormat); // 48
    f.empty();             // 49
    // Only "in PLU without by reference" writes the PLU's own packer number. Every other
    // combination writes nIngred, which keys the ingredient file's records.
    const bool byReference = s.ingredientsByRef || !s.ingredientsInPlu;
    f.number(byReference ? plu.nIngred : number); // 50
    f.empty(36);                                  // 51..86
    // With special messages loaded, the key is the packer PLU number, the same number
    // packerMessageRecord writes.
    f.number(s.loadSpecMessages ? number : 1);    // 87
    f.empty(7);                                   // 88..94
    f.number(3);                                  // 95
    f.empty(14);                                  // 96..109
    f.number(1);                                  // 110
    // A 4600 leaves field 111 empty so the count stays 111.
    if (type3)
        f.padded(shelf.hours, 3); // 111
    else
        f.empty();
    // A second barcode adds 44 fields, making 155. It is cut to 14 characters but not padded.
    if (secondBarcode) {
        f.empty(2);                                        // 112, 113
        f.bare(packerText(plu.eanData2.left(14), s.mode)); // 114
        f.number(s.barcodeFormat2);                        // 115
        f.empty(40);                                       // 116..155
    }
    f.end();
    return line;
}

// 5 leading fields, 15 font and text pairs and 3 zero and empty pairs, then 2 zeros: 43 fields.
QByteArray packerIngredientRecord(std::int64_t number, const std::array<QString, 15>& lines,
                                  const PackerRecordSettings& s) {
    QByteArray line;
    line.reserve(256);
    FieldWriter f(line, s.mode);
    f.empty(2);
    f.number(1);
    f.number(number);
    f.number(0);
    for (const QString& text : lines) {
        // An empty line gets font 0 and an empty quoted text written directly.
        if (text.isEmpty()) {
            f.number(0);
            f.bare("\"\"");
            continue;
        }
        QString padded = text;
        // Padding adds at most 60 spaces: a 10-character text with line length 46 becomes 46
        // characters, and with line length 100 it becomes 70.
        if (!s.textCentered && padded.size() < s.ingredientLineLength)
            padded = padded.leftJustified(
                std::min<qsizetype>(s.ingredientLineLength, padded.size() + 60), QLatin1Char(' '));
        f.number(s.ingredientFont);
        f.text(padded);
    }
    for (int i = 0; i < 3; ++i) {
        f.number(0);
        f.empty();
    }
    f.number(0);
    f.number(0);
    f.end();
    return line;
}

// 5 leading fields, 8 font and text pairs and 10 empty pairs give 41 fields. Empty message lines
// still get the ingredient font and a quoted empty text.
QByteArray packerMessageRecord(std::int64_t number, const std::array<QString, 8>& lines,
                               const PackerRecordSettings& s) {
    QByteArray line;
    line.reserve(160);
    FieldWriter f(line, s.mode);
    f.empty(2);
    f.number(1);
    f.number(packerPluNumber(number, s.groupToDvc));
    f.number(0);
    for (const QString& text : lines) {
        f.number(s.ingredientFont);
        f.text(text);
    }
    for (int i = 0; i < 10; ++i) {
        f.number(0);
        f.bare("\"\"");
    }
    f.end();
    return line;
}

} // namespace zendra::channels
