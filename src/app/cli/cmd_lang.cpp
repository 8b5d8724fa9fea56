// zendra-cli lang: looks up texts of the language file in the current language.
#include "app/cli/commands.h"
#include "localisation/language_convertor.h"

namespace zendra::cli {
namespace {

constexpr char kUsage[] = "usage: lang get SECTION NUMBER [--default TEXT] | lang mode";

int getText(CliContext& context, QStringList args) {
    QString defaultText;
    bool hasDefault = false;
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
    const int number = args.at(1).toInt(&isNumber);
    if (section.isEmpty() || !isNumber || number < 0)
        return context.usageError(
            QStringLiteral("'%1' is not a text number (a whole number from 0)").arg(args.at(1)));

    const localisation::TLanguageConvertor language(localisation::provideLanguageFile());
    const QString text = language.GetText(section, number, defaultText);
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
    context.out << (language.isGeorgian() ? "georgian" : "russian") << "\n";
    return kExitOk;
}

} // namespace

int runLangCommand(CliContext& context, const QStringList& args) {
    if (args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    const QString& sub = args.first();
    if (sub == QLatin1String("get"))
        return getText(context, args.mid(1));
    if (sub == QLatin1String("mode"))
        return printMode(context, args.mid(1));
    return context.usageError(QStringLiteral("unknown lang command '%1'").arg(sub));
}

} // namespace zendra::cli
