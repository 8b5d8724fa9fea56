// zendra-cli logo / picture / labelformat: stores logo and picture bitmaps after
// their checks, and label formats read from a directory holding F34.dat and F38.dat.
#include "app/cli/catalogue_cli.h"
#include "app/cli/commands.h"

#include "catalogue/operations/label_format_files.h"
#include "localisation/language_convertor.h"

namespace zendra::cli {
namespace {

// Why a bitmap was refused, for the terminal.
QString refusal(catalogue::BitmapCheck check, bool logo) {
    // Maps each refusal to a sentence; `logo` picks which size rule the WrongSize text names,
    // since logos and pictures are checked against different limits.
    switch (check) {
    case catalogue::BitmapCheck::NotMonochrome:
        return QStringLiteral("the file is not a monochrome BMP");
    case catalogue::BitmapCheck::WrongSize:
        return logo ? QStringLiteral("a logo must measure 128 x 64 pixels")
                    : QStringLiteral("a picture must be at most 64 pixels wide and 264 high");
    case catalogue::BitmapCheck::Unreadable:
        return QStringLiteral("the file cannot be read");
    case catalogue::BitmapCheck::Ok:
        break;
    }
    // Reached for Ok and for any value not listed above. A failed store whose check was left at Ok
    // therefore still prints a general sentence instead of an empty one.
    return QStringLiteral("the file was not stored");
}

} // namespace

// Accepts exactly `add FILE` and rejects anything else before the catalogue is opened. On success
// it prints the new logo's id on one line.
int runLogoCommand(CliContext& context, const QStringList& args) {
    if (args.size() != 2 || args.at(0) != QLatin1String("add"))
        return context.usageError(QStringLiteral("usage: logo add FILE"));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // Starts at Ok so that, if AddLogotype fails without setting the check, refusal falls
        // through to its general sentence.
        catalogue::BitmapCheck check = catalogue::BitmapCheck::Ok;
        const auto id = command.ops.media.AddLogotype(args.at(1), &check);
        if (!id)
            return command.fail(refusal(check, true));
        command.line(QString::number(*id));
        return kExitOk;
    });
}

int runPictureCommand(CliContext& context, const QStringList& args) {
    if (args.size() != 3 || args.at(0) != QLatin1String("add"))
        return context.usageError(QStringLiteral("usage: picture add FILE NAME"));
    const QString name = args.at(2);
    // A name of only spaces is refused, but a valid name is passed on untrimmed. The length counts
    // QString characters, so 128 passes and 129 is refused.
    if (name.trimmed().isEmpty() || name.size() > 128)
        return context.usageError(QStringLiteral("a picture name has 1 to 128 characters"));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        catalogue::BitmapCheck check = catalogue::BitmapCheck::Ok;
        const auto number = command.ops.media.AddPicture(args.at(1), name, &check);
        if (!number)
            return command.fail(refusal(check, false));
        command.line(QString::number(*number));
        return kExitOk;
    });
}

int runLabelformatCommand(CliContext& context, const QStringList& args) {
    if (args.size() != 3 || args.at(0) != QLatin1String("add"))
        return context.usageError(QStringLiteral("usage: labelformat add DIR NAME"));
    const QString directory = args.at(1);
    const QString name = args.at(2);
    if (name.trimmed().isEmpty() || name.size() > 255)
        return context.usageError(QStringLiteral("a label format name has 1 to 255 characters"));
    return runWithCatalogue(context, [&](CatalogueCommand& command) {
        // Checked inside the catalogue run because the refusal text comes from the localised
        // texts, with the English sentence as fallback.
        if (!catalogue::isLabelFormatDirectory(directory))
            return command.fail(command.dm.texts().GetText(
                QStringLiteral("selecfil"), 8,
                QStringLiteral("No label format files found in this directory")));
        // A result of 0 means no number is available. Otherwise AddLabelFormat gets one less than
        // the number returned; for example, 5 passes 4.
        const int next = command.ops.numbering.NextLabelFormatNumber();
        if (next == 0)
            return command.fail(QStringLiteral("the label format was not added"));
        const auto id = command.ops.labelFormats.AddLabelFormat(next - 1, directory, name);
        if (!id)
            return command.fail(QStringLiteral("the label format was not added"));
        command.line(QString::number(*id));
        return kExitOk;
    });
}

} // namespace zendra::cli
