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

class CatalogueDownloadSink final : public DownloadSink {
public:
    CatalogueDownloadSink(const catalogue::Connection& connection, catalogue::Settings settings,
                          const localisation::TLanguageConvertor& language,
                          platform::ErrorSink& errors, const core::Clock& clock, bool autoReport)
        : settings_(std::move(settings)), context_{connection, settings_, errors, language},
          store_(context_), clock_(clock), autoReport_(autoReport) {}

    Result take(int kind, int deviceNumber, QByteArrayView record) override {
        const int year = clock_.now().date().year();
        bool stored = false;
        switch (kind) {
        case kSalesReportKind: {
            const auto parsed = parseSalesReport(record);
            if (!parsed)
                return Result::Unreadable;
            stored = store_.StoreSalesReport(deviceNumber, *parsed, autoReport_);
            break;
        }
        case kOperatorLogKind: {
            const auto parsed = parseOperatorEvent(record, year);
            if (!parsed)
                return Result::Unreadable;
            stored = store_.StoreOperatorEvent(deviceNumber, *parsed);
            break;
        }
        case kTransactionKind: {
            const auto parsed = parseSaleTransaction(record, year);
            if (!parsed)
                return Result::Unreadable;
            stored = store_.StoreTransaction(deviceNumber, *parsed);
            break;
        }
        default:
            return Result::Unreadable;
        }
        return stored ? Result::Stored : Result::StoreFailed;
    }

    // A download of many sales would otherwise cost one commit per record.
    void beginDevice() override { batch_.emplace(store_); }
    bool finishDevice() override {
        const bool kept = !batch_ || !batch_->isOpen() || batch_->commit();
        batch_.reset();
        return kept;
    }

private:
    const catalogue::Settings settings_;
    catalogue::OperationContext context_;
    catalogue::SalesStore store_;
    std::optional<catalogue::SalesBatch> batch_;
    const core::Clock& clock_;
    bool autoReport_;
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
