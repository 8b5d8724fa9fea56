// Text conversion for scale records.
#include "scalelink/scale_text_encoder.h"

#include "platform/codepages.h"
#include "scalelink/letter_maps.h"

namespace zendra::scalelink {
namespace {

constexpr int kSm700Type = 6;

} // namespace

QByteArray ScaleTextEncoder::unconvertedText(QStringView text) const {
    // Georgian catalogues kept their texts as Georgian-PS bytes.
    if (mode_ == localisation::LanguageMode::Georgian)
        return platform::toGeorgianPs(text);
    return platform::toWindows1251(text);
}

QByteArray ScaleTextEncoder::cp866Text(QStringView text) const {
    if (mode_ == localisation::LanguageMode::Georgian)
        return platform::toGeorgianPs(text);
    return platform::toCp866(text);
}

QByteArray ScaleTextEncoder::deviceText(QStringView text) const {
    if (deviceType_ == kSm700Type)
        return sm700Text(text);
    return cp866Text(text);
}

QByteArray ScaleTextEncoder::operatorText(QStringView text) const {
    if (deviceType_ == kSm700Type)
        return unconvertedText(text);
    return cp866Text(text);
}

} // namespace zendra::scalelink
