// The engine's settings from the settings store: a private copy of the
// application settings, read at creation and again when the engine re-reads
// them before a job, and the day's upload record read and written in the store
// directly (other processes and workstations see it at once).
//
// Threads: every member may be called from any thread (the engine, its timers,
// job threads asking for a settings copy); a mutex guards the copy.
#pragma once

#include "catalogue/settings.h"
#include "core/engine_settings.h"
#include "platform/settings_store.h"

#include <mutex>

namespace zendra::core {

class StoreEngineSettings final : public EngineSettingsSource {
public:
    explicit StoreEngineSettings(platform::SettingsStore store = platform::SettingsStore());

    // Reads every key again; what the engine does before each job.
    void reread();
    // A copy of the whole settings, for the channels' jobs.
    catalogue::Settings settings() const;
    MailSettings mail() const;

    EngineSettings current() override;
    QDateTime readUploadDate() override;
    bool readTodayUploading() override;
    void writeTodayUploadingFalse() override;
    void recordUpload(const QDateTime& when) override;

private:
    platform::SettingsStore store_;
    mutable std::mutex mutex_;
    catalogue::Settings settings_;
};

// The engine's view of application settings.
EngineSettings engineSettingsOf(const catalogue::Settings& settings);
MailSettings mailSettingsOf(const catalogue::Settings& settings);

} // namespace zendra::core
