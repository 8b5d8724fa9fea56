// zendra-cli bind / unbind: binds an object (label format 1, scroll message 2,
// logotype 4, group 10, picture 20, picture scroll 21) to devices or takes it
// off them, under the rule of its kind (one object of kinds 1, 2, 4 and 21 per
// device; one group per device while GroupToDVC is on).
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"

#include <limits>

namespace zendra::cli {
namespace {

// Shared by bind and unbind. It checks every argument before the catalogue is opened. It then
// reads the object's stored device set, adds the given devices to it or removes them, and saves
// the whole set back. The `bind` flag picks union or subtraction.
int changeBindings(CliContext& context, const QStringList& args, bool bind) {
    const QString usage =
        QStringLiteral("usage: %1 KIND OBJECT DEVICE...  (KIND: 1, 2, 4, 10, 20, 21)")
            .arg(bind ? QStringLiteral("bind") : QStringLiteral("unbind"));
    if (args.size() < 3)
        return context.usageError(usage);
    // The kind is parsed as 0 to 255 and then mapped by bindableKind. A code that fails the parse
    // and a code that is in range but not bindable both end in the same usage error.
    const auto code = parseNumber(args.at(0), 0, 255);
    const auto kind = code ? catalogue::bindableKind(int(*code)) : std::nullopt;
    if (!kind)
        return context.usageError(
            QStringLiteral("'%1' is not a kind that can be bound").arg(args.at(0)));
    const auto object = parseNumber(args.at(1), 1, std::numeric_limits<qint32>::max());
    if (!object)
        return context.usageError(QStringLiteral("'%1' is not an object number").arg(args.at(1)));
    // A set, so a device named twice is counted once. For example, "bind 1 7 3 3" binds device 3
    // once.
    QSet<int> devices;
    for (const QString& text : args.mid(2)) {
        const auto device = parseNumber(text, 1, 255);
        if (!device)
            return context.usageError(QStringLiteral("'%1' is not a device number").arg(text));
        devices.insert(int(*device));
    }
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // The object and every device are checked before the bindings are read. One unknown device
        // fails the command and leaves the stored set untouched.
        if (!command.ops.lookups.ObjectExists(*kind, int(*object)))
            return command.fail(
                QStringLiteral("object %1 of kind %2 does not exist").arg(*object).arg(*code));
        for (int device : devices) {
            if (!command.ops.lookups.DeviceExists(device))
                return command.fail(QStringLiteral("device %1 does not exist").arg(device));
        }
        auto marked = command.ops.bindings.ShowBindings(*kind, int(*object));
        // An empty result means the bindings could not be read, and nothing is saved then.
        if (!marked)
            return command.fail(QStringLiteral("the bindings could not be read"));
        // Binding a device already in the set, or unbinding one not in it, changes nothing but
        // still saves. For example, with {1,2} stored, "bind 2 3" saves {1,2,3} and "unbind 2 3"
        // saves {1}.
        if (bind)
            marked->unite(devices);
        else
            marked->subtract(devices);
        if (!command.ops.bindings.SaveBindings(*kind, int(*object), *marked))
            return command.fail(QStringLiteral("the bindings were not saved"));
        return kExitOk;
    });
}

} // namespace

int runBindCommand(CliContext& context, const QStringList& args) {
    return changeBindings(context, args, true);
}

int runUnbindCommand(CliContext& context, const QStringList& args) {
    return changeBindings(context, args, false);
}

} // namespace zendra::cli
