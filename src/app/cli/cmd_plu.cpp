// zendra-cli plu: adds PLUs with their defaults, sets fields by name, shows,
// lists and deletes PLUs.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"

#include "platform/fixed4.h"

#include <limits>

namespace zendra::cli {
namespace {

// Shared by every subcommand for malformed input.
constexpr char kUsage[] = "usage: plu add GROUP | plu set NUMBER FIELD=VALUE... | plu show NUMBER "
                          "| plu list [--group G] | plu delete NUMBER";
// The largest qint32, so every number parsed against it fits the `int` casts below.
constexpr qint64 kHighestNumber = std::numeric_limits<qint32>::max();

// Takes exactly one group number, which is checked before the catalogue is opened. The department
// is looked up from the group, so the user never gives it. Prints the new PLU number.
int addPlu(CliContext& context, const QStringList& args) {
    if (args.size() != 1)
        return context.usageError(QString::fromLatin1(kUsage));
    const auto group = parseNumber(args.at(0), 1, kHighestNumber);
    if (!group)
        return context.usageError(QStringLiteral("'%1' is not a group number").arg(args.at(0)));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // An empty result means the group is unknown. The PLU is then not created.
        const auto department = command.ops.lookups.DepartmentOfGroup(int(*group));
        if (!department)
            return command.fail(QStringLiteral("group %1 does not exist").arg(*group));
        const auto number = command.ops.records.NewPLU(*department, int(*group));
        if (!number)
            return command.fail(QStringLiteral("the PLU was not added"));
        command.line(QString::number(*number));
        return kExitOk;
    });
}

// Every FIELD=VALUE argument is parsed before the catalogue is opened. The first malformed one
// ends the command as a usage error, so nothing is written for a partly bad command line.
int setFields(CliContext& context, const QStringList& args) {
    if (args.size() < 2)
        return context.usageError(QString::fromLatin1(kUsage));
    const auto number = parseNumber(args.at(0), 1, kHighestNumber);
    if (!number)
        return context.usageError(QStringLiteral("'%1' is not a PLU number").arg(args.at(0)));
    QList<catalogue::PluFieldValue> values;
    for (const QString& assignment : args.mid(1)) {
        QString error;
        const auto value = catalogue::parsePluAssignment(assignment, &error);
        if (!value)
            return context.usageError(error);
        values.append(*value);
    }
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        QString error;
        // All parsed values go in one call, in the order given. The error text it fills in is
        // printed as the failure.
        if (!command.ops.pluEditor.SetPluFields(*number, values, &error))
            return command.fail(error);
        return kExitOk;
    });
}

// Prints one `name=value` line per field, in the order PluFields returns them.
int showPlu(CliContext& context, const QStringList& args) {
    if (args.size() != 1)
        return context.usageError(QString::fromLatin1(kUsage));
    const auto number = parseNumber(args.at(0), 1, kHighestNumber);
    if (!number)
        return context.usageError(QStringLiteral("'%1' is not a PLU number").arg(args.at(0)));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        const auto fields = command.ops.pluEditor.PluFields(*number);
        if (!fields)
            return command.fail(QStringLiteral("PLU %1 does not exist").arg(*number));
        // Structured binding over the returned pairs; the value text is printed as it is.
        for (const auto& [name, text] : *fields)
            command.line(name + QLatin1Char('=') + text);
        return kExitOk;
    });
}

// Takes the list by value because takeOption removes --group and its value from it. Any argument
// left afterwards is a usage error.
int listPlus(CliContext& context, QStringList args) {
    bool missingValue = false;
    const auto groupText = takeOption(args, QStringLiteral("--group"), &missingValue);
    if (missingValue || !args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    // Left empty when --group is absent, which asks ListPlus for every group.
    std::optional<int> group;
    if (groupText) {
        const auto number = parseNumber(*groupText, 1, kHighestNumber);
        if (!number)
            return context.usageError(QStringLiteral("'%1' is not a group number").arg(*groupText));
        group = int(*number);
    }
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        const auto plus = command.ops.pluEditor.ListPlus(group);
        if (!plus)
            return command.fail(QStringLiteral("the PLUs could not be read"));
        // One tab-separated line per PLU: number, group, price and the name with its padding
        // trimmed. The price goes through Fixed4 to get its text.
        for (const catalogue::PluSummary& plu : *plus)
            command.line(
                QStringLiteral("%1\t%2\t%3\t%4")
                    .arg(plu.number)
                    .arg(plu.group)
                    .arg(platform::Fixed4::fromDouble(plu.price).toString(), plu.name.trimmed()));
        return kExitOk;
    });
}

// Existence is checked first so a missing PLU gives a different message from one that could not be
// deleted.
int deletePlu(CliContext& context, const QStringList& args) {
    if (args.size() != 1)
        return context.usageError(QString::fromLatin1(kUsage));
    const auto number = parseNumber(args.at(0), 1, kHighestNumber);
    if (!number)
        return context.usageError(QStringLiteral("'%1' is not a PLU number").arg(args.at(0)));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        if (!command.ops.lookups.ObjectExists(catalogue::BindingKind::Plu, int(*number)))
            return command.fail(QStringLiteral("PLU %1 does not exist").arg(*number));
        if (!command.ops.deletion.DeletePlu(*number))
            return command.fail(QStringLiteral("PLU %1 was not deleted").arg(*number));
        return kExitOk;
    });
}

} // namespace

// The first argument picks the subcommand, which gets the remaining arguments. An empty or unknown
// action prints the usage.
int runPluCommand(CliContext& context, const QStringList& args) {
    if (args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    const QString action = args.first();
    const QStringList rest = args.mid(1);
    if (action == QLatin1String("add"))
        return addPlu(context, rest);
    if (action == QLatin1String("set"))
        return setFields(context, rest);
    if (action == QLatin1String("show"))
        return showPlu(context, rest);
    if (action == QLatin1String("list"))
        return listPlus(context, rest);
    if (action == QLatin1String("delete"))
        return deletePlu(context, rest);
    // Reached for any word other than the five actions.
    return context.usageError(QString::fromLatin1(kUsage));
}

} // namespace zendra::cli
