// zendra-cli settings: shows and changes values of the per-user settings file.
// Every command first writes the defaults of missing keys, as the program's
// start does, so that a single changed value never stands in for a whole key.
// GroupToDVC is changed only while every PLU number stays valid under it.
#include "app/cli/cli_session.h"
#include "app/cli/commands.h"
#include "catalogue/operations/plu_numbers.h"
#include "catalogue/settings.h"
#include "catalogue/tdm1.h"

namespace zendra::cli {
namespace {

constexpr char kUsage[] =
    "usage: settings get GROUP/VALUE | settings set GROUP/VALUE VALUE | settings dump";

// Loads the settings and prints what was wrong with the file, if anything.
catalogue::Settings loadSettings(CliContext& context) {
    catalogue::Settings settings;
    settings.load();
    for (const QString& problem : settings.problems())
        context.err << "zendra-cli: settings: " << problem << "\n";
    context.err.flush();
    return settings;
}

int getValue(CliContext& context, const QStringList& args) {
    if (args.size() != 1)
        return context.usageError(QString::fromLatin1(kUsage));
    if (!catalogue::Settings::findValue(args.first()))
        return context.usageError(QStringLiteral("unknown settings value '%1'").arg(args.first()));
    const catalogue::Settings settings = loadSettings(context);
    context.out << *settings.valueText(args.first()) << "\n";
    return kExitOk;
}

// PLU numbers that a device cannot show under the new GroupToDVC: while there
// are any, the value is not changed, as in the settings dialog. Exit code when
// refused, nullopt when the value may be written.
std::optional<int> refuseInvalidPluNumbers(CliContext& context, bool groupToDvc) {
    CliSession session(context);
    if (!session.open())
        return kExitFailure;
    const std::optional<QString> invalid =
        catalogue::PluNumbers(session.dm().operations().context).InvalidPluNumbers(groupToDvc);
    if (!invalid)
        return session.fail(QStringLiteral("the PLU numbers could not be checked"));
    if (invalid->isEmpty())
        return std::nullopt;
    return session.fail(session.texts().GetText(
                            QStringLiteral("setalias"), 81,
                            QStringLiteral("Couldn't save settings - invalid PLU numbers found:")) +
                        *invalid);
}

int setValue(CliContext& context, const QStringList& args) {
    if (args.size() != 2)
        return context.usageError(QString::fromLatin1(kUsage));
    QString message;
    const std::optional<catalogue::SettingInfo> info = catalogue::Settings::findValue(args.at(0));
    if (!info)
        return context.usageError(QStringLiteral("unknown settings value '%1'").arg(args.at(0)));
    if (info->path() == QLatin1String("Communication/GroupToDVC")) {
        if (const auto value = catalogue::Settings::parseValueText(args.at(0), args.at(1))) {
            if (const std::optional<int> refused =
                    refuseInvalidPluNumbers(context, value->toBool()))
                return *refused;
        }
    }
    catalogue::Settings settings = loadSettings(context);
    switch (settings.setValueText(args.at(0), args.at(1), &message)) {
    case catalogue::Settings::SetResult::Ok:
        return kExitOk;
    case catalogue::Settings::SetResult::UnknownValue:
    case catalogue::Settings::SetResult::WrongForm:
        return context.usageError(message);
    case catalogue::Settings::SetResult::WriteFailed:
        break;
    }
    context.err << "zendra-cli: " << message << "\n";
    return kExitFailure;
}

int dumpValues(CliContext& context, const QStringList& args) {
    if (!args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    const catalogue::Settings settings = loadSettings(context);
    for (const auto& [path, text] : settings.dump())
        context.out << path << "=" << text << "\n";
    return kExitOk;
}

} // namespace

int runSettingsCommand(CliContext& context, const QStringList& args) {
    if (args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    const QString& sub = args.first();
    if (sub == QLatin1String("get"))
        return getValue(context, args.mid(1));
    if (sub == QLatin1String("set"))
        return setValue(context, args.mid(1));
    if (sub == QLatin1String("dump"))
        return dumpValues(context, args.mid(1));
    return context.usageError(QStringLiteral("unknown settings command '%1'").arg(sub));
}

} // namespace zendra::cli
