// POST /api/v1/prices: many price changes (and other PLU fields) in one
// transaction, all or nothing. The body is an array of {"plu": N, "price": X,
// ...}; every refused row is listed (400 for bad values, 404 when the only
// faults are PLUs that do not exist) and none is stored then.
#include "catalogue/operations/catalogue_operations.h"
#include "http/plu_json.h"
#include "http/route_support.h"

#include <cmath>

namespace zendra::http {
namespace {

// Builds one refusal entry for a row: the field detail plus the row's index in the array and, when
// the row had a "plu" value, that value as it was sent.
QJsonObject rowDetail(qsizetype index, const QJsonValue& plu, const QString& field,
                      const QString& message) {
    QJsonObject detail = fieldDetail(field, message);
    detail.insert(QStringLiteral("row"), index);
    // Rows that are not objects pass Undefined, so their detail carries no "plu" key.
    if (!plu.isUndefined())
        detail.insert(QStringLiteral("plu"), plu);
    return detail;
}

// Runs in the server's write group (write_group.h): a database failure throws.
ApiResponse postPrices(ApiContext& context, ApiRequest& request) {
    // Filled by parseJsonBody only when it refuses the body.
    ApiResponse refusal;
    const auto document = parseJsonBody(request, &refusal);
    if (!document)
        return refusal;
    if (!document->isArray())
        return errorResponse(400, QStringLiteral("the body must be a JSON array of price rows"));
    const QJsonArray rows = document->array();
    if (rows.isEmpty())
        return errorResponse(400, QStringLiteral("the body holds no rows"));

    QJsonArray details;
    // One entry per accepted row, in array order; the whole list goes to SetManyPlusInTransaction
    // in one call, so all rows are stored together or none is.
    QList<QPair<qint64, QList<catalogue::PluFieldValue>>> changes;
    changes.reserve(rows.size());
    // Maps each PLU number to the first row that named it; it is used to report duplicates and to
    // point a missing PLU back at its row.
    QHash<qint64, qsizetype> rowOf;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (!rows[index].isObject()) {
            details.append(rowDetail(index, QJsonValue::Undefined, QString(),
                                     QStringLiteral("a row must be a JSON object")));
            continue;
        }
        QJsonObject row = rows[index].toObject();
        // take removes "plu", so only the PLU field keys remain for pluValuesFromJson.
        const QJsonValue plu = row.take(QStringLiteral("plu"));
        // A missing or non-number value yields -1, which the range check refuses; e.g. 12.5 fails
        // the floor test and 1e10 fails the upper bound.
        const double number = plu.toDouble(-1);
        if (!plu.isDouble() || number < 1 || number > 2147483647 || std::floor(number) != number) {
            details.append(rowDetail(index, plu, QStringLiteral("plu"),
                                     QStringLiteral("plu must be a whole number from 1")));
            continue;
        }
        // A second row for the same PLU is refused, not merged; e.g. rows 0 and 3 both with plu 7
        // give "PLU 7 is also in row 0" on row 3.
        if (rowOf.contains(qint64(number))) {
            details.append(rowDetail(index, plu, QStringLiteral("plu"),
                                     QStringLiteral("PLU %1 is also in row %2")
                                         .arg(qint64(number))
                                         .arg(rowOf.value(qint64(number)))));
            continue;
        }
        rowOf.insert(qint64(number), index);
        // A missing price is reported, but the row's other fields are still checked, so one
        // response lists every fault of the row.
        if (!row.contains(QStringLiteral("price")))
            details.append(rowDetail(index, plu, QStringLiteral("price"),
                                     QStringLiteral("price is required")));
        QJsonArray fieldErrors;
        const auto values = pluValuesFromJson(row, qint64(number), &fieldErrors);
        for (const QJsonValue& error : fieldErrors) {
            const QJsonObject detail = error.toObject();
            details.append(rowDetail(index, plu, detail.value(QStringLiteral("field")).toString(),
                                     detail.value(QStringLiteral("message")).toString()));
        }
        // values is nullopt when a field was refused; those faults are already in details, so
        // nothing is stored below.
        if (values)
            changes.append({qint64(number), *values});
    }
    // Every row is checked before the database is touched.
    if (!details.isEmpty())
        return errorResponse(400, QStringLiteral("no price was stored"), details);

    QList<qint64> missing;
    QString error;
    // Any result other than Updated means nothing was stored.
    if (context.ops.pluEditor.SetManyPlusInTransaction(changes, &missing, &error) ==
        catalogue::PutPluResult::Updated)
        return jsonResponse(200, QJsonObject{{QStringLiteral("updated"), changes.size()}});
    // With no missing PLU the error text is split at its first colon into field and message, e.g.
    // "PRICE: out of range" gives field "PRICE" and message "out of range".
    if (missing.isEmpty())
        return errorResponse(400, QStringLiteral("no price was stored"),
                             QJsonArray{fieldDetail(error.section(QLatin1Char(':'), 0, 0),
                                                    error.section(QLatin1Char(':'), 1).trimmed())});
    // Each missing PLU is reported on the row that named it, found through rowOf.
    for (const qint64 number : missing)
        details.append(rowDetail(rowOf.value(number), number, QStringLiteral("plu"),
                                 QStringLiteral("PLU %1 does not exist").arg(number)));
    return errorResponse(404, QStringLiteral("no price was stored"), details);
}

} // namespace

void addPriceRoutes(Router& router, ApiContext& context) {
    // The final true marks the route as grouped, so it runs in the server's shared write
    // transaction.
    router.add({"POST", QStringLiteral("/api/v1/prices"), Access::Token,
                [&context](ApiRequest& request) { return postPrices(context, request); }, true});
}

} // namespace zendra::http
