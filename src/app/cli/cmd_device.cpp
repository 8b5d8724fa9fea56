// zendra-cli device: adds, lists and deletes devices, chooses the devices the
// logged-in user's uploads serve, and clears every busy mark.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"

#include "localisation/language_convertor.h"

namespace zendra::cli {
namespace {

// One usage text serves every action. It is printed for any malformed call, including an unknown
// action word.
constexpr char kUsage[] =
    "usage: device add --ip IP --type CODE --name NAME [--head-width MM] | device list | "
    "device delete NUMBER | device activate NUMBER... [--off] | device unblock";

// args is taken by value because takeOption removes each option and its value from it. Anything
// left over afterwards is an unexpected argument.
int addDevice(CliContext& context, QStringList args) {
    // Shared by all four takeOption calls, so any option given without a value fails the usage
    // check.
    bool missingValue = false;
    const auto ip = takeOption(args, QStringLiteral("--ip"), &missingValue);
    const auto typeText = takeOption(args, QStringLiteral("--type"), &missingValue);
    const auto name = takeOption(args, QStringLiteral("--name"), &missingValue);
    const auto widthText = takeOption(args, QStringLiteral("--head-width"), &missingValue);
    // --ip, --type and --name are required; --head-width may be left out.
    if (missingValue || !args.isEmpty() || !ip || !typeText || !name)
        return context.usageError(QString::fromLatin1(kUsage));
    // Type codes are range-checked here too. An InvalidType result from AddDevice gets the same
    // message.
    const auto type = parseNumber(*typeText, 0, 14);
    if (!type)
        return context.usageError(QStringLiteral("device type codes are 0 to 14"));
    if (name->trimmed().isEmpty() || name->size() > 255)
        return context.usageError(QStringLiteral("a device name has 1 to 255 characters"));
    // The head width used when --head-width is absent.
    qint64 headWidth = 75;
    if (widthText) {
        // The range 60 to 75 alone would accept 61 to 74. The extra test keeps only the two exact
        // widths, so 70 is refused.
        const auto width = parseNumber(*widthText, 60, 75);
        if (!width || (*width != 60 && *width != 75))
            return context.usageError(QStringLiteral("the head width is 60 or 75"));
        headWidth = *width;
    }
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // text-lookup text: setup
        const auto text = [&command](int number, const char* english) {
            return command.dm.texts().GetText(QStringLiteral("setup"), number,
                                              QString::fromUtf8(english));
        };
        switch (command.ops.devices.AddDevice(*ip, int(*type), *name, int(headWidth))) {
        case catalogue::AddDeviceResult::Added:
            // The printed number is derived from the IP by deviceNumberFromIp, not returned by
            // AddDevice.
            command.line(QString::number(*catalogue::deviceNumberFromIp(*ip)));
            return kExitOk;
        case catalogue::AddDeviceResult::InvalidIp:
            return command.fail(text(41, "Invalid IP adress format"));
        case catalogue::AddDeviceResult::DuplicateIp:
            return command.fail(text(45, "Duplicate scale number"));
        case catalogue::AddDeviceResult::DuplicateName:
            return command.fail(text(47, "Duplicate scale name"));
        case catalogue::AddDeviceResult::DuplicateNumber:
            return command.fail(text(49, "Duplicate scale number"));
        case catalogue::AddDeviceResult::InvalidType:
            return command.fail(QStringLiteral("device type codes are 0 to 14"));
        // Failed leaves the switch and falls to the generic message below, as does any result not
        // listed.
        case catalogue::AddDeviceResult::Failed:
            break;
        }
        return command.fail(QStringLiteral("the device was not added"));
    });
}

