// Connects the engine to the request socket: a request name received from any
// process of the same user raises that engine request, and the sender hears
// whether it was taken or dropped because a job runs.
#pragma once

#include "platform/request_socket.h"

#include <QString>
#include <memory>

namespace zendra::core {

class TEngine;

// Listens for the engine's request names; null with *error when another engine
// of this user already runs or the socket cannot be made. The engine must
// outlive the returned server.
std::unique_ptr<platform::RequestServer> listenForEngineRequests(TEngine& engine, QString* error,
                                                                 const QString& directory = {});

} // namespace zendra::core
