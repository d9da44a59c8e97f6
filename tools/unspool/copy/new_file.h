#pragma once
// A file being restored. It is written under a hidden name in its folder and takes
// its real name only when complete, so a failed copy never leaves a short file and
// never destroys the file it was meant to replace. Runs of zero bytes become holes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"
#include "tools/unspool/copy/restore_folder.h"

namespace lodestack::unspool {

class NewFile {
public:
    static Result<NewFile> create(const FolderHandle& folder);
    ~NewFile();  // discards the file unless it was committed
    NewFile(NewFile&& other) noexcept;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    NewFile& operator=(NewFile&&) = delete;

    // Fails on a short write.
    Result<void> append(std::span<const std::byte> bytes);
    std::uint64_t size() const { return m_size; }

    // Gives the file its name. Without replace an existing entry of that name makes
    // it fail; with replace the entry itself is replaced (a symbolic link is not
    // followed).
    Result<void> commit(const std::string& name, bool replace);

private:
    NewFile(int folderFd, int fd, std::string hiddenName)
        : m_folderFd(folderFd), m_fd(fd), m_hiddenName(std::move(hiddenName)) {}
    void discard();

    int m_folderFd = -1;
    int m_fd = -1;
    std::string m_hiddenName;
    std::uint64_t m_size = 0;
};

}  // namespace lodestack::unspool
