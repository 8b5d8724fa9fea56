// Device texts made safe for terminals and logs: controls escaped, the rest kept.
#include "platform/printable_text.h"

#include <gtest/gtest.h>

using zendra::platform::printableText;

TEST(PrintableText, EscapesWhatTerminalsActOnAndKeepsTheRest) {
    struct Case {
        QString text;
        QString printed;
    };
    const Case cases[] = {
        // Window title, then a cleared screen.
        {QStringLiteral("\x1b]0;owned\x07\x1b[2J"), QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J")},
        {QStringLiteral("line\r\nforged"), QStringLiteral("line\\x0d\\x0aforged")},
        {QStringLiteral("a\tb\x7f"), QStringLiteral("a\\x09b\\x7f")},
        {QString(QChar(0)) + QStringLiteral("z"), QStringLiteral("\\x00z")},
        // C1 controls: CSI and NEL.
        {QStringLiteral("\u009b2J\u0085"), QStringLiteral("\\x9b2J\\x85")},
        {QStringLiteral("abc\u202edcb"), QStringLiteral("abc\\u{202e}dcb")},
        {QStringLiteral("x\u2028y"), QStringLiteral("x\\u{2028}y")},
        {QStringLiteral("Сыр «Гауда» \\ ÿ 🧀"),
         QStringLiteral("Сыр «Гауда» \\ ÿ 🧀")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        const QString printed = printableText(c.text);
        EXPECT_EQ(printed, c.printed) << c.printed.toStdString();
        // Escaping again changes nothing, because the output holds only kept characters and a
        // backslash is not itself escaped.
        EXPECT_EQ(printableText(printed), printed) << "escaping twice changes nothing";
    }
}
