// Texts the program looks up: the shipped language file has both translations of
// every one, the check finds what a file lacks, and the source scan that collects
// them refuses a lookup whose address it cannot tell.
#include "localisation/language_convertor.h"
#include "localisation/text_check.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zendra::localisation;

namespace {

// Formats one report as the section, number and English text, then " R" and/or " G" for each
// missing language. For example, section t, number 1 with neither language gives "t 1 (section)
// lacks R G".
QString describe(const MissingText& text) {
    return QStringLiteral("%1 %2 (%3) lacks%4%5")
        .arg(text.section)
        .arg(text.number)
        .arg(text.english)
        .arg(text.russian ? QStringLiteral(" R") : QString())
        .arg(text.georgian ? QStringLiteral(" G") : QString());
}

struct ScanResult {
    // The value -1 is what the early "return {}" paths leave, so a setup failure or a timeout
    // fails the caller's exit-code check.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the scan over a source tree made of the given files.
ScanResult scan(const zendra::test::TestEnvironment& environment,
                const QList<std::pair<QString, QByteArray>>& files) {
    // Each file is written under root/src, creating its subdirectories. Any failed write returns
    // the default result.
    const QString src = environment.root() + QStringLiteral("/src");
    for (const auto& [name, content] : files) {
        const QString path = src + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
    }
    QProcess process;
    // Runs the scan script from the source tree, whose path is fixed at build time through
    // ZENDRA_SOURCE_DIR, with the --src and --list options.
    process.start(QStringLiteral("python3"),
                  {QStringLiteral(ZENDRA_SOURCE_DIR "/scripts/text_ids.py"),
                   QStringLiteral("--src"), src, QStringLiteral("--list")});
    // Waits up to 60 seconds. On timeout the default result (exit code -1) is returned.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(ShippedLanguageFile, HasBothTranslationsOfEveryLookedUpText) {
    // Stops the test from passing trivially when nothing is registered.
    ASSERT_FALSE(registeredTexts().empty());
    const QList<MissingText> missing = missingTexts(builtInLanguageFile());
    QStringList lines;
    for (const MissingText& text : missing)
        lines << describe(text);
    // On failure, every missing text is printed, one per line.
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " texts lack a translation:\n"
                                   << lines.join(QLatin1Char('\n')).toStdString();
}

TEST(MissingTexts, ReportsEachLanguageOfTheWholeFile) {
    // The rows cover each outcome. s1 has both entries. s2 has no G entry. "S" 3 finds G3 even
    // though the case differs, so only R is lacking. An empty "G4" counts as missing. Section t
    // does not exist. s5 has both entries after "!G". s6 has R before the selector and G after it.
    // s7 has neither.
    const TextId texts[] = {{"s", 1, "both"},        {"s", 2, "no G"},    {"S", 3, "no R"},
                            {"s", 4, "empty G"},     {"t", 1, "section"}, {"s", 5, "after !G"},
                            {"s", 6, "R before !G"}, {"s", 7, "neither"}};
    // Selector lines do not hide the other language's entries from the check.
    const QByteArray file = "\xEF\xBB\xBF!R\r\n@s\r\nR1 Один\r\nG1 ერთი\r\nR2 Два\r\nG3 სამი\r\n"
                            "R4 Четыре\r\nG4\r\nR6 Шесть\r\n!G\r\nG6 ექვსი\r\nR5 Пять\r\n"
                            "G5 ხუთი\r\n";
    const QList<MissingText> missing = missingTexts(file, texts);
    QStringList got;
    for (const MissingText& text : missing)
        got << describe(text);
    const QStringList expected = {
        QStringLiteral("s 2 (no G) lacks G"),      QStringLiteral("S 3 (no R) lacks R"),
        QStringLiteral("s 4 (empty G) lacks G"),   QStringLiteral("t 1 (section) lacks R G"),
        QStringLiteral("s 7 (neither) lacks R G"),
    };
    // The reports must come in the same order as the table.
    EXPECT_EQ(got, expected);
}

TEST(TextScan, CollectsTheAddressesOfLookups) {
    zendra::test::TestEnvironment environment;
    // The source tree covers each form the scan must recognise: a UiTexts member bound to a
    // section in an initializer, a local UiTexts object, and text and wide calls. It also includes
    // text-table and text-ids comments that tie a loop to a table's rows, and a text-lookup global
    // helper. Last come an inherited member, members defined in other files, and GetWideText with
    // a conditional number. The escaped "Scale \"A\"" must come out unescaped. The call
    // edit->text() has no arguments and must not be listed.
    const ScanResult result = scan(
        environment,
        {{QStringLiteral("ui/form.h"), "class Form { UiTexts texts_; };\n"},
         {QStringLiteral("ui/form.cpp"),
          "Form::Form(const TLanguageConvertor& l) : texts_(l, QStringLiteral(\"setup\")) {\n"
          "    setWindowTitle(texts_.text(3, \"Devices\"));\n"
          "    box->addItem(texts_.wide(4, \"Scale \\\"A\\\"\"));\n"
          "    const UiTexts about(l, QStringLiteral(\"about\"));\n"
          "    label->setText(about.text(5, \"About\"));\n"
          "    name->setText(edit->text());\n"
          "    // text-table kKinds: setup\n"
          "    const Kind kKinds[] = {{\"a\", 7, \"Pole\"}, {\"b\", 8, \"Bench\"}};\n"
          "    for (const Kind& k : kKinds)\n"
          "        // text-ids: kKinds\n"
          "        list->addItem(texts_.text(k.number, k.text));\n"
          "}\n"},
         {QStringLiteral("catalogue/errors.cpp"),
          "// text-lookup global dmText: dm +1 \"Error\"\n"
          "QString dmText(const TLanguageConvertor& t, int number, const char* english) {\n"
          "    return t.GetText(QStringLiteral(\"dm\"), number, QString::fromUtf8(english));\n"
          "}\n"
          "void f() { report(dmText(texts_, 148, \"Error opening\")); }\n"},
         // A member of a base class, and a class's members defined in a file of
         // another name.
         {QStringLiteral("ui/record_page.h"), "class RecordPage { UiTexts texts_; };\n"},
         {QStringLiteral("ui/record_page.cpp"),
          "RecordPage::RecordPage(const TLanguageConvertor& l)\n"
          "    : texts_(l, QStringLiteral(\"options\")) {}\n"},
         {QStringLiteral("ui/logo_page.h"), "class LogoPage : public RecordPage {};\n"},
         {QStringLiteral("ui/logo_page.cpp"),
          "LogoPage::LogoPage() { browse->setText(texts_.text(110, \"Browse...\")); }\n"},
         {QStringLiteral("ui/settings_save.cpp"),
          "void Form::save() { status->setText(texts_.text(9, \"Saved\")); }\n"},
         {QStringLiteral("core/monitor.cpp"),
          "QString g(bool ok) {\n"
          "    return language.GetWideText(QStringLiteral(\"monitor\"), ok ? 9 : 10, QString());\n"
          "}\n"}});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Each line is section, number and English, separated by tabs. The English is empty where the
    // default is QString(). The +1 annotation adds dm 149 with "Error" after the call's 148. Lines
    // are sorted by section and then numerically, so 9 comes before 10.
    const QStringList expected = {
        QStringLiteral("about\t5\tAbout"),   QStringLiteral("dm\t148\tError opening"),
        QStringLiteral("dm\t149\tError"),    QStringLiteral("monitor\t9\t"),
        QStringLiteral("monitor\t10\t"),     QStringLiteral("options\t110\tBrowse..."),
        QStringLiteral("setup\t3\tDevices"), QStringLiteral("setup\t4\tScale \"A\""),
        QStringLiteral("setup\t7\tPole"),    QStringLiteral("setup\t8\tBench"),
        QStringLiteral("setup\t9\tSaved"),
    };
    // Joining with '|' makes a failure print both lists whole.
    EXPECT_EQ(result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('|')),
              expected.join(QLatin1Char('|')));
}

// Each case must make the scan exit with 1. Its error output must name "ui/form.cpp:" and contain
// the expected message.
TEST(TextScan, RefusesLookupsItCannotTell) {
    struct Case {
        const char* what;
        QByteArray source;
        const char* error;
    };
    const Case cases[] = {
        {"computed number", "void f(int n) { texts_.text(n, \"x\"); }\n", "number or default"},
        {"number + 1", "void f(int n) { texts_.text(n + 1, \"Error\"); }\n", "number or default"},
        {"section from a variable",
         "void f(QString s) { language.GetText(s, 3, QStringLiteral(\"x\")); }\n", "section"},
        {"texts not known", "void f() { other.text(3, \"x\"); }\n", "not known as texts"},
        {"text-ids naming nothing",
         "void f(int n) {\n    // text-ids: kNothing\n"
         "    texts_.text(n, \"x\"); }\n",
         "names no text-lookup or text-table"},
    };
    for (const Case& c : cases) {
        // A fresh environment for each case keeps one case's files out of the next scan.
        zendra::test::TestEnvironment environment;
        const ScanResult result =
            scan(environment, {{QStringLiteral("ui/form.h"), "class F { UiTexts texts_; };\n"},
                               {QStringLiteral("ui/form.cpp"),
                                "F::F() : texts_(l, QStringLiteral(\"setup\")) {}\n" + c.source}});
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_TRUE(result.err.contains(QStringLiteral("ui/form.cpp:")) &&
                    result.err.contains(QString::fromLatin1(c.error)))
            << c.what << ": " << result.err.toStdString();
    }
}
