// The language file reader on arbitrary bytes, followed by look-ups.
#include "localisation/language_convertor.h"

#include <cstddef>
#include <cstdint>

using zendra::localisation::TLanguageConvertor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TLanguageConvertor language;
    // The whole input is loaded as the language file; nothing is checked afterwards, so the run
    // only looks for crashes while loading and in the look-ups below.
    language.LoadLanguageData(QByteArrayView(data, qsizetype(size)));
    const QString fallback = QStringLiteral("default");
    // Numbers from 0 up to 1000 probe entries the file may or may not hold.
    for (int number : {0, 1, 2, 100, 1000})
        (void)language.GetText(QStringLiteral("Main"), number, fallback);
    (void)language.GetWideText(QStringLiteral("Errors"), 1, fallback);
    (void)TLanguageConvertor::ToUnicodeGeorgian(QByteArrayView(data, qsizetype(size)));
    return 0;
}