int listDevices(CliContext& context, const QStringList& args) {
    if (!args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        const auto devices = command.ops.devices.ListDevices();
        // Activity is per user, so the same device can show "active" for one login and not for
        // another.
        const auto active = command.ops.devices.ActiveDevices(command.dm.currentUser().number);
        // If either read fails, no device line is printed at all rather than a partial list.
        if (!devices || !active)
            return command.fail(QStringLiteral("the devices could not be read"));
        // Number, IP, type code, name, then "active" when the logged-in user's
        // uploads serve it and "busy" while an upload holds it.
        for (const catalogue::DeviceRecord& device : *devices)
            command.line(
                QStringLiteral("%1\t%2\t%3\t%4%5%6")
                    .arg(device.number)
                    .arg(device.ip)
                    .arg(device.type)
                    .arg(device.name,
                         active->contains(device.number) ? QStringLiteral("\tactive") : QString(),
                         device.busy ? QStringLiteral("\tbusy") : QString()));
        return kExitOk;
    });
}

int deleteDevice(CliContext& context, const QStringList& args) {
    // Exactly one argument from 1 to 255 is accepted; any other count or value is a usage error.
    const auto number = args.size() == 1 ? parseNumber(args.at(0), 1, 255) : std::nullopt;
    if (!number)
        return context.usageError(QString::fromLatin1(kUsage));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // Existence is checked first so that an unknown number gets its own message instead of the
        // deletion failure.
        if (!command.ops.lookups.DeviceExists(int(*number)))
            return command.fail(QStringLiteral("device %1 does not exist").arg(*number));
        if (!command.ops.deletion.DeleteDevice(int(*number)))
            return command.fail(QStringLiteral("device %1 was not deleted").arg(*number));
        return kExitOk;
    });
}

int activateDevices(CliContext& context, QStringList args) {
    // --off may stand anywhere among the numbers, and removeAll drops every copy. Its presence
    // switches the listed devices off instead of on.
    const bool off = args.removeAll(QStringLiteral("--off")) > 0;
    if (args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    // A list, not a set, so a repeated number is simply set twice to the same value.
    QList<int> devices;
    for (const QString& text : args) {
        const auto number = parseNumber(text, 1, 255);
        if (!number)
            return context.usageError(QStringLiteral("'%1' is not a device number").arg(text));
        devices << int(*number);
    }
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // All numbers are checked before any change, so an unknown device leaves every device as
        // it was. A failing SetUploadActive, however, stops the second loop with the earlier
        // devices already changed.
        for (int device : devices) {
            if (!command.ops.lookups.DeviceExists(device))
                return command.fail(QStringLiteral("device %1 does not exist").arg(device));
        }
        // The change applies only to the logged-in user's upload choice for each device.
        const int user = command.dm.currentUser().number;
        for (int device : devices) {
            if (!command.ops.devices.SetUploadActive(user, device, !off))
                return command.fail(QStringLiteral("device %1 was not changed").arg(device));
        }
        return kExitOk;
    });
}

int unblockDevices(CliContext& context, const QStringList& args) {
    if (!args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // UnblockAll is called once with no device list, and its boolean alone decides the exit
        // code.
        return command.ops.busyFlag.UnblockAll()
                   ? kExitOk
                   : command.fail(QStringLiteral("the devices were not unblocked"));
    });
}

} // namespace

int runDeviceCommand(CliContext& context, const QStringList& args) {
    if (args.isEmpty())
        return context.usageError(QString::fromLatin1(kUsage));
    const QString action = args.first();
    // The action word is dropped here, so each handler checks only its own arguments.
    const QStringList rest = args.mid(1);
    if (action == QLatin1String("add"))
        return addDevice(context, rest);
    if (action == QLatin1String("list"))
        return listDevices(context, rest);
    if (action == QLatin1String("delete"))
        return deleteDevice(context, rest);
    if (action == QLatin1String("activate"))
        return activateDevices(context, rest);
    if (action == QLatin1String("unblock"))
        return unblockDevices(context, rest);
    return context.usageError(QString::fromLatin1(kUsage));
}

} // namespace zendra::cli
