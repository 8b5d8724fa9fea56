// The simulated packer's FTP server (see packer_simulator.h).
#include "packer_simulator.h"

#include <QHostAddress>
#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace zendra::devsim {
namespace {

// Runs an FTP server as a child `/usr/bin/python3` process that executes the embedded pyftpdlib
// script, and ends it again. `start` checks that the address is IPv4 loopback and that the port is
// in range. It then turns the fault switches into a comma-separated argument, launches the
// interpreter and passes the password on stdin. It blocks until the script prints its "listening
// PORT" line and keeps the port reported there. `stop`, which the destructor also runs, ends the
// child. A non-null `process_` means a child is running, and `port()` only shows a port picked by
// the system after `start` has returned true.
constexpr int kStartWaitMs = 15000;

// Run as `python3 -c SCRIPT ip port dir user faults`; the password comes on
// stdin so that it never shows in the process list. Prints "listening PORT"
// once it accepts connections.
const char* const kServerScript = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed
from pyftpdlib.handlers import FTPHandler, DTPHandler
from pyftpdlib.servers import FTPServer

ip, port, root, user, faults = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
password = sys.stdin.readline().rstrip("\n")
faults = set(f for f in faults.split(",") if f)
logging.basicConfig(level=logging.WARNING)

class Authorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if "refuse-login" in faults:
            raise AuthenticationFailed("Login refused.")
        DummyAuthorizer.validate_authentication(self, username, password, handler)

class DroppingDTP(DTPHandler):
    def _drop(self):
        self._resp = ("426 Connection closed; transfer aborted.", logging.warning)
        self.close()
    def handle_read(self):
        DTPHandler.handle_read(self)
        if not self._closed and self.tot_bytes_received > 0:
            self._drop()
    handle_read_event = handle_read
    def initiate_send(self):
        DTPHandler.initiate_send(self)
        if not self._closed and self.tot_bytes_sent > 0:
            self._drop()

authorizer = Authorizer()
authorizer.add_user(user, password, root, perm="elr" if "refuse-writes" in faults else "elradfmw")
class Handler(FTPHandler):
    pass
Handler.authorizer = authorizer
Handler.permit_foreign_addresses = False
if "drop-data" in faults:
    Handler.dtp_handler = DroppingDTP
server = FTPServer((ip, port), Handler)
print("listening %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5, handle_exit=True)
)PY";

} // namespace

PackerSimulator::PackerSimulator(QString ip, QString directory, int port, PackerFaults faults,
                                 QString user, QString password)
    : ip_(std::move(ip)), directory_(std::move(directory)), port_(port), faults_(faults),
      user_(std::move(user)), password_(std::move(password)) {}

PackerSimulator::~PackerSimulator() {
    stop();
}

// Failures after the child is launched go through `reset` or `stop`, so a later `start` or `stop`
// never finds a half-started child.
bool PackerSimulator::start(QString* error) {
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QHostAddress address;
    if (!address.setAddress(ip_) || address.protocol() != QAbstractSocket::IPv4Protocol ||
        !address.isInSubnet(QHostAddress(QStringLiteral("127.0.0.0")), 8))
        return fail(QStringLiteral("%1 is not a loopback address (127.0.0.0/8)").arg(ip_));
    // Port 0 passes here; the script then binds a free port, which is read back below.
    if (port_ < 0 || port_ > 65535)
        return fail(QStringLiteral("port %1 is out of range").arg(port_));

    // Only switches that are set are listed; the script drops empty pieces of the split, so with
    // none set it runs without faults.
    QStringList faults;
    if (faults_.refuseLogin)
        faults << QStringLiteral("refuse-login");
    if (faults_.refuseWrites)
        faults << QStringLiteral("refuse-writes");
    if (faults_.dropData)
        faults << QStringLiteral("drop-data");

    process_ = std::make_unique<QProcess>();
    // The script's stderr, with its warnings and any Python traceback, goes straight to this
    // process's stderr, so stdout carries only the listening line read below.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The modifier runs in the child after the fork and before python3 replaces it, so the signal
    // mask and death signal apply to the server, not to this process.
    process_->setChildProcessModifier([] {
        // The server must stop on SIGTERM even when the caller blocks it for
        // itself, and must not outlive a caller that is killed.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    // Debian's interpreter: the one first on PATH may lack pyftpdlib.
    process_->start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QString::fromUtf8(kServerScript), ip_,
                     QString::number(port_), directory_, user_, faults.join(QLatin1Char(','))});
    if (!process_->waitForStarted(kStartWaitMs)) {
        process_.reset();
        return fail(QStringLiteral("/usr/bin/python3 cannot be started"));
    }
    // The script reads exactly one line for the password and strips its newline. Closing the write
    // channel afterwards gives it end of input on stdin.
    process_->write(password_.toUtf8() + "\n");
    process_->closeWriteChannel();
    QByteArray line;
    // Each wait may last `kStartWaitMs`, and the loop keeps reading until a newline arrives,
    // because the line can come in more than one piece.
    while (!line.contains('\n')) {
        if (!process_->waitForReadyRead(kStartWaitMs)) {
            stop();
            return fail(QStringLiteral("the FTP server did not start on %1:%2 (is "
                                       "python3-pyftpdlib installed, is the port free?)")
                            .arg(ip_)
                            .arg(port_));
        }
        line += process_->readAll();
    }
    // For "listening 40123\n" the words are "listening" and "40123", so `port_` becomes 40123 even
    // when 0 was asked for.
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.size() != 2 || words[0] != "listening") {
        stop();
        return fail(QStringLiteral("the FTP server said: %1").arg(QString::fromUtf8(line)));
    }
    port_ = words[1].toInt();
    return true;
}

void PackerSimulator::stop() {
    if (!process_)
        return;
    // SIGTERM first lets the script's `serve_forever` leave cleanly. After 5 s without an exit,
    // SIGKILL follows with another wait of up to 5 s. The `QProcess` is dropped whatever the
    // outcome.
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    process_.reset();
}

} // namespace zendra::devsim
