// Upload log texts from the engine's tables; see upload_log_texts.h.
#include "printing/upload_log_texts.h"

#include "core/status_texts.h"
#include "localisation/language_convertor.h"

namespace zendra::printing {

catalogue::reports::UploadLogTexts
uploadLogTexts(const localisation::TLanguageConvertor& language) {
    catalogue::reports::UploadLogTexts texts;
    texts.objectName = [&language](int kind) { return core::objectKindText(language, kind); };
    texts.resultText = [&language](int status) {
        const auto address = core::statusLogText(std::uint16_t(status));
        if (!address)
            return QString(); // codes without a log text (job start and end) print blank
        // text-ids: kLogTexts
        return language.GetText(QString::fromLatin1(core::kDmSection), address->number,
                                QString::fromUtf8(address->defaultText));
    };
    return texts;
}

} // namespace zendra::printing
