// The environment of the programs Zendra starts (the labeller totals program and
// whatever that starts in turn): Zendra's own, less its secrets. Passwords given
// to zendra-cli through the environment and the database client's password are
// for Zendra alone; a child has no business reading them.
//
// Threads: any.
#pragma once

#include <QProcessEnvironment>

namespace zendra::platform {

// `from` without Zendra's secrets: every ZENDRA_* variable (the password
// variables, and a database address that may carry a password) and PGPASSWORD.
QProcessEnvironment childProcessEnvironment(const QProcessEnvironment& from);
// The same for this process's environment.
QProcessEnvironment childProcessEnvironment();

} // namespace zendra::platform
