// Builds the PLU records of rows as they are read, in batches, on the reading
// thread and one helper thread at once: reading a row costs about a third of
// building its record, so a list of many PLUs is built in about half the time.
// A list of one batch is built on the reading thread alone. The records come
// back in reading order, each with its PLU number; rows the device does not get
// are left out. Used by the thread that owns the database connection; the
// helper thread touches only rows and records.
#pragma once

#include "scalelink/plu_record.h"
#include "scalelink/record_text.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zendra::scalelink {

class PluRecordBatches {
public:
    struct Built {
        std::vector<std::pair<std::int64_t, QByteArray>> records; // PLU number, record
        QString error; // the first row in reading order that cannot be built
        std::int64_t errorPlu = 0;
    };

    PluRecordBatches(const PluRecordSettings& settings, const PluStatusBytes& deviceBytes,
                     const ScaleTextEncoder& encoder);
    ~PluRecordBatches();
    PluRecordBatches(const PluRecordBatches&) = delete;
    PluRecordBatches& operator=(const PluRecordBatches&) = delete;

    // A new row at the end of the list, to be read into before the next call.
    PluRow& next();
    // Builds what is left and gives every record in reading order.
    Built finish();

private:
    struct Batch {
        std::vector<PluRow> rows;
        Built built;
    };

    void hand(std::unique_ptr<Batch> batch);
    void build(Batch& batch, RecordText& scratch) const;
    // A pending batch for the reading thread to build itself; null when the
    // helper keeps up (`keep` batches may wait for it).
    Batch* takePending(std::size_t keep);
    void helperLoop();
    void stopHelper();

    const PluRecordSettings& settings_;
    const PluStatusBytes deviceBytes_;
    const ScaleTextEncoder& encoder_;
    RecordText scratch_;
    std::vector<std::unique_ptr<Batch>> batches_; // every batch handed, in reading order
    std::unique_ptr<Batch> filling_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch*> pending_; // handed and not yet taken for building
    bool closed_ = false;
    std::thread helper_;
};

} // namespace zendra::scalelink
