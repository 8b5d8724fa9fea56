// Record building and download storing against the catalogue database.
#include "scalelink/catalogue_record_source.h"

#include "catalogue/database.h"
#include "catalogue/operations/operation_context.h"
#include "catalogue/sales/sales_store.h"
#include "localisation/language_convertor.h"
#include "scalelink/download_parsers.h"
#include "scalelink/plu_record_loader.h"
#include "scalelink/reference_records_loader.h"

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
                if (!tares_) // the same for every scale of the job: read once
                    tares_ = loadTareWeights(connection_.db());
                PluRecordList list = loadPluRecords(
                    connection_.db(), device, pluRecordSettings(settings_), encoder, &*tares_);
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
    std::optional<TareWeights> tares_;
};

// Stores a device's read all or nothing: records are parsed at once and kept
// in memory until the read ends, then written in one transaction (run again
// when it lost a race). So no transaction is open while the device is being
// read, however slow it is, and a read that fails anywhere (a refused record,
// a failed commit, a lost connection, a broken link) leaves nothing of itself
// stored: the device is not cleared, and the next read stores each record once.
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
        if (!framed_) // outside a device's frame: stored at once
            return store(pending) ? Result::Stored : Result::StoreFailed;
        pending_.push_back(std::move(pending));
        return Result::Stored;
    }

    void beginDevice() override {
        pending_.clear();
        framed_ = true;
    }
    bool finishDevice() override {
        framed_ = false;
        if (pending_.empty())
            return true;
        catalogue::SalesBatch batch(store_);
        const bool stored = batch.isOpen() && store_.StorePiece([this] { return writePending(); });
        const bool committed = batch.commit();
        pending_.clear();
        return stored && committed;
    }
    void dropDevice() override {
        framed_ = false;
        pending_.clear();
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

    // One run of the kept records, false at the first refused one; consecutive
    // sales go to the store together, as one statement per kBatchPieceOperations
    // where the engine is a server.
    bool writePending() {
        bool refused = false;
        std::vector<catalogue::DeviceSale> sales;
        for (std::size_t i = 0; i < pending_.size() && !refused;) {
            while (i < pending_.size() &&
                   sales.size() < std::size_t(catalogue::kBatchPieceOperations)) {
                const auto* sale = std::get_if<catalogue::SaleTransaction>(&pending_[i].record);
                if (!sale)
                    break;
                sales.push_back({pending_[i].device, *sale});
                ++i;
            }
            if (!sales.empty()) {
                refused = store_.StoreSales(sales) != sales.size();
                sales.clear();
            } else if (!store(pending_[i++])) {
                refused = true;
            }
        }
        return !refused;
    }

    const catalogue::Settings settings_;
    catalogue::OperationContext context_;
    catalogue::SalesStore store_;
    const core::Clock& clock_;
    bool autoReport_;
    bool framed_ = false;
    std::vector<Pending> pending_; // the device's read so far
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
