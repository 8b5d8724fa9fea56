// Error reports of catalogue operations; see operation_context.h.
#include "catalogue/operations/operation_context.h"

#include "catalogue/dialect.h"
#include "localisation/language_convertor.h"

namespace zendra::catalogue {

// text-lookup global dmText: dm
QString OperationContext::dmText(int number, const char* defaultText) const {
    // Looks up the number in the language section "dm". The default is decoded as UTF-8 and
    // returned when the convertor has no text for that number.
    return language.GetText(QStringLiteral("dm"), number, QString::fromUtf8(defaultText));
}

// text-lookup global reportError: dm
void OperationContext::reportError(int contextNumber, const char* contextText,
                                   const QString& errorClass, const QString& message) const {
    // The summary is the step's context text, looked up by its number. The details join the error
    // class, the message and text 229 with newlines, so each part starts on its own line.
    errors.report({dmText(contextNumber, contextText), errorClass + QLatin1Char('\n') + message +
                                                           QLatin1Char('\n') +
                                                           dmText(229, "Call the administrator")});
}

// text-lookup global reportDatabaseError: dm
void OperationContext::reportDatabaseError(int contextNumber, const char* contextText,
                                           const QString& message) const {
    // Fills in DatabaseError's class name, so every database failure reads the same apart from the
    // step's context and message.
    reportError(contextNumber, contextText, DatabaseError::className(), message);
}

} // namespace zendra::catalogue
