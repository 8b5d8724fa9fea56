// The engine's settings from the settings store: a private copy of the
// application settings, read at creation, again before each job, and again
// whenever the settings file has changed (a settings dialog, `zendra-cli
// settings set`, another process), so that the timers and the watcher follow a
// change without waiting for a job. The day's upload record is read and written
// in the store directly (other processes and workstations see it at once).
//
// Threads: every member may be called from any thread (the engine, its timers,
// job threads asking for a settings copy). A mutex guards the copy; every file
// access uses a store object of its own, since a store object keeps what its
// last access found and must not be shared between threads.
#pragma once

#include "catalogue/settings.h"
#include "core/engine_settings.h"
#include "platform/settings_store.h"

#include <QByteArray>
#include <mutex>

namespace zendra::core {

class StoreEngineSettings final : public EngineSettingsSource {
public:
    explicit StoreEngineSettings(const platform::SettingsStore& store = platform::SettingsStore());

    // Reads every key again; what the engine does before each job. When the file
    // cannot be read, the settings stay as they were. False then.
    bool reread();
    // A copy of the whole settings, for the channels' jobs.
    catalogue::Settings settings();
    MailSettings mail();

    EngineSettings current() override;
    QDateTime readUploadDate() override;
    bool readTodayUploading() override;
    void writeTodayUploadingFalse() override;
    void recordUpload(const QDateTime& when) override;

private:
    platform::SettingsStore store() const { return platform::SettingsStore(filePath_); }
    // The file's bytes; null when it cannot be read.
    QByteArray fileBytes() const;
    // Reads again when the file's bytes differ from those last read.
    void followFileChanges();

    const QString filePath_;
    std::mutex rereadMutex_; // one re-read at a time
    std::mutex mutex_;
    catalogue::Settings settings_;
    QByteArray readBytes_; // the file as it was when settings_ was read
};

// The engine's view of application settings.
EngineSettings engineSettingsOf(const catalogue::Settings& settings);
MailSettings mailSettingsOf(const catalogue::Settings& settings);

} // namespace zendra::core
