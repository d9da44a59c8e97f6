#pragma once
// The discs of an image device. An archive writes every copy of every disc as a
// fresh file, "<disc title>.img" and further copies "<disc title>-copy<N>.img",
// and never over an image that exists. A restore is fed the images in name order,
// later copies aside, one per disc prompt, as a person would feed a drive.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::console {

inline constexpr std::string_view kImageExtension = ".img";

std::string imageFileName(std::string_view discTitle, int copy);
// Whether a file name is a further copy's ("...-copy2.img").
bool isFurtherCopy(std::string_view fileName);

// Which images of a folder are read: a restore reads each disc once, a check
// proves every copy, since each is a disc of its own.
enum class ImageCopies { FirstOnly, Every };

// The images of an image device in name order: an images: folder's (those
// copies) or the image: file alone; an error when a folder holds none.
Result<std::vector<std::filesystem::path>> imagesOf(const std::filesystem::path& path, bool folder,
                                                    ImageCopies copies);

// Names the writer's target of each copy of each disc. A copy asked for again
// has failed: it may be tried retriesPerCopy more times, then the job ends.
class ImageWriter {
public:
    ImageWriter(std::filesystem::path folder, int retriesPerCopy)
        : m_folder(std::move(folder)), m_retriesPerCopy(retriesPerCopy) {}

    // "stdio:<folder>/<name>" for kilnwrite; an error names the image.
    Result<std::string> target(const std::string& discTitle, int copy);

private:
    std::filesystem::path m_folder;
    int m_retriesPerCopy;
    std::string m_lastName;
    int m_retries = 0;
};

// The images a restore reads, one at a time; the first is in the "drive" at the
// start. The tools find every image under one path, a symbolic link, as they find
// every disc in one drive: a job's index database is known by its path on the disc
// in the drive, the same for each of its discs.
class ImageFeed {
public:
    // An images: folder's images or an image: file; an error when there is none
    // or (with its errno as code) the drive's link cannot be made.
    static Result<std::unique_ptr<ImageFeed>> open(const std::filesystem::path& path, bool folder,
                                                   std::filesystem::path drive);
    ~ImageFeed();
    ImageFeed(const ImageFeed&) = delete;
    ImageFeed& operator=(const ImageFeed&) = delete;

    // A disc prompt: the image in the drive stays while no tool has read it, else
    // the next one goes in; false once every image has been read.
    bool insertNext();
    // The drive's path, where the tools read the image in it.
    std::string current();
    const std::filesystem::path& image() const { return m_images[m_current]; }

private:
    ImageFeed(std::vector<std::filesystem::path> images, std::filesystem::path drive)
        : m_images(std::move(images)), m_drive(std::move(drive)) {}
    Result<void> load(std::size_t index);

    std::vector<std::filesystem::path> m_images;  // in name order
    std::filesystem::path m_drive;
    std::size_t m_current = 0;
    bool m_read = false;
};

}  // namespace lodestack::console
