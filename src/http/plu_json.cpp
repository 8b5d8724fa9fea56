// PLUs as JSON; see plu_json.h.
#include "http/plu_json.h"

#include "catalogue/schema.h"

#include <QHash>
#include <QJsonValue>

#include <cmath>

namespace zendra::http {
namespace {

// Maps one JSON key to a run of numbered columns: "ingredients" covers INGRNAME1 to INGRNAME15,
// and "special_message" covers MESSNAME1 to MESSNAME8.
struct TextLines {
    const char* key;
    const char* prefix;
    int lines;
};
constexpr TextLines kTexts[] = {{"ingredients", "INGRNAME", 15},
                                {"special_message", "MESSNAME", 8}};

// The JSON value as the text `plu set` parses, or nullopt when its JSON type
// does not fit the column.
std::optional<QString> textFor(const QJsonValue& value, catalogue::FieldType type) {
    using catalogue::FieldType;
    switch (type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Float: {
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // Whole numbers below 1e15 in size are written without a decimal point, e.g. 12.0 gives
        // "12", even for a Float column. Other numbers keep 15 significant digits, e.g. 12.5 gives
        // "12.5" and 1e20 gives "1e+20".
        if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 15);
    }
    case FieldType::Boolean:
        if (!value.isBool())
            return std::nullopt;
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Every other column type, DateTime included, takes a JSON string.
    default:
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }
}

// Groups the types the same way textFor does, so the error names the JSON type textFor would have
// accepted.
const char* typeName(catalogue::FieldType type) {
    using catalogue::FieldType;
    switch (type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Float:
        return "a number";
    case FieldType::Boolean:
        return "true or false";
    default:
        return "a string";
    }
}

// Splits a text into the numbered lines; false when it has too many or too long lines.
bool addLines(const TextLines& text, const QJsonValue& value,
              QList<catalogue::PluFieldValue>* values, QJsonArray* details) {
    const QString key = QString::fromLatin1(text.key);
    if (!value.isString()) {
        details->append(fieldDetail(key, key + QStringLiteral(" must be a string")));
        return false;
    }
    const QStringList lines = value.toString().split(QLatin1Char('\n'));
    if (lines.size() > text.lines) {
        details->append(
            fieldDetail(key, QStringLiteral("%1 has at most %2 lines").arg(key).arg(text.lines)));
        return false;
    }
    bool ok = true;
    // Every numbered column gets an assignment, and lines not given get empty text. So "a\nb" for
    // ingredients sets INGRNAME1 and INGRNAME2 and empties INGRNAME3 to INGRNAME15.
    for (int line = 1; line <= text.lines; ++line) {
        const QString field = QString::fromLatin1(text.prefix) + QString::number(line);
        const QString lineText = line <= lines.size() ? lines[line - 1] : QString();
        QString error;
        const auto parsed =
            catalogue::parsePluAssignment(field + QLatin1Char('=') + lineText, &error);
        // A bad line is reported and the remaining lines are still checked, so one reply lists
        // every faulty line.
        if (!parsed) {
            details->append(fieldDetail(key, QStringLiteral("line %1: %2").arg(line).arg(error)));
            ok = false;
            continue;
        }
        values->append(*parsed);
    }
    return ok;
}

} // namespace

QJsonObject fieldDetail(const QString& field, const QString& message) {
    return QJsonObject{{QStringLiteral("field"), field}, {QStringLiteral("message"), message}};
}

