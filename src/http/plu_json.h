// PLUs as JSON objects: the keys are the field names `zendra-cli plu set` takes
// (TPLU and TPLU2 columns and the aliases PRICE, NAME1..NAME4), plus the texts
// "ingredients" (the 15 INGRNAME lines) and "special_message" (the 8 MESSNAME
// lines), one line per line break. Values must have the column's JSON type;
// null leaves a field as it is (GET shows a field never set as null).
// Pure functions.
#pragma once

#include "catalogue/operations/plu_editing.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace zendra::http {

// The values of a PUT body for PLU `number`; nullopt with one detail per bad
// key ({"field": ..., "message": ...}) otherwise.
std::optional<QList<catalogue::PluFieldValue>>
pluValuesFromJson(const QJsonObject& body, qint64 number, QJsonArray* details);

// The fields of `plu show` as a JSON object with typed values and the two texts.
QJsonObject pluToJson(const QList<QPair<QString, QString>>& fields);

// {"field": field, "message": message}
QJsonObject fieldDetail(const QString& field, const QString& message);

} // namespace zendra::http
