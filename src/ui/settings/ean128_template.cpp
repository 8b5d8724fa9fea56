// EAN-128 template text; see ean128_template.h.
#include "ui/settings/ean128_template.h"

#include <algorithm>

namespace zendra::ui {

const QList<Ean128Identifier>& ean128Identifiers() {
    // Each entry holds the button caption, the inserted text, the placeholder count and the length
    // limit. Every limit leaves room for its inserted text and the closing "CD" within
    // kEan128MaxLength, e.g. 44 - 2 + "(01)" + "CD" = 48.
    static const QList<Ean128Identifier> list{
        {"01", "(01)", 14, 44},    {"10", "(10)", 14, 32},     {"11", "(11)", 6, 44},
        {"13", "(13)", 6, 44},     {"15", "(15)", 6, 44},      {"17", "(17)", 6, 44},
        {"21", "(21)", 6, 44},     {"23", "(23)", 6, 44},      {"30", "(30)", 4, 44},
        {"310", "(31XX)", 6, 42},  {"320", "(32XX)", 6, 42},   {"330", "(33XX)", 6, 42},
        {"8005", "(80XX)", 6, 42}, {"91,92", "(91XX)", 4, 42}, {"90", "(90)", 24, 22}};
    return list;
}

bool ean128Started(const QString& text) {
    return text.size() > 3 && text.startsWith(QLatin1String("F ")) &&
           text.endsWith(QLatin1String("CD"));
}

QString ean128Start(const QString& text) {
    return ean128Started(text) ? text : QStringLiteral("F CD");
}

QString ean128Add(const QString& text, const Ean128Identifier& identifier) {
    // A text that is not started, or is longer than the limit, comes back unchanged, so the button
    // changes nothing.
    if (!ean128Started(text) || text.size() > identifier.limit)
        return text;
    QString result = text.chopped(2) + QString::fromLatin1(identifier.inserted);
    // Placeholders fill only what is left before "CD": "F CD" plus "(01)" gives "F (01)" (6), room
    // 40, so all 14 X fit and the result is 22 long.
    const qsizetype room = std::max<qsizetype>(0, kEan128MaxLength - 2 - result.size());
    result += QString(std::min<qsizetype>(identifier.placeholders, room), QLatin1Char('X'));
    return result + QStringLiteral("CD");
}

} // namespace zendra::ui