std::optional<QList<catalogue::PluFieldValue>>
pluValuesFromJson(const QJsonObject& body, qint64 number, QJsonArray* details) {
    QList<catalogue::PluFieldValue> values;
    // Problems go into details and the loop carries on, so one reply reports every bad field. The
    // result is nullopt when this call added any detail, even if values already holds good
    // assignments.
    const qsizetype before = details->size();
    for (auto it = body.begin(); it != body.end(); ++it) {
        const QString key = it.key();
        const TextLines* text = nullptr;
        for (const TextLines& candidate : kTexts)
            if (key == QLatin1String(candidate.key))
                text = &candidate;
        // The result of addLines is not needed here, since its errors already sit in details and
        // are caught by the count below.
        if (text) {
            addLines(*text, it.value(), &values, details);
            continue;
        }
        // PLUNUMBER, in any letter case, must equal the number from the path and never becomes an
        // assignment; a mismatch or a non-number is only reported.
        if (key.compare(QLatin1String("PLUNUMBER"), Qt::CaseInsensitive) == 0) {
            if (!it.value().isDouble() || it.value().toDouble() != double(number))
                details->append(
                    fieldDetail(key, QStringLiteral("PLUNUMBER must be the number in the path")));
            continue;
        }
        const catalogue::FieldDef* column = catalogue::findPluField(key);
        if (!column) {
            details->append(fieldDetail(key, QStringLiteral("unknown PLU field '%1'").arg(key)));
            continue;
        }
        // GET shows a field never set as null, and the change time, which only
        // a write sets; sent back, they stay as they are.
        if (it.value().isNull() || column->type == catalogue::FieldType::DateTime)
            continue;
        const std::optional<QString> textValue = textFor(it.value(), column->type);
        if (!textValue) {
            details->append(fieldDetail(
                key,
                QStringLiteral("%1 must be %2").arg(key, QLatin1String(typeName(column->type)))));
            continue;
        }
        QString error;
        const auto parsed =
            catalogue::parsePluAssignment(key + QLatin1Char('=') + *textValue, &error);
        // Every value goes through the same "NAME=value" parser as a numbered text line, and any
        // error it gives is reported under the JSON key.
        if (!parsed) {
            details->append(fieldDetail(key, error));
            continue;
        }
        values.append(*parsed);
    }
    if (details->size() != before)
        return std::nullopt;
    return values;
}

namespace {

// The type of each PLU field by name, made once: every PUT answers with all of them.
const QHash<QString, catalogue::FieldType>& pluFieldTypes() {
    // The static local is built once, on the first call, and C++ makes that start-up thread-safe.
    // TPLU is read after TPLU2, so a name found in both takes TPLU's type; a table that is not
    // found is skipped.
    static const QHash<QString, catalogue::FieldType> types = [] {
        QHash<QString, catalogue::FieldType> made;
        for (const char* tableName : {"TPLU2", "TPLU"})
            if (const catalogue::TableDef* table = catalogue::findTable(QLatin1String(tableName)))
                for (const catalogue::FieldDef& field : table->fields)
                    made.insert(field.name, field.type);
        return made;
    }();
    return types;
}

// The line (1 based) of a numbered text field such as INGRNAME12; 0 when the name is not one.
int lineOf(const QString& name, QLatin1StringView prefix, int lines) {
    // Examples with prefix INGRNAME and 15 lines: INGRNAME12 gives 12, while INGRNAME16, INGRNAME0
    // and INGRNAMEX give 0.
    if (!name.startsWith(prefix))
        return 0;
    bool ok = false;
    const int line = QStringView(name).mid(prefix.size()).toInt(&ok);
    return ok && line >= 1 && line <= lines ? line : 0;
}

} // namespace

QJsonObject pluToJson(const QList<QPair<QString, QString>>& fields) {
    QJsonObject object;
    // Fifteen and eight empty slots, one for each numbered column, filled as those columns come
    // by.
    QStringList ingredients(15);
    QStringList messages(8);
    const QHash<QString, catalogue::FieldType>& types = pluFieldTypes();
    for (const auto& [name, text] : fields) {
        using catalogue::FieldType;
        // A name without a known type is treated as text.
        const FieldType type = types.value(name, FieldType::Text);
        // A null value in a non-text column becomes JSON null, which pluValuesFromJson skips when
        // it is sent back.
        if (text.isNull() && type != FieldType::Text) {
            object.insert(name, QJsonValue::Null);
        } else if (type == FieldType::Integer || type == FieldType::SmallInt ||
                   type == FieldType::Word) {
            // Numbers are converted from their text; toLongLong gives 0 for text that is not a
            // whole number.
            object.insert(name, text.toLongLong());
        } else if (type == FieldType::Float) {
            object.insert(name, text.toDouble());
        } else if (type == FieldType::Boolean) {
            // Only the exact text "true" gives true.
            object.insert(name, text == QLatin1String("true"));
        } else {
            object.insert(name, text);
        }
        // Numbered columns appear both under their own names and in the joined texts.
        if (const int line = lineOf(name, QLatin1StringView("INGRNAME"), 15))
            ingredients[line - 1] = text;
        else if (const int message = lineOf(name, QLatin1StringView("MESSNAME"), 8))
            messages[message - 1] = text;
    }
    const auto joined = [](QStringList lines) {
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.join(QLatin1Char('\n'));
    };
    object.insert(QStringLiteral("ingredients"), joined(ingredients));
    object.insert(QStringLiteral("special_message"), joined(messages));
    return object;
}

} // namespace zendra::http
