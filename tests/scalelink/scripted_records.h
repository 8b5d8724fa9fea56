// A record source and download sink for tests of the scale job: records per kind
// (or per kind and device) as scripted, and every downloaded record kept, so that
// the job rather than the builders and parsers is under test.
#pragma once

#include "scalelink/record_source.h"

#include <QByteArrayView>
#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace zendra::test {

using scalelink::DownloadSink;
using scalelink::RecordServices;
using scalelink::RecordSource;
using scalelink::ScaleDevice;

// Record texts per kind (nullopt: a building error), optionally per device.
class ScriptedRecords : public RecordServices, public RecordSource, public DownloadSink {
public:
    std::map<int, std::optional<std::vector<QByteArray>>> byKind;
    std::map<std::pair<int, int>, std::optional<std::vector<QByteArray>>> byKindAndDevice;
    std::vector<std::pair<int, int>> builds; // (kind, device)
    std::vector<int> buildTypes;             // device type each build saw
    // Downloads: what was stored, records whose first byte makes them unreadable
    // or refused by the store, and whether a device's records fail to be
    // committed when its read ends. A device's read is stored whole when it
    // ends, or not at all.
    std::vector<std::tuple<int, int, QByteArray>> stored;
    char unreadableMark = char(0xEE);
    char refusedMark = char(0xDD);
    bool commitFails = false;
    bool autoReportSeen = false;
    std::function<void(int kind, int device)> onBuild;
    int throwOnKind = -1;

    std::unique_ptr<RecordSource> openRecordSource(const catalogue::Connection&) override {
        return std::unique_ptr<RecordSource>(new Borrowed(*this));
    }
    std::unique_ptr<DownloadSink> openDownloadSink(const catalogue::Connection&,
                                                   bool autoReport) override {
        autoReportSeen = autoReport;
        return std::unique_ptr<DownloadSink>(new Borrowed(*this));
    }
    std::optional<std::vector<QByteArray>> recordsFor(int kind,
                                                      const ScaleDevice& device) override {
        builds.emplace_back(kind, device.number);
        buildTypes.push_back(device.type);
        if (onBuild)
            onBuild(kind, device.number);
        if (kind == throwOnKind)
            throw std::runtime_error("builder failed");
        if (auto found = byKindAndDevice.find({kind, device.number});
            found != byKindAndDevice.end())
            return found->second;
        if (auto found = byKind.find(kind); found != byKind.end())
            return found->second;
        return std::vector<QByteArray>{};
    }
    Result take(int kind, int device, QByteArrayView record) override {
        const Result result = check(record);
        if (result == Result::Stored)
            stored.emplace_back(kind, device, record.toByteArray());
        return result;
    }
    Result check(QByteArrayView record) const {
        if (!record.isEmpty() && record[0] == unreadableMark)
            return Result::Unreadable;
        if (!record.isEmpty() && record[0] == refusedMark)
            return Result::StoreFailed;
        return Result::Stored;
    }

private:
    // Hands the job a non-owning view of the script.
    struct Borrowed : RecordSource, DownloadSink {
        explicit Borrowed(ScriptedRecords& s) : script(s) {}
        std::optional<std::vector<QByteArray>> recordsFor(int kind,
                                                          const ScaleDevice& device) override {
            return script.recordsFor(kind, device);
        }
        Result take(int kind, int device, QByteArrayView record) override {
            if (!framed)
                return script.take(kind, device, record);
            const Result result = script.check(record);
            if (result == Result::Stored)
                pending.emplace_back(kind, device, record.toByteArray());
            return result;
        }
        void beginDevice() override {
            pending.clear();
            framed = true;
        }
        bool finishDevice() override {
            framed = false;
            if (!script.commitFails)
                script.stored.insert(script.stored.end(), pending.begin(), pending.end());
            pending.clear();
            return !script.commitFails;
        }
        void dropDevice() override {
            framed = false;
            pending.clear();
        }
        ScriptedRecords& script;
        bool framed = false;
        std::vector<std::tuple<int, int, QByteArray>> pending;
    };
};

} // namespace zendra::test
