// PLU records built beside the reading of their rows; see plu_record_batches.h.
#include "scalelink/plu_record_batches.h"

#include <exception>
#include <system_error>

namespace zendra::scalelink {
namespace {

// Large enough that handing a batch over costs little beside building it,
// small enough that the helper starts early and few rows are read ahead.
constexpr std::size_t kBatchRows = 256;

} // namespace

PluRecordBatches::PluRecordBatches(const PluRecordSettings& settings,
                                   const PluStatusBytes& deviceBytes,
                                   const ScaleTextEncoder& encoder)
    : settings_(settings), deviceBytes_(deviceBytes), encoder_(encoder), scratch_(1024) {}

PluRecordBatches::~PluRecordBatches() {
    stopHelper();
}

PluRow& PluRecordBatches::next() {
    if (filling_ && filling_->rows.size() == kBatchRows)
        hand(std::move(filling_));
    if (!filling_) {
        filling_ = std::make_unique<Batch>();
        filling_->rows.reserve(kBatchRows);
    }
    return filling_->rows.emplace_back();
}

void PluRecordBatches::hand(std::unique_ptr<Batch> batch) {
    Batch* handed = batch.get();
    batches_.push_back(std::move(batch));
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(handed);
    }
    // One batch may stay for the reading thread itself: a list of one batch
    // never starts the helper.
    if (!helper_.joinable() && batches_.size() >= 2) {
        try {
            helper_ = std::thread([this] { helperLoop(); });
        } catch (const std::system_error&) {
            // No thread to be had: the reading thread builds everything.
        }
    } else {
        wake_.notify_one();
    }
    // When the helper falls behind, the reading thread builds the oldest batch.
    while (Batch* own = takePending(2))
        build(*own, scratch_);
}

PluRecordBatches::Batch* PluRecordBatches::takePending(std::size_t keep) {
    std::lock_guard lock(mutex_);
    if (pending_.size() <= keep)
        return nullptr;
    Batch* batch = pending_.front();
    pending_.pop_front();
    return batch;
}

void PluRecordBatches::build(Batch& batch, RecordText& scratch) const {
    Built& built = batch.built;
    try {
        for (const PluRow& row : batch.rows) {
            if (isPluSkipped(row, settings_))
                continue;
            const QString error =
                buildPluRecordInto(scratch, row, settings_, deviceBytes_, encoder_);
            if (!error.isEmpty()) {
                built.error = error;
                built.errorPlu = row.pluNumber;
                break;
            }
            // An exact copy: the scratch buffer keeps its room for the next record.
            built.records.emplace_back(
                row.pluNumber, QByteArray(scratch.digits().constData(), scratch.digits().size()));
        }
    } catch (const std::exception& e) {
        built.error = QString::fromLocal8Bit(e.what());
        built.errorPlu = 0;
    }
    if (!built.error.isEmpty())
        built.records.clear();
    batch.rows = {}; // the rows' texts are not needed any more
}

void PluRecordBatches::helperLoop() {
    RecordText scratch(1024);
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || !pending_.empty(); });
            if (pending_.empty())
                return;
            batch = pending_.front();
            pending_.pop_front();
        }
        build(*batch, scratch);
    }
}

void PluRecordBatches::stopHelper() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
    if (helper_.joinable())
        helper_.join();
}

PluRecordBatches::Built PluRecordBatches::finish() {
    if (filling_ && !filling_->rows.empty())
        hand(std::move(filling_));
    filling_.reset();
    while (Batch* own = takePending(0))
        build(*own, scratch_);
    stopHelper();
    Built all;
    std::size_t count = 0;
    for (const auto& batch : batches_) {
        if (!batch->built.error.isEmpty()) {
            all.error = batch->built.error;
            all.errorPlu = batch->built.errorPlu;
            return all;
        }
        count += batch->built.records.size();
    }
    all.records.reserve(count);
    for (const auto& batch : batches_)
        for (auto& record : batch->built.records)
            all.records.push_back(std::move(record));
    batches_.clear();
    return all;
}

} // namespace zendra::scalelink
