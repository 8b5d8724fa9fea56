// Label format storage; see label_formats.h.
#include "catalogue/operations/label_formats.h"

#include "catalogue/operations/label_format_files.h"
#include "catalogue/operations/sql_support.h"

#include <QSqlQuery>

namespace zendra::catalogue {

// Both files are read before the database is touched, so an unreadable directory stores nothing
// and returns nullopt after reportUnreadable. The caller supplies the current highest ID, and this
// method does not check it.
std::optional<int> LabelFormats::AddLabelFormat(int currentMaximum, const QString& directory,
                                                const QString& name) const {
    const auto texts = readLabelFormatDirectory(directory);
    if (!texts) {
        reportUnreadable(directory);
        return std::nullopt;
    }
    // The caller's maximum is trusted as given: for example, currentMaximum 7 stores the row under
    // ID 8.
    const int id = currentMaximum + 1;
    try {
        // Column names and values pair up by position, so the two lists must keep the same order.
        insertRow(context_.db(), QStringLiteral("LFormat"),
                  {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("LFormat34Text"),
                   QStringLiteral("LFormat38Text")},
                  {id, name, texts->format34, texts->format38});
        return id;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(213, "Working with label formats table", error.message());
        return std::nullopt;
    }
}

// The files are read first, as in AddLabelFormat, so an unreadable directory changes nothing. An
// ID with no row is not reported; it simply gives false.
bool LabelFormats::UpdateLabelFormat(int id, const QString& directory, const QString& name) const {
    const auto texts = readLabelFormatDirectory(directory);
    if (!texts) {
        reportUnreadable(directory);
        return false;
    }
    try {
        QSqlQuery query = runSql(context_.db(),
                                 QStringLiteral("update LFormat set Name = ?, LFormat34Text = ?, "
                                                "LFormat38Text = ? where ID = ?"),
                                 {name, texts->format34, texts->format38, id});
        // A count of zero gives false, and so does -1, which Qt returns when the driver cannot
        // tell.
        return query.numRowsAffected() > 0;
    } catch (const DatabaseError& error) {
        context_.reportDatabaseError(213, "Working with label formats table", error.message());
        return false;
    }
}

std::optional<LabelFormatEntry> LabelFormats::PreviousLabelFormat(int id) const {
    return adjacent(id, false);
}

std::optional<LabelFormatEntry> LabelFormats::NextLabelFormat(int id) const {
    return adjacent(id, true);
}

// Forward picks the smallest ID above `id`, and backward picks the largest ID below it, through
// the descending order and limit 1. The given ID need not exist: with IDs 2, 5 and 9, id 6 gives 9
// forward and 5 backward.
std::optional<LabelFormatEntry> LabelFormats::adjacent(int id, bool forward) const {
    try {
        QSqlQuery query = runSql(
            context_.db(),
            forward
                ? QStringLiteral("select ID, Name from LFormat where ID > ? order by ID limit 1")
                : QStringLiteral(
                      "select ID, Name from LFormat where ID < ? order by ID desc limit 1"),
            {id});
        // Having no row past `id` is the normal end of the walk, so it is not reported.
        if (!query.next())
            return std::nullopt;
        return LabelFormatEntry{query.value(0).toInt(), query.value(1).toString()};
    } catch (const DatabaseError& error) {
        // Failures are reported under text number 216 when walking forward and 213 when walking
        // backward.
        context_.reportDatabaseError(forward ? 216 : 213, "Working with label formats table",
                                     error.message());
        return std::nullopt;
    }
}

// The title comes from dmText under number 213, and the message ends with the directory as given.
void LabelFormats::reportUnreadable(const QString& directory) const {
    context_.errors.report(
        {context_.dmText(213, "Working with label formats table"),
         QStringLiteral("No label format files found in this directory: ") + directory});
}

} // namespace zendra::catalogue
