// Record building and download storing against the catalogue database.
#include "scalelink/catalogue_record_source.h"

#include "catalogue/database.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/sales/sales_store.h"
#include "localisation/language_convertor.h"
#include "scalelink/download_parsers.h"
#include "scalelink/plu_record_loader.h"
#include "scalelink/reference_records_loader.h"

#include <QElapsedTimer>
#include <optional>
#include <variant>
#include <vector>

namespace zendra::scalelink {
namespace {

constexpr int kPluKind = 0;
constexpr int kSalesReportKind = 8;
constexpr int kOperatorLogKind = 22;
constexpr int kTransactionKind = 23;

class CatalogueRecordSource final : public RecordSource {
public:
    CatalogueRecordSource(const catalogue::Connection& connection, catalogue::Settings settings,
                          const localisation::TLanguageConvertor& language,
                          const core::Clock& clock)
        : connection_(connection), settings_(std::move(settings)), language_(language),
          clock_(clock) {}

    std::optional<std::vector<QByteArray>> recordsFor(int kind,
                                                      const ScaleDevice& device) override {
        const ScaleTextEncoder encoder(device.type, language_.mode());
        try {
            if (kind == kPluKind) {
                PluRecordList list =
                    loadPluRecords(connection_.db(), device, pluRecordSettings(settings_), encoder);
                if (!list.ok())
                    return std::nullopt;
                return std::move(list.records);
            }
            const ReferenceContext context{connection_.db(), device,    settings_,
                                           encoder,          language_, clock_.now()};
            return loadReferenceRecords(kind, context);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

private:
    const catalogue::Connection& connection_;
    const catalogue::Settings settings_;
    const localisation::TLanguageConvertor& language_;
    const core::Clock& clock_;
};

// Stores the records of a device read in pieces of one batch: records are
// parsed at once and kept until kBatchPieceOperations of them are there or the
// first of them waited kBatchPieceMs, then written and committed together. So
// no transaction is open while the device is being read: however slow the
// device, other connections write in between.
class CatalogueDownloadSink final : public DownloadSink {
public:
    CatalogueDownloadSink(const catalogue::Connection& connection, catalogue::Settings settings,
                          const localisation::TLanguageConvertor& language,
                          platform::ErrorSink& errors, const core::Clock& clock, bool autoReport)
        : settings_(std::move(settings)), context_{connection, settings_, errors, language},
          store_(context_), clock_(clock), autoReport_(autoReport) {}

    Result take(int kind, int deviceNumber, QByteArrayView record) override {
        const int year = clock_.now().date().year();
        Pending pending{deviceNumber, {}};
        switch (kind) {
        case kSalesReportKind:
            if (const auto parsed = parseSalesReport(record))
                pending.record = *parsed;
            break;
        case kOperatorLogKind:
            if (const auto parsed = parseOperatorEvent(record, year))
                pending.record = *parsed;
            break;
        case kTransactionKind:
            if (const auto parsed = parseSaleTransaction(record, year))
                pending.record = *parsed;
            break;
        default:
            break;
        }
        if (std::holds_alternative<std::monostate>(pending.record))
            return Result::Unreadable;
        if (!batch_) // outside a device's frame: stored at once
            return store(pending) ? Result::Stored : Result::StoreFailed;
        if (refused_)
            return Result::StoreFailed;
        if (pending_.empty())
            waiting_.start();
        pending_.push_back(std::move(pending));
        const bool due = pending_.size() >= std::size_t(catalogue::kBatchPieceOperations) ||
                         waiting_.elapsed() >= catalogue::kBatchPieceMs;
        return !due || storePending() ? Result::Stored : Result::StoreFailed;
    }

    void beginDevice() override {
        pending_.clear();
        refused_ = false;
        lost_ = false;
        batch_.emplace(store_);
    }
    // What the device sent up to a refused record is committed in any case.
    bool finishDevice() override {
        const bool stored = storePending();
        const bool committed = !batch_ || batch_->commit();
        batch_.reset();
        return stored && committed;
    }

private:
    using Record = std::variant<std::monostate, catalogue::SalesReportRecord,
                                catalogue::OperatorEvent, catalogue::SaleTransaction>;
    struct Pending {
        int device;
        Record record;
    };

    bool store(const Pending& pending) {
        if (const auto* report = std::get_if<catalogue::SalesReportRecord>(&pending.record))
            return store_.StoreSalesReport(pending.device, *report, autoReport_);
        if (const auto* event = std::get_if<catalogue::OperatorEvent>(&pending.record))
            return store_.StoreOperatorEvent(pending.device, *event);
        if (const auto* sale = std::get_if<catalogue::SaleTransaction>(&pending.record))
            return store_.StoreTransaction(pending.device, *sale);
        return false;
    }

    // Writes the kept records in order up to the first refused one (the read
    // ends there; the ones after it are not stored) and commits them as one
    // piece, which runs again when it lost a race. False when a record was
    // refused or the commit failed.
    bool storePending() {
        if (pending_.empty())
            return !refused_ && !lost_;
        const bool stored = store_.StorePiece([this] { return writePending(); });
        pending_.clear();
        if (!stored && !refused_)
            lost_ = true;
        return !refused_ && !lost_;
    }

    // One run of the kept records; consecutive sales go to the store together,
    // as one statement where the engine is a server.
    bool writePending() {
        refused_ = false;
        std::vector<catalogue::DeviceSale> sales;
        for (std::size_t i = 0; i < pending_.size() && !refused_;) {
            while (i < pending_.size()) {
                const auto* sale = std::get_if<catalogue::SaleTransaction>(&pending_[i].record);
                if (!sale)
                    break;
                sales.push_back({pending_[i].device, *sale});
                ++i;
            }
            if (!sales.empty()) {
                refused_ = store_.StoreSales(sales) != sales.size();
                sales.clear();
            } else if (!store(pending_[i++])) {
                refused_ = true;
            }
        }
        return !refused_;
    }

    const catalogue::Settings settings_;
    catalogue::OperationContext context_;
    catalogue::SalesStore store_;
    const core::Clock& clock_;
    bool autoReport_;
    std::optional<catalogue::SalesBatch> batch_; // one per device
    std::vector<Pending> pending_;
    QElapsedTimer waiting_; // since the first kept record
    bool refused_ = false;  // a record was refused: the device's read has failed
    bool lost_ = false;     // records could not be committed
};

} // namespace

CatalogueRecordServices::CatalogueRecordServices(std::function<catalogue::Settings()> settings,
                                                 const localisation::TLanguageConvertor& language,
                                                 platform::ErrorSink& errors,
                                                 const core::Clock& clock)
    : settings_(std::move(settings)), language_(language), errors_(errors), clock_(clock) {}

std::unique_ptr<RecordSource>
CatalogueRecordServices::openRecordSource(const catalogue::Connection& connection) {
    return std::make_unique<CatalogueRecordSource>(connection, settings_(), language_, clock_);
}

std::unique_ptr<DownloadSink>
CatalogueRecordServices::openDownloadSink(const catalogue::Connection& connection,
                                          bool autoReport) {
    return std::make_unique<CatalogueDownloadSink>(connection, settings_(), language_, errors_,
                                                   clock_, autoReport);
}

} // namespace zendra::scalelink
