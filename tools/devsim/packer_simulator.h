// A simulated packer for tests and demos: a real FTP server on its own loopback
// address, serving one directory with the packer's user name and password, so
// uploads land there as files and a report file dropped there can be read. The
// server is Debian's pyftpdlib under /usr/bin/python3, run as a child process
// that lives as long as the simulator object. Fault switches refuse the login,
// refuse writes, or close the data connection in the middle of a file.
//
// Threads: use an object from the thread that made it.
#pragma once

#include <QString>

#include <memory>

class QProcess;

namespace zendra::devsim {

struct PackerFaults {
    bool refuseLogin = false;  // every login answered 530
    bool refuseWrites = false; // the user may read and list, not store
    bool dropData = false;     // data connections closed after their first block
};

class PackerSimulator {
public:
    static constexpr const char* kDefaultUser = "IU4851SV";
    static constexpr const char* kDefaultPassword = "MXLPR27";

    // `ip` must lie in 127.0.0.0/8; `port` 0 picks a free port.
    PackerSimulator(QString ip, QString directory, int port = 0, PackerFaults faults = {},
                    QString user = QString::fromLatin1(kDefaultUser),
                    QString password = QString::fromLatin1(kDefaultPassword));
    ~PackerSimulator();
    PackerSimulator(const PackerSimulator&) = delete;
    PackerSimulator& operator=(const PackerSimulator&) = delete;

    // Starts the server and waits until it listens; false (and *error) when it
    // cannot (address refused, port taken, pyftpdlib missing).
    bool start(QString* error = nullptr);
    void stop();

    const QString& ip() const { return ip_; }
    const QString& directory() const { return directory_; }
    int port() const { return port_; }

private:
    QString ip_;
    QString directory_;
    int port_;
    PackerFaults faults_;
    QString user_;
    QString password_;
    std::unique_ptr<QProcess> process_;
};

} // namespace zendra::devsim
