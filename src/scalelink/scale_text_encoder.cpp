// Text conversion for scale records.
#include "scalelink/scale_text_encoder.h"

#include "platform/codepages.h"
#include "scalelink/letter_maps.h"

namespace zendra::scalelink {
namespace {

// Device type whose deviceText goes through sm700Text instead of a code page.
constexpr int kSm700Type = 6;

QByteArray georgian(QStringView text) {
    return platform::toGeorgianPs(text);
}
QByteArray cp866(QStringView text) {
    return platform::toCp866(text);
}
QByteArray sm700(QStringView text) {
    return sm700Text(text);
}

} // namespace

ScaleTextEncoder::ScaleTextEncoder(int deviceType, localisation::LanguageMode mode)
    : deviceType_(deviceType), mode_(mode) {
    // A string holding every code point below kTableSize in order, so each table costs one
    // converter call.
    QString all(kTableSize, Qt::Uninitialized);
    for (int i = 0; i < kTableSize; ++i)
        all[i] = QChar(i == 0 ? 0 : i);
    auto fill = [&all](ByteTable& table, QByteArray (*convert)(QStringView)) {
        const QByteArray bytes = convert(all);
        // Bytes are copied one per code point and bounded by the converter's output size; entries
        // past it keep the zero from the member initialiser.
        for (int i = 0; i < kTableSize && i < bytes.size(); ++i)
            table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes[i]);
    };
    const bool georgianMode = mode_ == localisation::LanguageMode::Georgian;
    // In Georgian mode the cp866 table also holds Georgian-PS bytes.
    fill(cp866Table_, georgianMode ? georgian : cp866);
    fill(deviceTable_, deviceType_ == kSm700Type ? sm700 : (georgianMode ? georgian : cp866));
}

QByteArray ScaleTextEncoder::throughTable(QStringView text, const ByteTable& table,
                                          QByteArray (*convert)(QStringView)) const {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Any code point at or above 0x500 sends the whole text to the converter, so a mixed text
        // is converted in one call rather than piecewise.
        if (c >= kTableSize)
            return convert(text);
        out[i] = static_cast<char>(table[c]);
    }
    return bytes;
}

QByteArray ScaleTextEncoder::unconvertedText(QStringView text) const {
    // Georgian catalogues kept their texts as Georgian-PS bytes.
    if (mode_ == localisation::LanguageMode::Georgian)
        return platform::toGeorgianPs(text);
    return platform::toWindows1251(text);
}

QByteArray ScaleTextEncoder::cp866Text(QStringView text) const {
    const bool georgianMode = mode_ == localisation::LanguageMode::Georgian;
    return throughTable(text, cp866Table_, georgianMode ? georgian : cp866);
}

QByteArray ScaleTextEncoder::deviceText(QStringView text) const {
    const bool georgianMode = mode_ == localisation::LanguageMode::Georgian;
    return throughTable(text, deviceTable_,
                        deviceType_ == kSm700Type ? sm700 : (georgianMode ? georgian : cp866));
}

QByteArray ScaleTextEncoder::operatorText(QStringView text) const {
    // Device type 6 receives the catalogue's unconverted 8-bit form; other types get the cp866Text
    // bytes, which are Georgian-PS in Georgian mode.
    if (deviceType_ == kSm700Type)
        return unconvertedText(text);
    return cp866Text(text);
}

} // namespace zendra::scalelink
