#pragma once
// A job's own working folder, <temporary folder>/<job id>/, held by a lock for as
// long as the job's process lives. Jobs that run at the same time never share a
// file, and a folder whose lock nobody holds any more belongs to a job that died:
// the next job to start takes it away.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/file_lock.h"
#include "platform/result.h"

namespace lodestack::fs {

class JobFolder {
public:
    // Claims <root>/<id>/ and keeps `note` in it for whoever clears it after a crash.
    // No value (and no error) when another job holds that name.
    static Result<std::optional<JobFolder>> claim(const std::filesystem::path& root,
                                                  const std::string& id, const std::string& note);

    JobFolder(JobFolder&& other) noexcept;
    JobFolder& operator=(JobFolder&&) noexcept;
    ~JobFolder();

    const std::filesystem::path& path() const { return m_path; }

private:
    JobFolder(std::filesystem::path path, posix::FileLock lock)
        : m_path(std::move(path)), m_lock(std::move(lock)) {}
    static Result<std::optional<JobFolder>> claimOnce(const std::filesystem::path& root,
                                                      const std::string& id,
                                                      const std::string& note);
    void removeFolder();

    std::filesystem::path m_path;
    std::optional<posix::FileLock> m_lock;
};

// A job folder whose process is gone, already removed: its id and note.
struct DeadJob {
    std::string id;
    std::string note;
};

// Removes the job folders under root whose lock nobody holds. Folders that are not
// job folders (no lock file of ours) are left alone: root may be shared.
std::vector<DeadJob> clearDeadJobFolders(const std::filesystem::path& root);

}  // namespace lodestack::fs
