// Times one packer file transfer as the packer job makes it: a fresh FTP
// session that logs in and writes the file's records from memory. Prints the
// wall-clock milliseconds of one transfer, so that a script can alternate it
// with another client's transfer of the same file to the same server.
//
// Usage: bench_packer_upload IP PORT USER FILE NAME   (the password is read from
// stdin, so that it never shows in the process list)
#include "platform/ftp_transport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <string>
#include <vector>

using namespace zendra;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: bench_packer_upload IP PORT USER FILE NAME\n");
        return 2;
    }
    QFile file(args[4]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[4]));
        return 1;
    }
    // One piece per record, as the job holds them.
    std::vector<QByteArray> records;
    const QByteArray contents = file.readAll();
    for (qsizetype start = 0; start < contents.size();) {
        qsizetype end = contents.indexOf('\n', start);
        end = end < 0 ? contents.size() : end + 1;
        records.push_back(contents.mid(start, end - start));
        start = end;
    }
    QTextStream in(stdin);
    const QString password = in.readLine();
    QString error;
    if (!platform::FtpSession::available(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    platform::FtpSession session({args[1], args[2].toInt(), args[3], password});
    std::size_t written = 0;
    const platform::FtpResult result =
        session.upload(args[5], records, [&written](std::size_t count) {
            written = count;
            return true;
        });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (result != platform::FtpResult::Ok || written != records.size()) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(session.lastError()));
        return 1;
    }
    std::printf("%.3f\n", ms);
    return 0;
}
