// Job factory of the device channels (see job_factory.h).
#include "channels/job_factory.h"

#include "channels/branch/filiax_uploader.h"
#include "channels/hi700/hi700.h"
#include "channels/labeller/mark_uploader.h"

namespace zendra::channels {

// The settings lambda captures dm by reference, so dm must outlive every environment and job built
// from this one. The user number is read once here and captured by value. The last two fields are
// left default-constructed.
ChannelEnvironment dataModuleEnvironment(catalogue::TDM1& dm, scalelink::RecordServices* records,
                                         supervision::EchoTest& echo,
                                         std::function<std::optional<int>()> selectedDevice) {
    // The user is fixed at login, before the engine starts; the settings are copied
    // once per job, between the engine's refreshes.
    const int user = dm.currentUser().number;
    return ChannelEnvironment{dm.database(),
                              [&dm] { return dm.settings(); },
                              dm.texts(),
                              dm.errors(),
                              records,
                              echo,
                              [user] { return user; },
                              std::move(selectedDevice),
                              {},
                              {}};
}

ChannelJobFactory::ChannelJobFactory(ChannelEnvironment environment)
    : environment_(std::move(environment)) {}

// Each job receives its own copy of the settings, taken when the job is created. An empty settings
// function yields a default-constructed Settings, an empty user function yields user 0, and an
// empty device function yields no selected device.
std::unique_ptr<core::Job> ChannelJobFactory::create(const core::JobRequest& request,
                                                     platform::NotificationSink& sink) {
    switch (request.jobClass) {
    // Uploader jobs get pointers to the factory's own downloads_ and scaleResults_. Every uploader
    // job created by this factory therefore shares them, and the factory must outlive those jobs.
    case core::JobClass::Uploader: {
        scalelink::UploaderEnvironment uploader{
            environment_.database,
            environment_.settings ? environment_.settings() : catalogue::Settings(),
            environment_.language,
            environment_.errors,
            environment_.records,
            environment_.echo,
            &downloads_,
            environment_.currentUserId ? environment_.currentUserId() : 0,
            environment_.selectedDevice ? environment_.selectedDevice() : std::nullopt,
            environment_.scaleTimeouts,
            &scaleResults_,
        };
        return std::make_unique<scalelink::TUploader>(request, std::move(uploader), sink);
    }
    // The packer environment carries no selected device. Its last field is fixed at 30000 ms,
    // while the retry field comes from the channel environment.
    case core::JobClass::FtpUploader: {
        FtpUploaderEnvironment packer{
            environment_.database,
            environment_.settings ? environment_.settings() : catalogue::Settings(),
            environment_.language,
            environment_.errors,
            environment_.echo,
            environment_.currentUserId ? environment_.currentUserId() : 0,
            environment_.packerRetry,
            std::chrono::milliseconds(30000),
        };
        return std::make_unique<TFTPUploader>(request, std::move(packer), sink);
    }
    // The labeller environment leaves its last two fields default-constructed.
    case core::JobClass::MarkUploader: {
        MarkUploaderEnvironment labellers{
            environment_.database,
            environment_.settings ? environment_.settings() : catalogue::Settings(),
            environment_.language,
            environment_.errors,
            environment_.echo,
            environment_.currentUserId ? environment_.currentUserId() : 0,
            environment_.selectedDevice ? environment_.selectedDevice() : std::nullopt,
            {},
            {},
        };
        return std::make_unique<TMarkUploader>(request, std::move(labellers), sink);
    }
    case core::JobClass::Hi700:
        // The HI-700 job's environment is built from both the channel environment and the request
        // by hi700Environment.
        return std::make_unique<THi700>(request, hi700Environment(environment_, request), sink);
    // The branch-folder uploader is given only the database and the sink.
    case core::JobClass::FiliaxUploader:
        // Branch folders are no devices: a job for chosen devices exports nothing.
        if (request.devices)
            return nullptr;
        return std::make_unique<TFiliaxUploader>(environment_.database, sink);
    }
    // Reached only for a job class outside the handled cases. The caller receives nullptr, the
    // same result as a branch-folder job for chosen devices.
    return nullptr;
}

} // namespace zendra::channels
