// Language file: line rules, language selection, 8-bit files of older
// installations, UTF-8 files, broken input, provision of the file and lookups
// from several threads.
#include "localisation/language_convertor.h"

#include "platform/codepages.h"
#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace zendra::localisation;

namespace {

// The UTF-8 byte-order mark. The shipped file must begin with it, followed by "!R".
const QByteArray kBom("\xEF\xBB\xBF");

// Loads bytes from memory through LoadLanguageData, so most tests need no file on disk.
TLanguageConvertor loaded(const QByteArray& content) {
    TLanguageConvertor language;
    language.LoadLanguageData(content);
    return language;
}

// The fallback "<default>" lets a test tell an entry that was not taken from one whose text is
// empty.
QString text(const TLanguageConvertor& language, const char* section, const char* key) {
    return language.GetText(QString::fromUtf8(section), QString::fromUtf8(key),
                            QStringLiteral("<default>"));
}

QString utf8(const char* s) {
    return QString::fromUtf8(s);
}

// Returns true only when the file opened and every byte was written, so a short write fails the
// ASSERT that wraps this call.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

// Each case loads one small file and checks one lookup, and the case's description goes into the
// failure message. A result of "<default>" means the loader did not take the entry.
TEST(LanguageFile, LineRules) {
    struct Case {
        const char* what;
        QByteArray file;
        const char* section;
        const char* key;
        const char* expected;
    };
    // The rows set out the line rules. Without a "!" selector line only R entries are read.
    // Entries before the first "@" section are dropped. The key runs from the letter to the first
    // blank, so "R 5 текст" has no key. The text starts one character after that blank, so "R82  :
    // устройство #" keeps one leading blank. Trailing blanks and tabs are trimmed. Section and key
    // match regardless of case. The NUL row gives an explicit length of 11 so that the QByteArray
    // keeps the trailing NUL byte instead of stopping at it.
    const Case cases[] = {
        {"no selector line reads R entries", "@s\r\nR1 Один\r\nG1 Two\r\n", "s", "1", "Один"},
        {"no selector line skips G entries", "@s\r\nG2 Two\r\n", "s", "2", "<default>"},
        {"entry before the first section", "R1 Один\r\n@s\r\n", "s", "1", "<default>"},
        {"G11 alone", "!G\r\n@s\r\nG11\r\n", "s", "11", "<default>"},
        {"letter then blank: no key", "@s\r\nR 5 текст\r\n", "s", "5", "<default>"},
        {"leading blank of the text kept", "@s\r\nR82  : устройство #\r\n", "s", "82",
         " : устройство #"},
        {"trailing blanks trimmed", "@s\r\nR1 текст \t \r\n", "s", "1", "текст"},
        {"indented line", "  \t@s\r\n   R1 текст\r\n", "s", "1", "текст"},
        {"equals sign and blanks in the text", "@s\r\nR7 a=b  c = d\r\n", "s", "7", "a=b  c = d"},
        {"section name ignores case", "@TreeView\r\nR3 Три\r\n", "treeview", "3", "Три"},
        {"lookup ignores case", "@treeview\r\nRabc Три\r\n", "TREEVIEW", "ABC", "Три"},
        {"same section twice continues it", "@a\r\nR1 x\r\n@b\r\nR1 y\r\n@A\r\nR2 z\r\n", "a", "1",
         "x"},
        {"later entry replaces earlier", "@a\r\nR3 old\r\n@b\r\n@a\r\nR3 new\r\n", "a", "3", "new"},
        {"lower-case letter is no entry", "@s\r\nr1 x\r\n", "s", "1", "<default>"},
        {"comment and gap lines", "@s\r\n#\r\n# R1 x\r\nR2 y\r\n", "s", "2", "y"},
        {"unknown selector changes nothing", "!G\r\n!X\r\n!\r\n@s\r\nG1 ok\r\n", "s", "1", "ok"},
        {"lower-case selector changes nothing", "!r\r\n@s\r\nR1 ok\r\n", "s", "1", "ok"},
        {"unknown section", "@s\r\nR1 x\r\n", "t", "1", "<default>"},
        {"unknown key", "@s\r\nR1 x\r\n", "s", "2", "<default>"},
        {"LF line ends", "@s\nR1 x\nR2 y\n", "s", "2", "y"},
        {"CR line ends", "@s\rR1 x\rR2 y\r", "s", "2", "y"},
        {"no line end at the end", "@s\r\nR1 x", "s", "1", "x"},
        {"NUL after the last line", QByteArray("@s\r\nR1 x\r\n\0", 11), "s", "1", "x"},
    };
    // A new convertor is built for each row, so entries from one case never reach the next.
    for (const Case& c : cases) {
        const TLanguageConvertor language = loaded(c.file);
        EXPECT_EQ(text(language, c.section, c.key), utf8(c.expected)) << c.what;
    }
}

// After "!G", only G lines are taken. G3 is loaded, but "R1 Снова" is skipped, so key 1 keeps the
// text read under "!R".
TEST(LanguageFile, SelectorChoosesTheLanguageFromItsLineOn) {
    const TLanguageConvertor language = loaded("!R\r\n@s\r\nR1 Один\r\nG1 ერთი\r\nR2 Два\r\n"
                                               "!G\r\nR3 Три\r\nG3 სამი\r\nR1 Снова\r\n");
    EXPECT_EQ(text(language, "s", "1"), utf8("Один")); // taken before the switch, kept
    EXPECT_EQ(text(language, "s", "2"), utf8("Два"));
    EXPECT_EQ(text(language, "s", "3"), utf8("სამი"));
    // Reports Georgian because the file's last selector line is "!G".
    EXPECT_TRUE(language.isGeorgian());

    // A file with no selector line loads in Russian mode.
    const TLanguageConvertor russian = loaded("@s\r\nR1 Один\r\n");
    EXPECT_EQ(russian.mode(), LanguageMode::Russian);
}

// The same body is loaded twice, and the selector line put in front of it decides which 8-bit
// lines are decoded. The Russian lines depend on toWindows1251, and the Georgian lines are raw
// bytes.
TEST(LanguageFile, LegacyEightBitFiles) {
    // The same entries as an older installation wrote them: Russian lines in
    // Windows-1251, Georgian lines in Georgian-PS.
    const QByteArray body =
        "@treeview\r\nR82 " + zendra::platform::toWindows1251(utf8(" : устройство №")) +
        "\r\nG82 \xC0\xC7 AZ09\r\n@dm\r\nR7 " +
        zendra::platform::toWindows1251(utf8("Врем. администратор")) + "\r\nG7 \xC1\xC2\xC3\r\n";
    // In Russian mode the R lines, which are not UTF-8, come back as the original Cyrillic, so
    // they are decoded as Windows-1251.
    const TLanguageConvertor russian = loaded("!R\r\n" + body);
    EXPECT_FALSE(russian.isGeorgian());
    EXPECT_EQ(text(russian, "treeview", "82"), utf8(" : устройство №"));
    // The integer-key overload finds the entry written as "R7", and an empty default is never
    // returned because the entry exists.
    EXPECT_EQ(russian.GetWideText(QStringLiteral("dm"), 7, QString()), utf8("Врем. администратор"));

    const TLanguageConvertor georgian = loaded("!G\r\n" + body);
    EXPECT_TRUE(georgian.isGeorgian());
    // In Georgian mode the two high bytes become the letters U+10D0 and U+10F1, and the ASCII "
    // AZ09" passes through unchanged.
    const QString wide = georgian.GetWideText(QStringLiteral("treeview"), 82, QString());
    EXPECT_EQ(wide, QString(QChar(0x10D0)) + QChar(0x10F1) + QStringLiteral(" AZ09"));
    // GetText also returns Unicode in Georgian mode: the three G7 bytes become "ბგდ".
    EXPECT_EQ(georgian.GetText(QStringLiteral("dm"), 7, QString()), utf8("ბგდ"));
    // The "dm" section has no entry 8, so the caller's default comes back unchanged.
    EXPECT_EQ(georgian.GetText(QStringLiteral("dm"), 8, QStringLiteral("Server user")),
              QStringLiteral("Server user"));
}

TEST(LanguageFile, ToUnicodeGeorgianIsByteForByte) {
    // The literal is split in two because "A", "b" and "1" are hex digits and would otherwise be
    // absorbed into the "\xC7" escape. Each byte gives one UTF-16 unit, so the result keeps the
    // input's length of five.
    const QString wide = TLanguageConvertor::ToUnicodeGeorgian(QByteArray("\xC0\xC7"
                                                                          "Ab1"));
    EXPECT_EQ(wide, QString(QChar(0x10D0)) + QChar(0x10F1) + QStringLiteral("Ab1"));
}

// The rows check four things. Files read as UTF-8 whether or not they start with a byte-order
// mark. Invalid bytes drop only the line they are on. Even without the mark, the other lines still
// decode as UTF-8. A multibyte sequence cut off at the end of the file loses only the last line.
TEST(LanguageFile, Utf8Files) {
    struct Case {
        const char* what;
        QByteArray file;
        const char* expected1;
        const char* expected2;
    };
    const Case cases[] = {
        {"byte-order mark", kBom + "!R\r\n@s\r\nR1 Один\r\nR2 Два\r\n", "Один", "Два"},
        {"mark lost in an editor", "!R\r\n@s\r\nR1 Один\r\nR2 Два\r\n", "Один", "Два"},
        {"one broken line keeps its default", kBom + "@s\r\nR1 Од\xFF\xFEин\r\nR2 Два\r\n",
         "<default>", "Два"},
        {"broken line, no mark", "@s\r\nR1 Од\xC0ин\r\nR2 Два\r\nR3 Три\r\n", "<default>", "Два"},
        {"truncated sequence at the end", kBom + "@s\r\nR2 Два\r\nR1 Од\xD0", "<default>", "Два"},
    };
    for (const Case& c : cases) {
        const TLanguageConvertor language = loaded(c.file);
        // Checking key 2 in every row shows that a broken line does not spoil the lines next to
        // it.
        EXPECT_EQ(text(language, "s", "1"), utf8(c.expected1)) << c.what;
        EXPECT_EQ(text(language, "s", "2"), utf8(c.expected2)) << c.what;
    }
}

// The paths fail in different ways: an empty name, a missing file, a directory, and a file whose
// read fails. In every case the convertor loads nothing, gives every default and stays out of
// Georgian mode.
TEST(LanguageFile, UnreadableFilesGiveDefaults) {
    zendra::test::TestEnvironment environment;
    const QStringList paths = {
        QString(),                                       // no name
        environment.root() + QStringLiteral("/missing"), // no file
        environment.root(),                              // a directory
        QStringLiteral("/proc/self/mem"),                // opens, but reading fails
    };
    for (const QString& path : paths) {
        TLanguageConvertor language(path);
        EXPECT_EQ(language.GetText(QStringLiteral("dm"), 7, QStringLiteral("Temp. administrator")),
                  QStringLiteral("Temp. administrator"))
            << path.toStdString();
        EXPECT_FALSE(language.isGeorgian());
    }
}

// A second load replaces everything from the first one, even when the second load fails. The texts
// fall back to defaults, and the Georgian mode set by "!G" is cleared.
TEST(LanguageFile, LoadingAgainReplacesTheTexts) {
    zendra::test::TestEnvironment environment;
    const QString path = environment.root() + QStringLiteral("/a.lng");
    ASSERT_TRUE(writeFile(path, "!G\r\n@s\r\nG1 ერთი\r\n"));
    TLanguageConvertor language(path);
    EXPECT_EQ(text(language, "s", "1"), utf8("ერთი"));
    language.LoadLanguageFile(environment.root() + QStringLiteral("/missing"));
    EXPECT_EQ(text(language, "s", "1"), QStringLiteral("<default>"));
    EXPECT_FALSE(language.isGeorgian());
}

TEST(LanguageFileProvision, MissingFileIsWrittenFromTheBuiltInCopy) {
    zendra::test::TestEnvironment environment;
    const QString noExecutableFile = environment.root();
    // The directory passed in holds no language file. So the built-in copy is written into the
    // config home's subdirectory, and that path is returned.
    const QString path = provideLanguageFile(noExecutableFile);
    EXPECT_EQ(path, environment.configHome() + QStringLiteral("/Kalvex/zendra.lng"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The written file must equal the built-in bytes exactly.
    EXPECT_EQ(file.readAll(), builtInLanguageFile());
    // Without this, two empty arrays would let the comparison above pass.
    EXPECT_FALSE(builtInLanguageFile().isEmpty());
}

TEST(LanguageFileProvision, ExistingFilesAreKept) {
    zendra::test::TestEnvironment environment;
    const QString configFile = environment.configHome() + QStringLiteral("/Kalvex/zendra.lng");
    // writeFile does not create directories, so the config subdirectory is made first.
    QDir().mkpath(QFileInfo(configFile).path());
    ASSERT_TRUE(writeFile(configFile, "@s\r\nR1 local edit\r\n"));
    // The existing file is not overwritten by the built-in copy, and its local text survives.
    EXPECT_EQ(provideLanguageFile(environment.root()), configFile);
    EXPECT_EQ(text(TLanguageConvertor(configFile), "s", "1"), QStringLiteral("local edit"));

    // A file beside the executable wins over the one in the config directory.
    const QString programDir = environment.root() + QStringLiteral("/bin");
    QDir().mkpath(programDir);
    ASSERT_TRUE(writeFile(programDir + QStringLiteral("/zendra.lng"), "@s\r\nR1 beside\r\n"));
    const QString chosen = provideLanguageFile(programDir);
    // The returned path is the file in the program directory, not the one in the config directory.
    EXPECT_EQ(chosen, programDir + QStringLiteral("/zendra.lng"));
    EXPECT_EQ(text(TLanguageConvertor(chosen), "s", "1"), QStringLiteral("beside"));
}

TEST(LanguageFileProvision, UnwritableConfigDirectoryFallsBackToDefaults) {
    zendra::test::TestEnvironment environment;
    // A plain file where the config directory should be: nothing can be created.
    const QString blocker = environment.root() + QStringLiteral("/blocker");
    ASSERT_TRUE(writeFile(blocker, "x"));
    // Points the config home at a plain file, converted with QFile::encodeName into the local
    // 8-bit form the environment needs.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
    const QString path = provideLanguageFile(environment.root());
    // A path is still returned, but nothing exists there. Constructing from it gives only
    // defaults.
    EXPECT_FALSE(QFileInfo::exists(path));
    TLanguageConvertor language(path);
    EXPECT_EQ(language.GetText(QStringLiteral("treeview"), 83, QStringLiteral("ok")),
              QStringLiteral("ok"));
}

TEST(ShippedLanguageFile, HasTheSectionsOfEveryUnitInRussian) {
    const QByteArray shipped = builtInLanguageFile();
    // Because the shipped file opens with "!R", it loads in Russian mode.
    ASSERT_TRUE(shipped.startsWith(kBom + "!R\r\n"));
    const TLanguageConvertor language = loaded(shipped);
    EXPECT_FALSE(language.isGeorgian());
    const QStringList expected = {
        "treeview",       "fileproc",  "dm",         "options",       "plustat",
        "sendfile",       "setup",     "bmpfiles",   "selwaag",       "progr",
        "splash",         "utils",     "setalias",   "about",         "selecfil",
        "keytype",        "goods",     "clntsock",   "monitor",       "tcpmonitor",
        "packopt",        "logrpt",    "smtpclient", "markopt",       "upldconf",
        "useldvc",        "users",     "uferror",    "parols",        "repcfg",
        "screport",       "screport2", "ureport",    "fmScaleOpers",  "fmScaleOper",
        "frmPluGroupRep", "fmGRP",     "report2",    "Code128CU",     "fmTransRepWelcome",
        "report5",        "report3",   "report4",    "reportpreview", "qtdialogs",
        "webpage"};
    // QStringList equality also compares order, so the sections must appear in exactly this order.
    EXPECT_EQ(language.sectionNames(), expected);
    // Samples of the texts every part of the program relies on.
    EXPECT_EQ(language.GetText(QStringLiteral("treeview"), 82, QString()).isEmpty(), false);
    // Every number in the range is looked up separately, and a failure prints which number is
    // missing.
    for (int number = 264; number <= 281; ++number)
        EXPECT_FALSE(language.GetText(QStringLiteral("dm"), number, QString()).isEmpty()) << number;
    for (int number = 83; number <= 104; ++number)
        EXPECT_FALSE(language.GetText(QStringLiteral("treeview"), number, QString()).isEmpty())
            << number;
    for (int number = 231; number <= 243; ++number)
        EXPECT_FALSE(language.GetText(QStringLiteral("dm"), number, QString()).isEmpty()) << number;
}

// Guards the file that every engineer edits: numbers are whole numbers within the
// section's range, none is written twice for one language, and no Georgian entry
// lacks its Russian one. The editor's Sequences and HI-700 page labels take options
// 471..480, above the numbers the older pages use.
TEST(ShippedLanguageFile, EntriesAreWellFormed) {
    // Gives each section's highest allowed number. It also lists the allowed section names,
    // because a header naming any other section stops the test at once.
    const QHash<QString, int> highest = {
        {"treeview", 248}, {"fileproc", 8},      {"dm", 336},         {"options", 493},
        {"plustat", 65},   {"sendfile", 23},     {"setup", 54},       {"bmpfiles", 6},
        {"selwaag", 65},   {"progr", 4},         {"splash", 12},      {"utils", 8},
        {"setalias", 112}, {"about", 11},        {"selecfil", 9},     {"keytype", 39},
        {"goods", 13},     {"clntsock", 4},      {"monitor", 10},     {"tcpmonitor", 3},
        {"packopt", 34},   {"logrpt", 18},       {"smtpclient", 4},   {"markopt", 44},
        {"upldconf", 14},  {"useldvc", 9},       {"users", 46},       {"uferror", 8},
        {"parols", 19},    {"repcfg", 20},       {"screport", 16},    {"screport2", 14},
        {"ureport", 17},   {"fmScaleOpers", 16}, {"fmScaleOper", 15}, {"frmPluGroupRep", 16},
        {"fmGRP", 14},     {"report2", 23},      {"Code128CU", 5},    {"fmTransRepWelcome", 23},
        {"report5", 40},   {"report3", 41},      {"report4", 44},     {"reportpreview", 4},
        {"qtdialogs", 47}, {"webpage", 71}};
    // Parses the raw file on its own, without TLanguageConvertor, so these rules are checked
    // against the text as written.
    const QString content = QString::fromUtf8(builtInLanguageFile());
    QString section;
    QHash<QString, QSet<int>> russian;
    QHash<QString, QSet<int>> georgian;
    for (const QString& rawLine : content.split(QStringLiteral("\r\n"))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('@'))) {
            // Unlike the loader's lookup, the name is taken as written with its case, so it must
            // match this table's spelling exactly.
            section = line.mid(1);
            ASSERT_TRUE(highest.contains(section)) << line.toStdString();
            continue;
        }
        // Selector lines, comments, blank lines and lines starting with lower-case letters are all
        // skipped here.
        if (!line.startsWith(QLatin1Char('R')) && !line.startsWith(QLatin1Char('G')))
            continue;
        const QString where = section + QLatin1Char(' ') + line;
        // An entry that comes before any section header stops the test at once.
        ASSERT_FALSE(section.isEmpty()) << where.toStdString();
        bool isNumber = false;
        // The number is the text between the letter and the first blank: for example "R82 text"
        // gives 82. For "R 5" that text is empty, so toInt reports failure.
        const int number = line.mid(1).section(QLatin1Char(' '), 0, 0).toInt(&isNumber);
        EXPECT_TRUE(isNumber && number > 0 && number <= highest.value(section))
            << where.toStdString();
        // The first blank must follow at least one key character, and real text must come after
        // it. So a bare "G4" line is reported.
        EXPECT_TRUE(line.indexOf(QLatin1Char(' ')) > 1 &&
                    !line.section(QLatin1Char(' '), 1).trimmed().isEmpty())
            << "no text: " << where.toStdString();
        // Russian and Georgian numbers are kept in separate sets, so R7 and G7 do not clash.
        // operator[] creates a section's set the first time it is used.
        QSet<int>& seen = line.startsWith(QLatin1Char('R')) ? russian[section] : georgian[section];
        EXPECT_FALSE(seen.contains(number)) << "written twice: " << where.toStdString();
        seen.insert(number);
    }
    // Every Georgian number needs a Russian entry in the same section. A missing section gives an
    // empty set, so each of its Georgian numbers fails. Russian-only entries are allowed.
    for (auto it = georgian.cbegin(); it != georgian.cend(); ++it) {
        for (int number : it.value())
            EXPECT_TRUE(russian.value(it.key()).contains(number))
                << "no Russian entry for " << it.key().toStdString() << " " << number;
    }
}

TEST(ShippedLanguageFile, GeorgianModeLoadsTheGeorgianLines) {
    QByteArray shipped = builtInLanguageFile();
    // Switches the opening selector from "!R" to "!G", so the same file loads in Georgian mode.
    shipped.replace(kBom + "!R", kBom + "!G");
    const TLanguageConvertor language = loaded(shipped);
    EXPECT_TRUE(language.isGeorgian());
    const QString status = language.GetText(QStringLiteral("dm"), 265, QString());
    ASSERT_FALSE(status.isEmpty());
    // The first character must lie in the Georgian block, which shows the G line was decoded
    // instead of the R line.
    EXPECT_TRUE(status.at(0).unicode() >= 0x10D0 && status.at(0).unicode() <= 0x10FF)
        << status.toStdString();
}

// Builds 20 sections of 200 entries, each with its own text: section 3, key 5 holds "Текст 3005".
// Eight threads then read the one loaded convertor at once, with no writer.
TEST(LanguageFile, ConcurrentReadersSeeTheSameTexts) {
    QByteArray file = "!R\r\n";
    for (int s = 0; s < 20; ++s) {
        file += "@section" + QByteArray::number(s) + "\r\n";
        for (int k = 0; k < 200; ++k)
            file +=
                "R" + QByteArray::number(k) + " Текст " + QByteArray::number(s * 1000 + k) + "\r\n";
    }
    const TLanguageConvertor language = loaded(file);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        // Every thread shares the same const convertor. The offset t makes threads ask for
        // different entries in the same round.
        readers.emplace_back([&language, &mismatches, t] {
            for (int round = 0; round < 20000; ++round) {
                const int s = (round + t) % 21;      // section 20 does not exist
                const int k = (round * 7 + t) % 201; // key 200 does not exist
                // For the absent section or key, the expected result is the default "none".
                const QString expected = (s < 20 && k < 200)
                                             ? utf8("Текст ") + QString::number(s * 1000 + k)
                                             : QStringLiteral("none");
                const QString got =
                    language.GetText(QStringLiteral("SECTION%1").arg(s), k, QStringLiteral("none"));
                if (got != expected)
                    ++mismatches;
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches.load(), 0);
}
