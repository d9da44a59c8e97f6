#pragma once
// A file being restored. It is written under a hidden name in its folder and takes
// its real name only when complete and on the disc, so a failed copy never leaves a
// short file, a power cut never leaves an empty one under the final name, and the
// file it was meant to replace survives both. Runs of zero bytes become holes.
// Bytes go through the page cache in pieces of at most 256 KiB, and a large file is
// handed to writeback as it grows, so the sync that makes it durable waits for little.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/posix/unique_fd.h"
#include "platform/result.h"
#include "tools/unspool/copy/restore_folder.h"

namespace lodestack::unspool {

// A complete file, closed, still under its hidden name; removed unless it is placed.
class SealedFile {
public:
    ~SealedFile();
    SealedFile(SealedFile&& other) noexcept = default;
    SealedFile(const SealedFile&) = delete;
    SealedFile& operator=(const SealedFile&) = delete;
    SealedFile& operator=(SealedFile&&) = delete;

    const FolderHandle& folder() const { return *m_folder; }

    // Gives the file its name. Without replace an existing entry of that name makes
    // it fail; with replace the entry itself is replaced (a symbolic link is not
    // followed). The file must be on the disc first (synced) for the name to be safe.
    Result<void> place(const std::string& name, bool replace);

private:
    friend class NewFile;
    SealedFile(std::shared_ptr<const FolderHandle> folder, std::string hiddenName)
        : m_folder(std::move(folder)), m_hiddenName(std::move(hiddenName)) {}

    std::shared_ptr<const FolderHandle> m_folder;
    std::string m_hiddenName;  // empty once placed
};

class NewFile {
public:
    static Result<NewFile> create(std::shared_ptr<const FolderHandle> folder);
    ~NewFile();  // discards the file unless it was sealed
    NewFile(NewFile&& other) noexcept = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    NewFile& operator=(NewFile&&) = delete;

    // Fails on a short write.
    Result<void> append(std::span<const std::byte> bytes);
    std::uint64_t size() const { return m_size; }

    // Gives the file its full length and closes it. Its data is on the disc only
    // once its file system has been synced: many files share one sync that way.
    Result<SealedFile> seal();

    // On its own: synced, then named, then the name synced.
    Result<void> commit(const std::string& name, bool replace);

private:
    NewFile(std::shared_ptr<const FolderHandle> folder, posix::UniqueFd fd, std::string hiddenName)
        : m_folder(std::move(folder)), m_fd(std::move(fd)), m_hiddenName(std::move(hiddenName)) {}
    Result<SealedFile> finish(bool sync);
    Result<void> write(std::span<const std::byte> bytes, std::uint64_t offset);

    std::shared_ptr<const FolderHandle> m_folder;
    posix::UniqueFd m_fd;
    std::string m_hiddenName;
    std::uint64_t m_size = 0;
    std::uint64_t m_writtenBackTo = 0;  // bytes handed to the disc's writeback
    bool m_endsInHole = false;          // the last bytes were skipped, not written
};

}  // namespace lodestack::unspool
