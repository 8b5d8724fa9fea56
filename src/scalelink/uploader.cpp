// TUploader and the upload side of its job table (see uploader.h, uploader_run.h).
#include "scalelink/uploader.h"

#include "catalogue/operations/record_digests.h"
#include "platform/worker_pool.h"
#include "scalelink/link_files.h"
#include "scalelink/uploader_run.h"

#include <algorithm>

namespace zendra::scalelink {

TUploader::TUploader(const core::JobRequest& request, UploaderEnvironment environment,
                     platform::NotificationSink& sink)
    : request_(request), environment_(std::move(environment)), sink_(sink) {}

// Runs one job on the calling thread: a ScaleLink sharing the stop flag, a connection of its own,
// then an UploadRun that serves the job's devices.
void TUploader::run() {
    ScaleLink link(sink_, environment_.echo, environment_.timeouts);
    link.setStopFlag(&stop_);
    link.setObjectKind(request_.jobCode);
    try {
        QString error;
        const auto connection = environment_.database.connect(&error);
        // Without a connection no device is served; only an InternalError status is posted.
        if (!connection) {
            link.PostStatus(status::InternalError);
            return;
        }
        const catalogue::OperationContext context{*connection, environment_.settings,
                                                  environment_.errors, environment_.language};
        UploadRun(request_, environment_, *connection, context, link, {sink_, &stop_}).run();
    } catch (...) {
        // The busy guards have cleared their marks while unwinding.
        link.CloseLink();
        link.PostStatus(status::InternalError);
    }
}

// lists_ reads device lists for this user and the requested devices; busy_ tests and marks devices
// busy through the same context.
UploadRun::UploadRun(const core::JobRequest& request, const UploaderEnvironment& environment,
                     const catalogue::Connection& connection,
                     const catalogue::OperationContext& context, ScaleLink& link,
                     LinkSetup linkSetup)
    : request_(request), environment_(environment), connection_(connection),
      lists_(context, environment.userId, request.devices), busy_(context), link_(link),
      linkSetup_(linkSetup) {}

namespace {

// A worker thread's own connection, link and run; destroyed on that thread.
struct WorkerState {
    // Members are destroyed in reverse order, so the run, link and context go before the
    // connection they refer to.
    std::unique_ptr<catalogue::Connection> connection;
    std::unique_ptr<catalogue::OperationContext> context;
    std::unique_ptr<ScaleLink> link;
    std::unique_ptr<UploadRun> run;
};

} // namespace

// ParallelDevices is clamped to 1..kMaxParallelDevices and then to the device count; e.g. 8 wanted
// with 3 devices gives 3, and 0 wanted gives 1.
int UploadRun::workerCount(std::size_t devices) const {
    const int wanted = std::clamp(environment_.settings.Communication.ParallelDevices, 1,
                                  catalogue::kMaxParallelDevices);
    return int(std::min(std::size_t(wanted), devices));
}

void UploadRun::forEachDevice(const std::vector<ScaleDevice>& devices,
                              const ServerMaker& makeServer) {
    const int workers = workerCount(devices.size());
    // With one worker the devices are served in list order on this run, and an exception from a
    // server leaves the loop and reaches the caller.
    if (workers <= 1) {
        const DeviceServer serveOne = makeServer(*this);
        for (const ScaleDevice& device : devices)
            if (stopRequested() || !serveOne(device))
                return;
        return;
    }
    platform::serveItems(devices.size(), workers, [&](int index) -> platform::ItemWorker {
        UploadRun* run = this;
        std::shared_ptr<WorkerState> state;
        // Worker 0 reuses this run, its link and connection; every other worker builds its own
        // connection, context, link and UploadRun, held in WorkerState.
        if (index > 0) {
            state = std::make_shared<WorkerState>();
            state->link = std::make_unique<ScaleLink>(linkSetup_.sink, environment_.echo,
                                                      environment_.timeouts);
            state->link->setStopFlag(linkSetup_.stop);
            state->link->setObjectKind(request_.jobCode);
            QString error;
            state->connection = environment_.database.connect(&error);
            // A worker whose connection fails posts InternalError on its own link and returns an
            // empty worker.
            if (!state->connection) {
                state->link->PostStatus(status::InternalError);
                return {};
            }
            state->context = std::make_unique<catalogue::OperationContext>(
                catalogue::OperationContext{*state->connection, environment_.settings,
                                            environment_.errors, environment_.language});
            state->run = std::make_unique<UploadRun>(request_, environment_, *state->connection,
                                                     *state->context, *state->link, linkSetup_);
            run = state->run.get();
        }
        DeviceServer serveOne = makeServer(*run);
        // An empty server from makeServer also yields an empty worker.
        if (!serveOne)
            return {};
        // Capturing state keeps the worker's connection, link and run alive as long as this item
        // function lives.
        return [run, state, serveOne = std::move(serveOne), &devices](std::size_t item) {
            if (run->stopRequested())
                return false;
            try {
                return serveOne(devices[item]);
            } catch (...) {
                // The busy guard has cleared the mark; the other devices go on.
                run->link_.CloseLink();
                run->link_.PostStatus(status::InternalError);
                // Returning true lets this worker go on with its next devices after one has
                // failed.
                return true;
            }
        };
    });
}

RecordSource* UploadRun::source() {
    // The source is opened at most once per run; when records is unset or openRecordSource gives
    // null, every later call returns null without retrying.
    if (!sourceOpened_) {
        sourceOpened_ = true;
        if (environment_.records)
            source_ = environment_.records->openRecordSource(connection_);
    }
    return source_.get();
}

// The object kind is switched to the record kind only while building, so Loading and any error are
// reported against that kind, then set back to the job code.
std::optional<std::vector<QByteArray>> UploadRun::build(int kind, const ScaleDevice& device) {
    link_.setObjectKind(kind);
    link_.PostStatus(status::Loading);
    std::optional<std::vector<QByteArray>> records;
    if (RecordSource* builders = source())
        records = builders->recordsFor(kind, device);
    // A missing source and a builder's nullopt both end in InternalError.
    if (!records)
        link_.PostStatus(status::InternalError);
    link_.setObjectKind(request_.jobCode);
    return records;
}

// digests may be null; when set, each record the scale accepts is acknowledged by its index in
// records.
bool UploadRun::send(int kind, const std::vector<QByteArray>& records, PluListDigests* digests) {
    link_.setObjectKind(kind);
    int accepted = 0;
    const bool sent = link_.SendRecordList(records, [&accepted, digests](std::size_t index) {
        ++accepted;
        if (digests)
            digests->acknowledged(index);
    });
    // finish is called whether or not the whole list was sent.
    if (digests)
        digests->finish();
    link_.setObjectKind(request_.jobCode);
    // skippedUnchanged counts records that select left out; e.g. 3 skipped posts a
    // skipped-unchanged status of 3, and the result row carries the device number, kind, accepted
    // and skipped counts.
    const int skipped = digests ? digests->skippedUnchanged() : 0;
    if (skipped > 0)
        link_.PostSkippedUnchanged(std::uint32_t(skipped));
    if (environment_.results)
        environment_.results->add({link_.device().number, kind, accepted, skipped});
    return sent;
}

bool UploadRun::choosePluRecords(const ScaleDevice& device, Prepared& prepared) {
    const catalogue::CommunicationSettings& communication = environment_.settings.Communication;
    // ChangedOnly and FullUploadEvery steer which records select keeps; the digests object stays
    // in prepared so that send can acknowledge into it.
    prepared.digests = std::make_shared<PluListDigests>(
        connection_, device, communication.ChangedOnly, communication.FullUploadEvery);
    auto chosen = prepared.digests->select(std::move(prepared.records));
    if (!chosen) {
        link_.PostStatus(status::InternalError);
        return false;
    }
    prepared.records = std::move(*chosen);
    return true;
}

bool UploadRun::openLink(const ScaleDevice& device) {
    if (link_.OpenLink())
        return true;
    // After a failed connection the device's stored acknowledged digests are dropped; a failure to
    // drop them only logs a warning.
    dropAcknowledged(device); // the failure to connect has been posted
    return false;
}

bool UploadRun::dropAcknowledged(const ScaleDevice& device) {
    try {
        // A DatabaseError is logged and reported as false; other exceptions propagate.
        catalogue::DeviceRecordDigests(connection_.db()).dropDevice(device.number);
        return true;
    } catch (const catalogue::DatabaseError& error) {
        qWarning("scale %d: acknowledged PLU records could not be dropped: %s", device.number,
                 qPrintable(error.message()));
        return false;
    }
}

// For sequences: a drop failure also posts InternalError, and the false return stops the device
// before its link opens.
bool UploadRun::forgetAcknowledgedPlus(const ScaleDevice& device) {
    if (dropAcknowledged(device))
        return true;
    link_.PostStatus(status::InternalError);
    return false;
}

bool UploadRun::buildAndSend(int kind, const ScaleDevice& device) {
    const auto records = build(kind, device);
    // The send runs only when the build succeeded.
    return records && send(kind, *records);
}

void UploadRun::serve(const std::optional<std::vector<ScaleDevice>>& devices,
                      const SequenceMaker& makeSequence) {
    // A device list that could not be read posts InternalError against an empty device.
    if (!devices) {
        link_.setDevice({});
        link_.PostStatus(status::InternalError);
        return;
    }
    forEachDevice(*devices, [&makeSequence](UploadRun& run) -> DeviceServer {
        // makeSequence runs once per worker's run and the sequence is copied into the server; the
        // server returns false only when the sequence asked to end the job.
        return [&run, sequence = makeSequence(run)](const ScaleDevice& device) {
            bool endJob = false;
            run.serveDevice(device, sequence, endJob);
            return !endJob;
        };
    });
}

// device is taken by value because prepare may change it, e.g. set its checked type; setDevice is
// repeated after prepare so later statuses carry the changed device.
void UploadRun::serveDevice(ScaleDevice device, const Sequence& sequence, bool& endJob) {
    link_.setDevice(device);
    link_.setObjectKind(request_.jobCode);
    // A device already busy is skipped with Busy before anything is built.
    if (sequence.busyTest && busy_.IsBusy(device.number)) {
        link_.PostStatus(status::Busy);
        return;
    }
    Prepared prepared;
    if (sequence.prepare) {
        prepared = sequence.prepare(device);
        link_.setDevice(device);
        // EndJob and SkipDevice both leave this device; only EndJob also sets endJob.
        if (prepared.step == Step::EndJob)
            endJob = true;
        if (prepared.step != Step::Go)
            return;
    }
    // The guard exists even when busyMark is off; acquire is called only when busyMark is set, and
    // a held mark is cleared when serveDevice returns or unwinds.
    catalogue::BusyMarkGuard mark(busy_, device.number);
    if (sequence.busyMark && !mark.acquire()) {
        // Another job marked it since the test (it may even have ended since), or
        // the mark could not be written.
        link_.PostStatus(mark.heldElsewhere() ? status::Busy : status::InternalError);
        return;
    }
    // marked runs after the mark and before the link opens; false skips the device with no
    // Completed status.
    if (sequence.marked && !sequence.marked(device, prepared))
        return;
    if (!openLink(device))
        return;
    const bool exchanged = sequence.exchange(device, prepared);
    // Without completedAfterClose, Completed is posted only after a successful exchange and before
    // CloseLink; with it, Completed follows CloseLink whatever exchange returned.
    if (exchanged && !sequence.completedAfterClose)
        link_.PostStatus(status::Completed);
    link_.CloseLink();
    if (sequence.completedAfterClose)
        link_.PostStatus(status::Completed);
}

void UploadRun::run() {
    // The clear and password jobs have their own sequences, the download kinds go to downloadJob,
    // and every other code is treated as an upload.
    switch (request_.jobCode) {
    case KindClearPlu:
        return clearPluJob();
    case KindClearFiles:
        return clearFilesJob();
    case KindPasswords:
        return passwordJob();
    case KindSalesReport:
    case KindOperatorLog:
    case KindTransactions:
        return downloadJob();
    default:
        return uploadJob();
    }
}

void UploadRun::uploadJob() {
    const int code = request_.jobCode;
    std::optional<std::vector<ScaleDevice>> devices;
    // Each upload kind reads its own device list, either the devices bound with the given number
    // or all active ones; an unknown code posts InternalError against an empty device.
    switch (code) {
    case KindPlu:
    case KindIngredients:
    case KindKeyboard:
        devices = lists_.bound(10);
        break;
    case KindPictures:
        devices = lists_.bound(20);
        break;
    case KindLogotype:
        devices = lists_.bound(4);
        break;
    case KindPictureScroll:
        devices = lists_.bound(21);
        break;
    case KindLabelFormat:
        devices = lists_.bound(1);
        break;
    case KindScrollMessage:
        devices = lists_.bound(2);
        break;
    case KindShopName:
    case KindMainGroup:
    case KindDepartment:
    case KindSpecialMessage:
    case KindOperators:
    case KindClock:
        devices = lists_.active();
        break;
    default:
        link_.setDevice({});
        link_.PostStatus(status::InternalError);
        return;
    }
    serve(devices, [code](UploadRun& run) { return run.uploadSequence(code); });
}

UploadRun::Sequence UploadRun::uploadSequence(int code) {
    // The default sequence builds in prepare, before the busy mark is taken, so a build failure
    // skips this device without marking it.
    auto buildFirst = [this, code](ScaleDevice& device) {
        auto records = build(code, device);
        return records ? Prepared{Step::Go, std::move(*records), nullptr}
                       : Prepared{Step::SkipDevice, {}, nullptr};
    };
    auto sendPrepared = [this, code](const ScaleDevice&, Prepared& prepared) {
        return send(code, prepared.records, prepared.digests.get());
    };
    // Device type check of the jobs that need the checked type; failure posts 7.
    auto checkType = [this](ScaleDevice& device) {
        // On success the looked-up type replaces device.type, so the builders and the later model
        // checks see it.
        const auto type = lists_.checkedType(device.number);
        if (!type) {
            link_.setDevice(device);
            link_.PostStatus(status::InternalError);
            return false;
        }
        device.type = *type;
        return true;
    };

    Sequence sequence;
    sequence.prepare = buildFirst;
    sequence.exchange = sendPrepared;
    switch (code) {
    case KindPlu:
        // What the scale holds is read under the mark: a clear from another
        // workstation cannot come between the choice and the sending.
        sequence.marked = [this](const ScaleDevice& device, Prepared& prepared) {
            return choosePluRecords(device, prepared);
        };
        return sequence;
    case KindOperators:
        sequence.exchange = [this, code](const ScaleDevice&, Prepared& prepared) {
            link_.ClearScaleFile(KindOperators); // a refused clear does not stop the upload
            return send(code, prepared.records);
        };
        return sequence;
    case KindLogotype:
        // For the logotype, a failed type check skips only this device.
        sequence.prepare = [this, code, checkType](ScaleDevice& device) {
            if (!checkType(device))
                return Prepared{Step::SkipDevice, {}, nullptr};
            auto records = build(code, device);
            // A logotype that cannot be built stops the job for every device.
            return records ? Prepared{Step::Go, std::move(*records), nullptr}
                           : Prepared{Step::EndJob, {}, nullptr};
        };
        return sequence;
    case KindPictureScroll:
        sequence.prepare = [this, checkType, buildFirst](ScaleDevice& device) {
            if (!checkType(device))
                return Prepared{Step::SkipDevice, {}, nullptr};
            if (device.type == 5 || device.type == 6)
                return Prepared{Step::SkipDevice, {}, nullptr}; // no picture scroll on these models
            return buildFirst(device);
        };
        return sequence;
    case KindLabelFormat:
    case KindScrollMessage: {
        // E.g. a label format job sends the format and then the label constants; the second kind
        // is built and sent only when the first send returned true.
        const int second = code == KindLabelFormat ? KindLabelConstants : KindScrollSequence;
        // No prepare here, so both builds happen on the open link and a build failure fails the
        // exchange.
        sequence.prepare = nullptr;
        sequence.exchange = [this, code, second](const ScaleDevice& device, Prepared&) {
            return buildAndSend(code, device) && buildAndSend(second, device);
        };
        return sequence;
    }
    case KindKeyboard:
        // The keyboard only checks the type in prepare; its records are built after the link
        // opens, using the checked type.
        sequence.prepare = [checkType](ScaleDevice& device) {
            return Prepared{checkType(device) ? Step::Go : Step::SkipDevice, {}, nullptr};
        };
        sequence.exchange = [this, code](const ScaleDevice& device, Prepared&) {
            return buildAndSend(code, device);
        };
        return sequence;
    case KindClock:
        // The clock neither tests nor sets the busy mark, so it is sent even to a device another
        // job holds.
        sequence.busyTest = false;
        sequence.busyMark = false;
        sequence.prepare = nullptr;
        // The type is checked on a copy after the link is open, and setDevice makes later statuses
        // carry the checked type.
        sequence.exchange = [this, code, checkType](const ScaleDevice& listed, Prepared&) {
            ScaleDevice device = listed;
            if (!checkType(device))
                return false;
            link_.setDevice(device);
            return buildAndSend(code, device);
        };
        return sequence;
    default: // build first, then send
        return sequence;
    }
}

void UploadRun::clearPluJob() {
    // Without a selected device no device is served.
    if (!environment_.selectedDevice) {
        link_.setDevice({});
        link_.PostStatus(status::InternalError);
        return;
    }
    serve(lists_.selected(*environment_.selectedDevice), [](UploadRun& run) {
        Sequence sequence;
        // Dropped whatever the clear's outcome (a file maybe cleared holds nothing
        // for sure), and under the mark, so no upload records anything between.
        sequence.marked = [&run](const ScaleDevice& device, Prepared&) {
            return run.forgetAcknowledgedPlus(device);
        };
        // The clear's result is the exchange result, so Completed follows only a clear that
        // returned true.
        sequence.exchange = [&run](const ScaleDevice&, Prepared&) {
            return run.link_.ClearScaleFile(KindClearPlu);
        };
        return sequence;
    });
}

void UploadRun::clearFilesJob() {
    const catalogue::UPLDFilesSettings& files = environment_.settings.UPLDFiles;
    // Kinds are cleared in this order; label format and scroll message also clear their companion
    // kinds.
    std::vector<int> kinds;
    auto addIf = [&kinds](bool on, std::initializer_list<int> these) {
        if (on)
            kinds.insert(kinds.end(), these);
    };
    addIf(files.COM, {KindClearPlu});
    addIf(files.ING, {KindIngredients});
    addIf(files.PRN, {KindLabelFormat, KindLabelConstants});
    addIf(files.SCROLLMSG, {KindScrollMessage, KindScrollSequence});
    addIf(files.LOG, {KindLogotype});
    addIf(files.KBRD, {KindKeyboard});
    addIf(files.SHP, {KindShopName});
    addIf(files.MGR, {KindMainGroup});
    addIf(files.SMG, {KindSpecialMessage});
    addIf(files.DEP, {KindDepartment});
    serve(lists_.active(), [kinds, clearsPlus = files.COM](UploadRun& run) {
        Sequence sequence;
        sequence.completedAfterClose = true;
        if (clearsPlus)
            sequence.marked = [&run](const ScaleDevice& device, Prepared&) {
                return run.forgetAcknowledgedPlus(device);
            };
        // Every listed kind is cleared on one link and exchange always returns true, so each
        // device that reaches its link gets Completed after CloseLink.
        sequence.exchange = [&run, kinds](const ScaleDevice&, Prepared&) {
            for (int kind : kinds)
                run.link_.ClearScaleFile(kind); // the results are not looked at
            return true;
        };
        return sequence;
    });
}

void UploadRun::passwordJob() {
    const auto devices = lists_.active();
    // An unreadable list posts InternalError through serve and an empty one serves nothing;
    // neither builds any records.
    if (!devices || devices->empty())
        return serve(devices, [](UploadRun&) { return Sequence{}; });
    // One record for every device, built before the first.
    link_.setDevice({});
    // build posts its own status, so a failure returns without serving any device.
    const auto records = build(KindPasswords, ScaleDevice{});
    if (!records)
        return;
    serve(devices, [&records](UploadRun& run) {
        Sequence sequence;
        // Each device gets the same records, and send reports them per device.
        sequence.exchange = [&run, &records](const ScaleDevice&, Prepared&) {
            return run.send(KindPasswords, *records);
        };
        return sequence;
    });
}

} // namespace zendra::scalelink
