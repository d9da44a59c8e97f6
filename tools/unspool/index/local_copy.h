#pragma once
// A private local copy of one file of the disc, deleted when it goes. It is made in
// the run's temporary folder, where a later run removes what a killed one left.

#include <filesystem>
#include <string_view>

#include "discfs/disc_file_system.h"
#include "platform/result.h"

namespace lodestack::unspool {

class LocalCopy {
public:
    // Fails when the file cannot be read whole or the copy cannot be written.
    static Result<LocalCopy> of(discfs::DiscFileSystem& disc, std::string_view pathOnDisc,
                                const std::filesystem::path& folder);
    ~LocalCopy();
    LocalCopy(LocalCopy&& other) noexcept : m_path(std::move(other.m_path)) {
        other.m_path.clear();
    }
    LocalCopy(const LocalCopy&) = delete;
    LocalCopy& operator=(const LocalCopy&) = delete;
    LocalCopy& operator=(LocalCopy&&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    explicit LocalCopy(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
};

}  // namespace lodestack::unspool
