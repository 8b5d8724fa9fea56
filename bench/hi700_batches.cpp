// The HI-700 documents of a PLU upload: builds the five documents of every batch
// of 80 for a number of PLUs from the shipped templates (filling the rows and
// serialising them), then sends them all, each answered, to a simulated HI-700
// in this process. Prints both times: building is ours, the exchange is mostly
// the simulator parsing what it receives.
//
//   bench_hi700_batches [PLUS] [IP]     (default 5000 PLUs, 127.0.0.62)
#include "channels/hi700/hi700_documents.h"
#include "channels/hi700/hi700_link.h"
#include "channels/hi700/hi700_templates.h"
#include "devsim/hi700_simulator.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <ctime>

using namespace zendra::channels::hi700;
using Clock = std::chrono::steady_clock;

namespace {

class NoSink : public zendra::platform::NotificationSink {
public:
    void post(const zendra::platform::Notification&) override {}
};

// Loopback simulators always answer; no ICMP is sent.
class Answers : public zendra::supervision::EchoTest {
public:
    bool answers(const QString&) override { return true; }
};

// Processor time of this thread: on a shared machine wall time also counts waiting.
long long cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int plus = argc > 1 ? std::atoi(argv[1]) : 5000;
    const QString ip = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("127.0.0.62");

    std::array<QByteArray, 5> templates;
    for (std::size_t i = 0; i < templates.size(); ++i)
        templates[i] = shippedTemplate(QLatin1String(Batch::kFiles[i]));
    QString error;
    auto batch = Batch::fromTemplates(templates, {}, &error);
    if (!batch) {
        std::fprintf(stderr, "templates: %s\n", qPrintable(error));
        return 1;
    }

    const auto buildStart = Clock::now();
    const long long buildCpuStart = cpuMs();
    std::vector<QByteArray> documents;
    qsizetype bytes = 0;
    Clock::duration serialising{};
    auto flush = [&] {
        const auto start = Clock::now();
        auto built = batch->documents();
        serialising += Clock::now() - start;
        for (auto& document : built) {
            bytes += document.bytes.size();
            documents.push_back(std::move(document.bytes));
        }
        batch->reset();
    };
    for (int n = 1; n <= plus; ++n) {
        PluData plu;
        plu.number = n;
        plu.commodity = {QStringLiteral("Goods %1").arg(n), QStringLiteral("second line"), {}, {}};
        plu.unitPrice = 10.0 + n % 100;
        plu.eanData = QStringLiteral("21%1").arg(n, 11, 10, QLatin1Char('0'));
        batch->add(plu);
        if (batch->count() == kBatchSize)
            flush();
    }
    if (batch->count() > 0)
        flush();
    const long long buildMs = msSince(buildStart);
    const long long buildCpuMs = cpuMs() - buildCpuStart;

    zendra::devsim::Hi700Simulator device(ip);
    if (!device.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    NoSink sink;
    Answers echo;
    Hi700Link link(sink, echo, defaultTimeouts());
    link.setDevice(62, ip);
    if (!link.open()) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(ip));
        return 1;
    }
    const auto sendStart = Clock::now();
    for (const QByteArray& document : documents)
        if (link.exchange(document) != Hi700Link::Result::Accepted) {
            std::fprintf(stderr, "a document was not accepted\n");
            return 1;
        }
    const long long exchangeMs = msSince(sendStart);
    link.close();

    std::printf(
        "Building: %d PLUs, %zu documents, %lld bytes, %lld ms CPU, %lld ms wall (%lld ms of "
        "it serialising)\n",
        plus, documents.size(), static_cast<long long>(bytes), buildCpuMs, buildMs,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(serialising).count()));
    std::printf("Exchange: %zu documents, %lld ms wall\n", documents.size(), exchangeMs);
    return 0;
}
