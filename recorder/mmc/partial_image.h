#pragma once
// An image file while it is written: a hidden file beside the image's own name,
// ".<name>.<pid>-<n>.kilnwrite-part", locked by its writer for as long as the
// writer lives. It takes the image's name only when the disc is complete, so a
// writer killed midway leaves nothing under that name: no half image blocks the
// next attempt or passes for a disc. A hidden file whose lock nobody holds is a
// dead writer's, and the next writer into that folder removes it.

#include <filesystem>

#include "platform/posix/unique_fd.h"
#include "platform/result.h"

namespace lodestack::recorder::mmc {

class PartialImage {
public:
    // Removes the dead writers' partial images in the image's folder, then creates
    // and locks a fresh one for this writer.
    static Result<PartialImage> create(const std::filesystem::path& image);

    PartialImage(PartialImage&& other) noexcept;
    PartialImage& operator=(PartialImage&&) = delete;
    PartialImage(const PartialImage&) = delete;
    PartialImage& operator=(const PartialImage&) = delete;
    // Removes the partial image unless it was placed.
    ~PartialImage();

    const std::filesystem::path& path() const { return m_path; }

    // Makes the bytes durable and gives them the image's name. An image that holds
    // data is never replaced; an empty file there (a blank the caller made) is.
    Result<void> place();

private:
    PartialImage(std::filesystem::path image, std::filesystem::path path, posix::UniqueFd lock)
        : m_image(std::move(image)), m_path(std::move(path)), m_lock(std::move(lock)) {}

    std::filesystem::path m_image;
    std::filesystem::path m_path;  // empty once placed
    posix::UniqueFd m_lock;
};

}  // namespace lodestack::recorder::mmc
