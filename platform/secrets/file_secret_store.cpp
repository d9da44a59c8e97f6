/*
 * Keeps every secret as a key in the Secrets section of one INI file, handled through the ini
 * functions. Before each write, the file is made to exist with mode 0600.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ini/ini.h"
#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"
#include "platform/secrets/secrets.h"

namespace lodestack::secrets {

namespace {
constexpr std::string_view kSection = "Secrets";
constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;
}  // namespace

FileSecretStore::FileSecretStore(std::filesystem::path file) : m_file(std::move(file)) {}

StoreDescription FileSecretStore::describe() const {
    return {StoreDescription::Kind::File, m_file};
}

Result<std::optional<std::string>> FileSecretStore::read(std::string_view name) {
    return ini::find(m_file, kSection, name);
}

// The file is created (or narrowed) to 0600 before any secret is written into it,
// so there is no moment at which others could read it.
Result<void> FileSecretStore::ensurePrivateFile() const {
    std::error_code ec;
    // The folder error is dropped; if the folder is still missing, the open below fails with
    // ENOENT and that is what gets reported.
    std::filesystem::create_directories(m_file.parent_path(), ec);
    // O_NOFOLLOW refuses a symbolic link as the file itself. Without O_TRUNC, an existing file
    // keeps its contents.
    const posix::UniqueFd fd(
        ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateMode));
    if (!fd) {
        return posix::ioError("Cannot open", m_file, errno);
    }
    // The open mode applies only to a new file; fchmod sets 0600 on an existing one too.
    if (::fchmod(fd.get(), kPrivateMode) != 0) {
        return posix::ioError("Cannot restrict", m_file, errno);
    }
    return {};
}

Result<void> FileSecretStore::write(std::string_view name, std::string_view value) {
    if (auto made = ensurePrivateFile(); !made) {
        return made;
    }
    return ini::writeString(m_file, kSection, name, value);
}

Result<void> FileSecretStore::remove(std::string_view name) {
    // No file means no secret, so this succeeds without creating one.
    if (!std::filesystem::exists(m_file)) {
        return {};
    }
    return ini::removeKey(m_file, kSection, name);
}

}  // namespace lodestack::secrets
