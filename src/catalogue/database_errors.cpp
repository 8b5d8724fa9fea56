// Error reports of database steps; see database_errors.h.
#include "catalogue/database_errors.h"

#include "catalogue/dialect.h"
#include "localisation/language_convertor.h"

namespace zendra::catalogue {

// text-lookup global dmText: dm
QString dmText(const localisation::TLanguageConvertor& texts, int number, const char* english) {
    return texts.GetText(QStringLiteral("dm"), number, QString::fromUtf8(english));
}

platform::ErrorReport failureReport(const QString& summary, const QString& message,
                                    const localisation::TLanguageConvertor& texts,
                                    const QString& className) {
    platform::ErrorReport report;
    report.summary = summary;
    report.details = (className.isEmpty() ? DatabaseError::className() : className) +
                     QLatin1Char('\n') + message + QLatin1Char('\n') +
                     dmText(texts, 229, "Call the administrator");
    return report;
}

QString networkDatabaseErrorLines(const localisation::TLanguageConvertor& texts) {
    return dmText(texts, 59, "Error opening network database.") + QLatin1Char('\n') +
           dmText(texts, 60, "Check: - newwork connection;") + QLatin1Char('\n') +
           dmText(texts, 61, "       - database access rights;") + QLatin1Char('\n') +
           dmText(texts, 62, "       - network users count (less than 9)") + QLatin1Char('\n') +
           dmText(texts, 63, "Or call the system administrator ") + QLatin1Char('\n');
}

} // namespace zendra::catalogue
