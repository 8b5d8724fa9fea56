// Shared helpers of the report builders; see report_document.h.
#include "catalogue/reports/report_document.h"

#include "localisation/language_convertor.h"

#include <cmath>

namespace zendra::catalogue::reports {

int ReportDocument::rowCount() const {
    int count = 0;
    for (const ReportGroup& group : groups)
        count += int(group.rows.size());
    return count;
}

QString SectionTexts::operator()(int number, const char* defaultText) const {
    const QString fallback = QString::fromUtf8(defaultText);
    // text-ids: any (the lookup of every SectionTexts; its callers are scanned)
    QString text = language_.GetText(section_, number, fallback);
    // A line of the language file cannot end in a blank; texts that lead into a
    // value get theirs back.
    if (fallback.endsWith(QLatin1Char(' ')) && !text.endsWith(QLatin1Char(' ')))
        text += QLatin1Char(' ');
    return text;
}

ReportFailure failureMessage(const SectionTexts& texts, const FailureTexts& numbers,
                             const QString& errorClass, const QString& message) {
    ReportFailure failure;
    // text-ids: pluListFailure (every FailureTexts is listed where it is written)
    failure.caption = texts(numbers.caption, numbers.captionText);
    failure.text = QStringList{texts(numbers.step, numbers.stepText),
                               texts(numbers.error, "Error ") + errorClass,
                               texts(numbers.withMessage, " with message ") + message,
                               texts(numbers.advice, "Call the administrator")}
                       .join(QLatin1Char('\n'));
    return failure;
}

QString formatAmount(double value) {
    const double rounded = std::round(value * 1000.0) / 1000.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 3);
}

} // namespace zendra::catalogue::reports
