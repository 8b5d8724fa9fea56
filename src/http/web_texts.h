// The texts of the browser page in Russian, Georgian and English, looked up in
// the program's built-in language file (section webpage; English is the
// defaults), with the upload log's status texts and the device type names;
// and the page's language from
// an Accept-Language header.
//
// Threads: build on any thread; read-only afterwards.
#pragma once

#include "localisation/language_convertor.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>

namespace zendra::http {

class WebTexts {
public:
    WebTexts();
    // "ru", "ka" or "en"; anything else counts as "en".
    QJsonObject texts(const QString& language) const;
    // The first of ru, ka and en that the header prefers; "en" when none.
    static QString chooseLanguage(const QByteArray& acceptLanguage);

private:
    const localisation::TLanguageConvertor& convertor(const QString& language) const;

    localisation::TLanguageConvertor russian_;
    localisation::TLanguageConvertor georgian_;
    localisation::TLanguageConvertor english_; // empty: every lookup is its default
};

} // namespace zendra::http
