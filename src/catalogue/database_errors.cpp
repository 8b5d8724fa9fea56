// Error reports of database steps; see database_errors.h.
#include "catalogue/database_errors.h"

#include "catalogue/dialect.h"
#include "localisation/language_convertor.h"

namespace zendra::catalogue {

// text-lookup global dmText: dm
QString dmText(const localisation::TLanguageConvertor& texts, int number, const char* english) {
    const QString fallback = QString::fromUtf8(english);
    QString text = texts.GetText(QStringLiteral("dm"), number, fallback);
    // A line of the language file cannot end in a blank: texts that lead into a
    // table name get theirs back.
    if (fallback.endsWith(QLatin1Char(' ')) && !text.endsWith(QLatin1Char(' ')))
        text += QLatin1Char(' ');
    return text;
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
