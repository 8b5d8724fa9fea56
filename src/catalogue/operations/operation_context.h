// What every catalogue operation works with: the calling thread's database
// connection, the settings, the sink for error reports and the language texts.
// An operation object built on a context belongs to the connection's thread.
#pragma once

#include "catalogue/database.h"
#include "platform/error_report.h"

#include <QString>

namespace zendra::localisation {
class TLanguageConvertor;
}

namespace zendra::catalogue {

class Settings;

struct OperationContext {
    const Connection& connection;
    const Settings& settings;
    platform::ErrorSink& errors;
    const localisation::TLanguageConvertor& language;

    QSqlDatabase db() const { return connection.db(); }

    // The text (section "dm", number) or its English default.
    QString dmText(int number, const char* defaultText) const;

    // Reports a failed step: summary = the step's context text, details = the
    // error's class name, its message and "Call the administrator".
    void reportError(int contextNumber, const char* contextText, const QString& errorClass,
                     const QString& message) const;
    void reportDatabaseError(int contextNumber, const char* contextText,
                             const QString& message) const;
};

} // namespace zendra::catalogue
