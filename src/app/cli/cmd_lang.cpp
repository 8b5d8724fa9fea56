// zendra-cli lang: looks up texts of the language file in the current language,
// and checks a language file for texts the program looks up that it lacks.
#include "app/cli/commands.h"
#include "localisation/language_convertor.h"
#include "localisation/text_check.h"

#include <QFile>

namespace zendra::cli {
namespace {

constexpr char kUsage[] =
    "usage: lang get SECTION NUMBER [--default TEXT] | lang mode | lang check [FILE]";

// args is taken by value so that --default and its value can be removed as a pair. The two
// remaining entries are then read as SECTION and NUMBER.
int getText(CliContext& context, QStringList args) {
    QString defaultText;
    bool hasDefault = false;
    // indexOf finds only the first --default, and a second one would stay in args and break the
    // count of two.
    const qsizetype option = args.indexOf(QStringLiteral("--default"));
    if (option >= 0) {
        if (option + 1 >= args.size())
            return context.usageError(QStringLiteral("option '--default' needs a value"));
        defaultText = args.at(option + 1);
        hasDefault = true;
        args.remove(option, 2);
    }
    if (args.size() != 2)
        return context.usageError(QString::fromLatin1(kUsage));
    const QString& section = args.at(0);
    bool isNumber = false;
    // A negative number parses but is refused below; for example, "lang get main -1" is a usage
    // error.
    const int number = args.at(1).toInt(&isNumber);
    if (section.isEmpty() || !isNumber || number < 0)
        return context.usageError(
            QStringLiteral("'%1' is not a text number (a whole number from 0)").arg(args.at(1)));

    // The language file is located on each call; lang opens no catalogue or session.
    const localisation::TLanguageConvertor language(localisation::provideLanguageFile());
    // text-ids: any (the address the user typed)
    const QString text = language.GetText(section, number, defaultText);
    // With --default given, even an empty result is printed and exits 0. Without it, an empty
    // result is reported as a missing text and exits 1.
    if (text.isEmpty() && !hasDefault) {
        context.err << "zendra-cli: no text " << section << " " << number << " in "
                    << language.fileName() << "\n";
        return kExitFailure;
    }
    context.out << text << "\n";
    return kExitOk;
}

int printMode(CliContext& context, const QStringList& args) {
    if (!args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    const localisation::TLanguageConvertor language(localisation::provideLanguageFile());
    // Only two modes are printed: any language file that is not Georgian reports "russian".
    context.out << (language.isGeorgian() ? "georgian" : "russian") << "\n";
    return kExitOk;
}

// One line per text without both translations: section, number, the missing
// language(s) and the English default; exits 1 when any is missing.
int check(CliContext& context, const QStringList& args) {
    // FILE is optional. Without it, the same file that lang get reads is checked.
    if (args.size() > 1)
        return context.usageError(QString::fromLatin1(kUsage));
    const QString path = args.isEmpty() ? localisation::provideLanguageFile() : args.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        context.err << "zendra-cli: cannot read the language file " << path << ": "
                    << file.errorString() << "\n";
        return kExitFailure;
    }
    // missingTexts reads the whole file's content. The total below counts the registered texts, so
    // the summary reads like "3 of 250".
    const QList<localisation::MissingText> missing = localisation::missingTexts(file.readAll());
    for (const localisation::MissingText& text : missing) {
        // A text lacking both languages gets one line naming both rather than two lines.
        const char* which = text.russian && text.georgian ? "russian+georgian"
                            : text.russian                ? "russian"
                                                          : "georgian";
        context.out << text.section << "\t" << text.number << "\t" << which << "\t\""
                    << text.english << "\"\n";
    }
    const qsizetype total = qsizetype(localisation::registeredTexts().size());
    // Exits 1 if any text lacks a translation, but only after every missing entry has been
    // printed.
    if (!missing.isEmpty()) {
        context.err << "zendra-cli: " << missing.size() << " of " << total
                    << " texts lack a translation in " << path << "\n";
        return kExitFailure;
    }
    context.out << "all " << total << " texts have their Russian and Georgian entries in " << path
                << "\n";
    return kExitOk;
}

} // namespace

int runLangCommand(CliContext& context, const QStringList& args) {
    if (args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    // The subcommand word is dropped, so each handler checks only the arguments that follow it.
    const QString& sub = args.first();
    if (sub == QLatin1String("get"))
        return getText(context, args.mid(1));
    if (sub == QLatin1String("mode"))
        return printMode(context, args.mid(1));
    if (sub == QLatin1String("check"))
        return check(context, args.mid(1));
    return context.usageError(QStringLiteral("unknown lang command '%1'").arg(sub));
}

} // namespace zendra::cli
