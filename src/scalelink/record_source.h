// What the upload job needs from the record builders and the download parsers:
// the write records of one object kind for one device, and a place for every
// record read back from a scale. Implementations are made on the job thread, from
// that thread's own database connection, and used only there.
#pragma once

#include "scalelink/scale_device.h"

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>
#include <vector>

namespace zendra::catalogue {
class Connection;
}

namespace zendra::scalelink {

class RecordSource {
public:
    virtual ~RecordSource() = default;
    // Record texts of object `kind` for `device`, in sending order (for kind 25 the
    // clock record, which has no key and length). An empty list means nothing to
    // send (a missing reference row). nullopt means a database or building error:
    // the job posts status 7 and does not contact the device for this kind. The
    // device's type is the checked one where the job checks it.
    virtual std::optional<std::vector<QByteArray>> recordsFor(int kind,
                                                              const ScaleDevice& device) = 0;
};

class DownloadSink {
public:
    enum class Result {
        Stored,      // parsed and stored
        Unreadable,  // too short, impossible date, bad digit where none may be
        StoreFailed, // the store operation returned false
    };
    virtual ~DownloadSink() = default;
    // One record of object kind 8, 22 or 23 read from device `deviceNumber`.
    virtual Result take(int kind, int deviceNumber, QByteArrayView record) = 0;
    // Frame one device's read: records taken in a frame are kept and stored
    // together by finishDevice, all of them or none; it is true only when every
    // record was stored and committed (the device's data may be cleared only
    // then). dropDevice ends a frame storing nothing. Outside a frame, take()
    // stores each record at once.
    virtual void beginDevice() {}
    virtual bool finishDevice() { return true; }
    virtual void dropDevice() {}
};

// Made once and shared by the jobs; its factory functions run on the job thread.
class RecordServices {
public:
    virtual ~RecordServices() = default;
    // nullptr when the builders cannot be set up (the job then posts status 7).
    virtual std::unique_ptr<RecordSource>
    openRecordSource(const catalogue::Connection& connection) = 0;
    // `autoReport`: the download follows an upload (stored in Report.AutoReport).
    virtual std::unique_ptr<DownloadSink> openDownloadSink(const catalogue::Connection& connection,
                                                           bool autoReport) = 0;
};

} // namespace zendra::scalelink
