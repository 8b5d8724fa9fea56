// Error reports of the data module's database steps: the summary is the step's
// context text, the details the error's class, its message and the advice line.
//
// Threads: pure functions; the language convertor is read-only after start-up.
#pragma once

#include "platform/error_report.h"

#include <QString>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue {

// "EDatabaseError", message, "Call the administrator" (dm 229), one per line.
platform::ErrorReport failureReport(const QString& summary, const QString& message,
                                    const localisation::TLanguageConvertor& texts,
                                    const QString& className = QString());

// The five lines that head a failed table check (dm 59..63), each ended by a
// line break.
QString networkDatabaseErrorLines(const localisation::TLanguageConvertor& texts);

// A text of section "dm"; a default that ends in a blank keeps it in every language.
QString dmText(const localisation::TLanguageConvertor& texts, int number, const char* english);

} // namespace zendra::catalogue
