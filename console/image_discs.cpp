/*
 * Names image files for written discs and feeds existing images to a job one at a time.
 * ImageWriter hands out a "stdio:" target per disc title and copy, counts repeated requests for
 * the same name as retries, and refuses a file that already exists. ImageFeed takes a folder's
 * images in name order, skipping further copies, and presents each as a symlink at the drive path.
 * current() marks the loaded image as read, and only after that does insertNext() move on. The
 * symlink is removed when the feed is destroyed.
 */
#include "console/image_discs.h"

#include <algorithm>

#include "app/core/log/log_writer.h"

namespace lodestack::console {

namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kCopyMark = "-copy";

}  // namespace

std::string imageFileName(std::string_view discTitle, int copy) {
    std::string name(discTitle);
    // Copy 1 carries no mark: title "Backup" gives "Backup" plus the extension for copy 1 and
    // "Backup-copy2" plus it for copy 2.
    if (copy > 1) {
        name += std::string(kCopyMark) + std::to_string(copy);
    }
    return name + std::string(kImageExtension);
}

bool isFurtherCopy(std::string_view fileName) {
    if (!fileName.ends_with(kImageExtension)) {
        return false;
    }
    fileName.remove_suffix(kImageExtension.size());
    // For an all-digit name, npos + 1 wraps to 0. Example: "Backup-copy12" gives 11, where the
    // digits begin, and "Backup-copy" ends with the mark; "Backup" gives 6, its full size, so it
    // has no trailing digits.
    const std::size_t digits = fileName.find_last_not_of("0123456789") + 1;
    return digits < fileName.size() && fileName.substr(0, digits).ends_with(kCopyMark);
}

Result<std::string> ImageWriter::target(const std::string& discTitle, int copy) {
    const std::string name = imageFileName(discTitle, copy);
    // A new name resets the count, and the same name again is a retry; with m_retriesPerCopy 2,
    // the third repeat makes m_retries 3 and fails.
    if (name != m_lastName) {
        m_lastName = name;
        m_retries = 0;
    } else if (++m_retries > m_retriesPerCopy) {
        return makeError(name + " was not written in " + std::to_string(m_retries) + " attempts");
    }
    const stdfs::path file = m_folder / name;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link at the target counts as
    // existing.
    if (stdfs::symlink_status(file, ec).type() != stdfs::file_type::not_found) {
        return makeError(file.string() + " exists already; an image is never overwritten");
    }
    return "stdio:" + file.string();
}

namespace {

// The images of a folder in name order.
Result<std::vector<stdfs::path>> imagesIn(const stdfs::path& path, ImageCopies copies) {
    std::vector<stdfs::path> images;
    std::error_code ec;
    // An iteration error ends the loop and is reported below; an entry whose type cannot be read
    // is left out.
    for (auto it = stdfs::directory_iterator(path, ec); !ec && it != stdfs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.ends_with(kImageExtension) &&
            (copies == ImageCopies::Every || !isFurtherCopy(name)) &&
            it->is_regular_file(typeError)) {
            images.push_back(it->path());
        }
    }
    if (ec) {
        return makeError(path.string() + ": " + ec.message());
    }
    if (images.empty()) {
        return makeError(path.string() + " holds no image (*" + std::string(kImageExtension) + ")");
    }
    std::sort(images.begin(), images.end());
    return images;
}

}  // namespace

Result<std::vector<stdfs::path>> imagesOf(const stdfs::path& path, bool folder,
                                          ImageCopies copies) {
    return folder ? imagesIn(path, copies) : std::vector<stdfs::path>{path};
}

Result<std::unique_ptr<ImageFeed>> ImageFeed::open(const stdfs::path& path, bool folder,
                                                   stdfs::path drive) {
    auto images = imagesOf(path, folder, ImageCopies::FirstOnly);
    if (!images) {
        return images.error();
    }
    std::error_code ec;
    // A failure here is not reported itself; it shows when load() cannot create the link.
    stdfs::create_directories(drive.parent_path(), ec);
    std::unique_ptr<ImageFeed> feed(new ImageFeed(std::move(*images), std::move(drive)));
    if (auto loaded = feed->load(0); !loaded) {
        return loaded.error();
    }
    return feed;
}

ImageFeed::~ImageFeed() {
    std::error_code ignored;
    stdfs::remove(m_drive, ignored);
}

Result<void> ImageFeed::load(std::size_t index) {
    std::error_code ec;
    // Removing first lets create_symlink replace the previous image's link; create_symlink then
    // sets or clears ec, so only its own outcome is checked.
    stdfs::remove(m_drive, ec);
    stdfs::create_symlink(m_images[index], m_drive, ec);
    if (ec) {
        return makeError(m_drive.string() + ": " + ec.message(), ec.value());
    }
    m_current = index;
    m_read = false;
    return {};
}

bool ImageFeed::insertNext() {
    // An image not yet read still counts as the disc in the drive, so the prompt is answered
    // positively without advancing.
    if (!m_read) {
        return true;
    }
    if (m_current + 1 >= m_images.size()) {
        return false;
    }
    auto loaded = load(m_current + 1);
    if (!loaded) {
        corvath::WriteLog("The next image cannot be put in the drive: %s",
                          loaded.error().message.c_str());
    }
    return loaded.ok();
}

std::string ImageFeed::current() {
    m_read = true;
    return m_drive.string();
}

}  // namespace lodestack::console
