/*
 * Maps an endpoint's handle to its file names in the runtime folder and back, and reads, writes
 * and removes its title files. A name is the handle's text from formatHandle without its
 * two-character prefix, which parseHandle is given back as "0x", followed by a suffix; listHandles
 * parses names the same way. A title is written to a temporary name and renamed into place, so
 * readTitle and openTitleIfIs, which open relative to a folder descriptor, see either the old
 * title or the new one in full. isLive probes the socket and clears the files of an endpoint that
 * no longer answers.
 */
#include "platform/bus/endpoint_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/bus/socket_io.h"

namespace lodestack::bus::detail {

namespace {

// A name must have exactly this many digits before its suffix: "00FF00FF.title" has 8 + 6 = 14
// characters.
constexpr std::size_t kHandleDigits = 8;

std::string handleDigits(Handle handle) {
    return formatHandle(handle).substr(2);
}

// Only uppercase digits of the exact length pass, so a temporary ".00FF00FF.title-new" is never
// listed: both its length and its ending differ.
std::optional<Handle> handleOfFileName(const std::string& name, const std::string& suffix) {
    if (name.size() != kHandleDigits + suffix.size() || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string digits = name.substr(0, kHandleDigits);
    const auto isUpperHexDigit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    };
    if (!std::all_of(digits.begin(), digits.end(), isUpperHexDigit)) {
        return std::nullopt;
    }
    return parseHandle("0x" + digits);
}

}  // namespace

std::filesystem::path socketPath(const std::filesystem::path& folder, Handle handle) {
    return folder / (handleDigits(handle) + kSocketSuffix);
}

std::filesystem::path titlePath(const std::filesystem::path& folder, Handle handle) {
    return folder / titleFileName(handle);
}

std::vector<Handle> listHandles(const std::filesystem::path& folder, const char* suffix) {
    std::vector<Handle> handles;
    std::error_code error;
    // When the folder cannot be opened, the error is set and the iterator starts at its end, so
    // the list is empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (auto handle = handleOfFileName(entry.path().filename().string(), suffix)) {
            handles.push_back(*handle);
        }
    }
    // Sorted because directory order is unspecified.
    std::sort(handles.begin(), handles.end());
    return handles;
}

// Reads to end of file: an empty file gives an empty title, not nullopt, while a read error gives
// nullopt.
std::optional<std::string> readTitle(int folderFd, Handle handle) {
    auto fd = openTitle(folderFd, handle);
    if (!fd) {
        return std::nullopt;
    }
    std::string title;
    std::array<char, 4096> chunk;
    for (;;) {
        const ssize_t got = ::read(fd->get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0 ? std::optional(title) : std::nullopt;
        }
        title.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

std::string titleFileName(Handle handle) {
    return handleDigits(handle) + kTitleSuffix;
}

std::optional<posix::UniqueFd> openTitle(int folderFd, Handle handle) {
    // Title files are only ever regular files put there by rename; anything else at
    // the name (a FIFO would hold the open, a device the read) is no title.
    posix::UniqueFd fd(::openat(folderFd, titleFileName(handle).c_str(),
                                O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    struct stat info {};
    // The type is checked with fstat on the opened descriptor, so the file checked is the one that
    // is read; O_NOFOLLOW refuses a symlink at the name.
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return fd;
}

std::optional<posix::UniqueFd> openTitleIfIs(int folderFd, Handle handle, std::string_view title) {
    auto fd = openTitle(folderFd, handle);
    if (!fd) {
        return std::nullopt;
    }
    // One byte more than the title: a longer file shows itself in the count. Title
    // files are replaced whole, never written in place, so one read sees all of one.
    std::string text(title.size() + 1, '\0');
    // Example: for title "ab" the buffer holds 3 bytes; a file "abc" reads 3 and one "a" reads 1,
    // and both differ from "ab".
    ssize_t got;
    do {
        got = ::read(fd->get(), text.data(), text.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0 || std::string_view(text).substr(0, static_cast<std::size_t>(got)) != title) {
        return std::nullopt;
    }
    return fd;
}

Result<void> writeTitle(const std::filesystem::path& folder, Handle handle,
                        std::string_view title) {
    // The temporary name does not end in ".title", so lookups never read it half-written.
    const auto target = titlePath(folder, handle);
    // Starting with a dot and ending in ".title-new", this name never matches handleOfFileName.
    const auto temporary = folder / ("." + handleDigits(handle) + ".title-new");
    {
        // Truncating drops what a temporary from an earlier failed write left behind.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(title.data(), static_cast<std::streamsize>(title.size()));
        if (!file.flush()) {
            ::unlink(temporary.c_str());
            return makeError("cannot write window title file " + temporary.string());
        }
    }
    // Rename within one folder replaces the target in a single step; on failure the old title
    // stays and the temporary is removed.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return makeError("cannot replace " + target.string() + ": " + std::strerror(code), code);
    }
    return {};
}

void removeEndpointFiles(const std::filesystem::path& folder, Handle handle) {
    ::unlink(titlePath(folder, handle).c_str());
    ::unlink(socketPath(folder, handle).c_str());
}

// Stale sockets have their files cleared; Unreachable leaves them, since liveness cannot be
// decided.
bool isLive(const std::filesystem::path& folder, Handle handle) {
    switch (probeSocket(socketPath(folder, handle))) {
        case ProbeOutcome::Alive:
            return true;
        case ProbeOutcome::Stale:
            removeEndpointFiles(folder, handle);
            return false;
        case ProbeOutcome::Unreachable:
            return false;
    }
    return false;
}

}  // namespace lodestack::bus::detail
