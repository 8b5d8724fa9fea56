// The EAN-128 (Code 128 C) template text that the composer builds: "F", a blank,
// application identifiers each followed by "X" placeholders, then "CD", at most
// 48 characters. Pure functions, so the composer window stays a thin shell.
#pragma once
#include <QString>
#include <QStringList>

namespace zendra::ui {

inline constexpr int kEan128MaxLength = 48;

struct Ean128Identifier {
    const char* button;   // caption of the button
    const char* inserted; // text put before the final "CD"
    int placeholders;     // "X" characters after it
    int limit;            // refused when the current length is above this
};

// The identifier buttons in the composer's order.
const QList<Ean128Identifier>& ean128Identifiers();

// A text counts as started when it is longer than 3 characters, begins with "F "
// and ends with "CD".
bool ean128Started(const QString& text);
// "F1,CD": a text that is not started becomes "F CD"; a started one is kept.
QString ean128Start(const QString& text);
// Adds the identifier and its placeholders before the final "CD" (never beyond
// 48 characters); the text is returned unchanged when it is not started or
// longer than the identifier's limit.
QString ean128Add(const QString& text, const Ean128Identifier& identifier);

} // namespace zendra::ui
