// Helpers the route files share: the JSON body, the answer to a failed database
// step (503 while the database cannot be reached, else 500), the right to add
// and delete catalogue entries, and checking an object's keys.
//
// Threads: the server's thread.
#pragma once

#include "http/api_context.h"

#include <QJsonObject>

#include <initializer_list>
#include <optional>

namespace zendra::http {

// The body as a JSON document; nullopt and *refusal (400) when it is not JSON.
std::optional<QJsonDocument> parseJsonBody(const ApiRequest& request, ApiResponse* refusal);
// The body as a JSON object; nullopt and *refusal (400) otherwise.
std::optional<QJsonObject> parseJsonObject(const ApiRequest& request, ApiResponse* refusal);

ApiResponse databaseFailure(ApiContext& context, const QString& what);

// With one group per device only administrators may add or delete catalogue entries.
bool mayAddOrDelete(const ApiContext& context, const ApiRequest& request);
ApiResponse forbidden(const QString& what);

// Starting and stopping device jobs: administrators, and users whose own device
// configuration has an active device (their uploads serve those). Throws
// catalogue::DatabaseError.
bool mayRunJobs(const ApiContext& context, const ApiRequest& request);

// A detail per key of `object` not among `known`; empty when all are known.
QJsonArray unknownKeys(const QJsonObject& object, std::initializer_list<const char*> known);

// The path's {n} number `index` (the router checked it is one).
qint64 pathNumber(const ApiRequest& request, int index = 0);

} // namespace zendra::http
