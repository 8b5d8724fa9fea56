// A harness for import tests: an exchange directory in the test's private home,
// the operation context on the fixture's connection, a sink that keeps every
// notification, and helpers to drop files and read the catalogue back.
#pragma once

#include "catalogue/import/import_settings.h"
#include "catalogue/import/importer.h"
#include "catalogue/settings.h"
#include "localisation/language_convertor.h"
#include "platform/error_report.h"
#include "platform/notifications.h"

#include <QDir>
#include <QFile>

#include <mutex>
#include <vector>

namespace zendra::test {

// Keeps every notification in post order under a mutex, so posts made on another thread can be
// read from the test thread.
class RecordingSink : public platform::NotificationSink {
public:
    void post(const platform::Notification& n) override {
        std::lock_guard lock(mutex_);
        all_.push_back(n);
    }
    // Only UM_IMPORT notifications, as their wParam codes in post order.
    std::vector<std::uint32_t> importCodes() const {
        std::lock_guard lock(mutex_);
        std::vector<std::uint32_t> codes;
        for (const auto& n : all_)
            if (n.message == platform::UM_IMPORT)
                codes.push_back(n.wParam);
        return codes;
    }
    // Returns a copy, so the caller can go through it while posts continue.
    std::vector<platform::Notification> all() const {
        std::lock_guard lock(mutex_);
        return all_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        all_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<platform::Notification> all_;
};

class ImportHarness {
public:
    // The context is built from settingsModel, errors and language, which are declared before it
    // and so are constructed first.
    ImportHarness(const catalogue::Connection& connection, const QString& root)
        : exchange(root + QStringLiteral("/inout")), context{connection, settingsModel, errors,
                                                             language} {
        // The exchange folder sits under the given root, e.g. root /tmp/x gives /tmp/x/inout.
        QDir().mkpath(exchange);
        settings.exchangeDirectory = exchange;
        settings.formatNumber = 1;
        settings.parse.format = catalogue::import::ImportFormat::Csv;
        settings.parse.encoding = catalogue::import::SymbolCode::Windows;
        settings.parse.separator = QLatin1Char(',');
        settings.parse.ingredientsInPlu = false;
    }

    // formatNumber is kept equal to the enum's integer value so that it and parse.format stay in
    // step.
    void setFormat(catalogue::import::ImportFormat format) {
        settings.formatNumber = int(format);
        settings.parse.format = format;
    }

    void drop(const QString& name, const QByteArray& bytes) const {
        QFile file(exchange + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    bool waiting(const QString& name) const { return QFile::exists(exchange + "/" + name); }
    // A file counts as failed only when both it and its .error.txt note are in the failed folder.
    bool failed(const QString& name) const {
        return QFile::exists(exchange + "/failed/" + name) &&
               QFile::exists(exchange + "/failed/" + name + ".error.txt");
    }
    // Returns an empty string when there is no note to read.
    QString failureNote(const QString& name) const {
        QFile file(exchange + "/failed/" + name + ".error.txt");
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    bool run(catalogue::Importer::BackupCopy backup = {}) {
        // Clearing before each run means describe() reports only the last run; each run uses a new
        // Importer.
        sink.clear();
        errors.clear();
        catalogue::Importer importer(context, sink, std::move(backup));
        return importer.Import(settings);
    }

    // Notifications and error reports of the last run, for failure messages.
    std::string describe() const {
        QString text = QStringLiteral("codes:");
        for (auto code : sink.importCodes())
            text += QLatin1Char(' ') + QString::number(code);
        for (const auto& report : errors.reports())
            text += QStringLiteral("; ") + report.summary + QStringLiteral(": ") + report.details;
        const QDir failedFolder(exchange + QStringLiteral("/failed"));
        // chopped(10) removes ".error.txt", giving back the file name, e.g. "plu.csv.error.txt"
        // becomes "plu.csv".
        for (const QString& note : failedFolder.entryList({QStringLiteral("*.error.txt")}))
            text += QStringLiteral("; ") + failureNote(note.chopped(10));
        return text.toStdString();
    }

    QString exchange;
    catalogue::Settings settingsModel;
    platform::CollectingErrorSink errors;
    localisation::TLanguageConvertor language;
    // Must stay declared after settingsModel, errors and language, because its initializer uses
    // them.
    catalogue::OperationContext context;
    catalogue::import::ImportSettings settings;
    RecordingSink sink;
};

} // namespace zendra::test
