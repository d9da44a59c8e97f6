/*
 * Copies the burn settings for the request's disc type into an ArchiveJobRequest, and passes every
 * ArchiveJob call straight to an ArchiveJobMachine it owns, which holds all of the job's state.
 * SettingsFileSerials reads the serial settings and stores the counter by loading the whole
 * settings file on each call, so it always works on what the file holds at that moment.
 */
#include "app/archive/job/archive_job.h"

#include "app/archive/job/archive_job_machine.h"
#include "app/core/log/log_writer.h"

namespace lodestack::corvath {

void fillFromSettings(ArchiveJobRequest& request, const Settings& settings,
                      const std::filesystem::path& dataFolder) {
    // The disc type's enumerator value indexes the per-type speed and capacity arrays, so
    // request.discType must be set before this call.
    const auto type = static_cast<std::size_t>(request.discType);
    request.speed = settings.burn.speed[type];
    request.discSizeMb = settings.burn.spaceMb[type];
    request.splitFunction = settings.burn.splitFunction;
    request.fileLessMb = settings.burn.fileLess;
    request.discSpaceMb = settings.burn.discSpace;
    request.checksums = settings.burn.checksums;
    request.temporaryFolder = settings.system.tempPath;
    request.databaseFolder = settings.system.databasePath;
    // The log folder comes from the data folder rather than from the settings.
    request.logFolder = dataFolder / "Log";
}

ArchiveJob::ArchiveJob(ArchiveJobPorts ports)
    : m_machine(std::make_unique<ArchiveJobMachine>(std::move(ports))) {}

// Defined here rather than in the header because ArchiveJobMachine is only forward-declared there,
// and unique_ptr needs the complete type to delete it.
ArchiveJob::~ArchiveJob() = default;

void ArchiveJob::start(ArchiveJobRequest request, JobWindow window) {
    m_machine->start(std::move(request), std::move(window));
}

void ArchiveJob::setWriterTarget(WriterTarget target) {
    m_machine->setWriterTarget(std::move(target));
}

void ArchiveJob::toolReport(const ToolReport& report) {
    m_machine->toolReport(report);
}

void ArchiveJob::autoloaderReport(const AutoloaderReport& report) {
    m_machine->autoloaderReport(report);
}

void ArchiveJob::mediaArrived(const std::string& deviceId) {
    m_machine->mediaArrived(deviceId);
}

void ArchiveJob::endButtonClicked() {
    m_machine->endButtonClicked();
}

bool ArchiveJob::running() const {
    return m_machine->running();
}

const ArchiveOutcome& ArchiveJob::outcome() const {
    return m_machine->outcome();
}

std::filesystem::path ArchiveJob::keptDatabase() const {
    return m_machine->keptDatabaseIfWritten();
}

OtherSettings SettingsFileSerials::current() const {
    return m_file.load().other;
}

void SettingsFileSerials::storeStartValue(std::int64_t value) {
    // The whole file is loaded again so that only startValue changes and every other key is stored
    // as the file holds it.
    Settings settings = m_file.load();
    settings.other.startValue = value;
    // A failed store is only logged and the job goes on.
    if (auto stored = m_file.store(settings); !stored) {
        WriteLog("The disc serial counter could not be stored: %s", stored.error().message.c_str());
    }
}

}  // namespace lodestack::corvath
