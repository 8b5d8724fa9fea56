// What the API's routes work on: the data module of zendra-cli serve (its
// connection belongs to the server's thread, the thread the routes run on), its
// catalogue operations and the engine.
#pragma once

#include "http/router.h"

namespace zendra::catalogue {
class TDM1;
class CatalogueOperations;
} // namespace zendra::catalogue
namespace zendra::core {
class TEngine;
}

namespace zendra::http {

class JobBoard;
class ApiMetrics;
class DeviceStates;
struct WebAuth;
class EventHub;

struct ApiContext {
    catalogue::TDM1& dm;
    catalogue::CatalogueOperations& ops;
    core::TEngine* engine = nullptr; // null: no engine (jobs refused)
    JobBoard* jobs = nullptr;
    ApiMetrics* metrics = nullptr;
    DeviceStates* states = nullptr; // null: no echo monitor runs
    WebAuth* web = nullptr;         // null: no browser log-in
    EventHub* events = nullptr;     // null: no event stream
};

void addHealthRoutes(Router& router, ApiContext& context);
void addCatalogueRoutes(Router& router, ApiContext& context);
void addPriceRoutes(Router& router, ApiContext& context);
void addJobRoutes(Router& router, ApiContext& context);
void addDeviceRoutes(Router& router, ApiContext& context);
void addSalesRoutes(Router& router, ApiContext& context);
void addMetricsRoutes(Router& router, ApiContext& context);
void addSessionRoutes(Router& router, ApiContext& context);
void addEventRoutes(Router& router, ApiContext& context);
void addDeviceLogRoutes(Router& router, ApiContext& context);
void addWebRoutes(Router& router, ApiContext& context);

} // namespace zendra::http
