#define LIBISOFS_WITHOUT_LIBBURN
#include "recorder/image/iso/iso_image_stream.h"

#include <libisofs/libisofs.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "recorder/image/iso/iso_source_stream.h"
#include "recorder/image/iso/joliet_names.h"
#include "recorder/image/source_file.h"

namespace lodestack::image::iso {
namespace {

// The identifier texts every ISO9660 disc of ours carries, as they stand.
constexpr const char* kSystemId = "SystemIdentifier";
constexpr const char* kVolumeSetId = "VolumeSetIdentifier";
constexpr const char* kPublisherId = "PublisherIdentifier";
constexpr const char* kDataPreparerId = "DataPreparerIdentifier";
constexpr const char* kApplicationId = "ApplicationIdentifier";

// libisofs turns the a-character fields of the primary descriptor to upper case; the
// texts go onto the disc as they stand, so those fields are rewritten as they pass.
constexpr std::uint64_t kPrimaryDescriptorOffset = 16 * kBlockSize;
struct IdentifierField {
    std::size_t offset;
    std::size_t length;
    const char* text;
};
constexpr std::array<IdentifierField, 4> kPrimaryTextFields{{
    {8, 32, kSystemId},
    {318, 128, kPublisherId},
    {446, 128, kDataPreparerId},
    {574, 128, kApplicationId},
}};

// Overwrites the parts of `bytes` (starting at image offset `at`) that fall in a text field.
void restoreIdentifierTexts(std::span<std::byte> bytes, std::uint64_t at) {
    for (const IdentifierField& field : kPrimaryTextFields) {
        std::string padded(field.text);
        padded.resize(field.length, ' ');
        const std::uint64_t fieldStart = kPrimaryDescriptorOffset + field.offset;
        const std::uint64_t first = std::max(fieldStart, at);
        const std::uint64_t end = std::min(fieldStart + field.length, at + bytes.size());
        for (std::uint64_t i = first; i < end; ++i) {
            bytes[i - at] = static_cast<std::byte>(padded[i - fieldStart]);
        }
    }
}

// A directory record holds a 32-bit size; levels 1 and 2 allow one extent per file.
constexpr std::uint64_t kLargestFile = 0xFFFFFFFFULL;
constexpr int kLargestRead = 1 << 20;
constexpr std::size_t kFifoBlocks =
    4096;  // 8 MiB between libisofs's writer thread and us: faster than its 2 MiB

// libisofs's writer thread puts the image into its buffer one block at a time and wakes a
// reader waiting inside the buffer for each block: several thread hand-offs per small
// file. Waiting outside until a whole read is buffered lets that thread run on
// undisturbed, and the read then takes it without blocking.
constexpr auto kBufferPoll = std::chrono::microseconds(500);
constexpr int kWriterActive = 1;  // libisofs's buffer state while its thread still writes

// How much of `want` the next read can take at once: waits until that much is buffered
// (or the buffer is full), or until libisofs's thread has stopped writing.
std::size_t waitForBufferedBytes(burn_source* source, std::size_t want) {
    for (;;) {
        std::size_t capacity = 0;
        std::size_t freeBytes = 0;
        if (iso_ring_buffer_get_status(source, &capacity, &freeBytes) != kWriterActive) {
            return want;  // everything left is buffered, or the read reports the failure
        }
        const std::size_t buffered = capacity - freeBytes;
        if (buffered >= std::min(want, capacity)) {
            return std::min(want, buffered);
        }
        std::this_thread::sleep_for(kBufferPoll);
    }
}

Error libraryError(const std::string& what, int code) {
    const char* text = iso_error_to_msg(code);
    return makeError("libisofs: " + what + ": " + (text != nullptr ? text : "unknown error"), code);
}

Result<void> initLibrary() {
    static int status = 0;
    static std::once_flag once;
    std::call_once(once, [] {
        status = iso_init();
        if (status >= 0) {
            char never[] = "NEVER";
            char none[] = "";
            iso_set_msgs_severities(never, never, none);  // failures come back as values
        }
    });
    if (status < 0) {
        return libraryError("start-up failed", status);
    }
    return {};
}

// Releases what libisofs handed out, each through its own routine.
struct ImageReleaser {
    void operator()(IsoImage* image) const { iso_image_unref(image); }
};
struct OptionsReleaser {
    void operator()(IsoWriteOpts* options) const { iso_write_opts_free(options); }
};
using ImageHandle = std::unique_ptr<IsoImage, ImageReleaser>;
using OptionsHandle = std::unique_ptr<IsoWriteOpts, OptionsReleaser>;

void releaseBurnSource(burn_source* source) {
    if (--source->refcount < 1) {
        if (source->free_data != nullptr) {
            source->free_data(source);
        }
        std::free(source);
    }
}

std::string utcDigits(std::int64_t seconds) {  // YYYYMMDDhhmmss00, a fixed creation time
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d%02d%02d%02d%02d%02d00",
                  std::clamp(utc.tm_year + 1900, 0, 9999), utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    return text.data();
}

bool isJoliet(FileSystemKind kind) {
    return kind == FileSystemKind::Iso9660L1Joliet || kind == FileSystemKind::Iso9660L2Joliet;
}
// Plain ISO9660 names cannot carry the paths a checksum list names; Joliet's can.
bool hashesFiles(const ImageOptions& options) {
    return options.fileDigests != nullptr && isJoliet(options.kind);
}
int isoLevel(FileSystemKind kind) {
    return kind == FileSystemKind::Iso9660L1 || kind == FileSystemKind::Iso9660L1Joliet ? 1 : 2;
}

void setTimes(IsoNode* node, std::int64_t seconds) {
    iso_node_set_mtime(node, static_cast<time_t>(seconds));
    iso_node_set_atime(node, static_cast<time_t>(seconds));
    iso_node_set_ctime(node, static_cast<time_t>(seconds));
}

class IsoImageStream : public ImageStream {
public:
    IsoImageStream(ImageHandle image, burn_source* source, std::shared_ptr<ImageFiles> files)
        : m_image(std::move(image)),
          m_source(source),
          m_files(std::move(files)),
          m_size(static_cast<std::uint64_t>(source->get_size(source))) {}

    ~IsoImageStream() override {
        if (m_position < m_size) {
            m_source->cancel(m_source);
        }
        releaseBurnSource(m_source);
    }

    std::uint64_t size() const override { return m_size; }

    Result<std::size_t> read(std::span<std::byte> out) override {
        std::size_t done = 0;
        while (done < out.size() && m_position < m_size) {
            const auto asked = static_cast<std::size_t>(
                std::min<std::uint64_t>({out.size() - done, m_size - m_position,
                                         static_cast<std::uint64_t>(kLargestRead)}));
            const int want = static_cast<int>(waitForBufferedBytes(m_source, asked));
            const int got = m_source->read_xt(
                m_source, reinterpret_cast<unsigned char*>(out.data() + done), want);
            // Checked before the bytes are handed on: libisofs fills a failed file with zeros.
            if (auto failed = m_files->failure.first()) {
                return *failed;
            }
            if (got <= 0) {
                return makeError("libisofs ended the image after " + std::to_string(m_position) +
                                 " of " + std::to_string(m_size) + " bytes");
            }
            restoreIdentifierTexts(out.subspan(done, static_cast<std::size_t>(got)), m_position);
            done += static_cast<std::size_t>(got);
            m_position += static_cast<std::uint64_t>(got);
        }
        if (m_position == m_size && done > 0) {
            if (auto ended = finishImage(); !ended) {
                return ended.error();
            }
        }
        return done;
    }

private:
    // Before the last bytes are handed on: empty files are never read, so they are held
    // to their plan here, and the caller reads the digests once the image has ended.
    Result<void> finishImage() {
        for (const DiscNode& node : m_files->tree.nodes) {
            if (!node.isFolder && node.size == 0 && !node.lateContent) {
                if (auto same = checkSourceUnchanged(node.source, 0); !same) {
                    return same.error();
                }
            }
        }
        if (m_files->hasher) {
            m_files->hasher->finishAll();
        }
        return {};
    }

    ImageHandle m_image;
    burn_source* m_source;
    std::shared_ptr<ImageFiles> m_files;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

Result<void> checkFileSizes(const DiscTree& tree) {
    for (std::uint32_t i = 1; i < tree.nodes.size(); ++i) {
        if (!tree.nodes[i].isFolder && tree.nodes[i].size > kLargestFile) {
            return makeError("disc path \"" + tree.pathOf(i) +
                             "\": larger than 4 GiB, which ISO9660 levels 1 "
                             "and 2 cannot hold");
        }
    }
    return {};
}

// libisofs keeps a folder's children in a list sorted by name and walks it on every
// addition: adding them from the last name to the first puts each one at the head, so a
// folder of n entries costs n steps instead of n * n / 2.
std::vector<std::uint32_t> childrenLastNameFirst(const DiscTree& tree, const DiscNode& folder) {
    std::vector<std::uint32_t> children(folder.childCount);
    std::iota(children.begin(), children.end(), folder.firstChild);
    std::sort(children.begin(), children.end(), [&tree](std::uint32_t a, std::uint32_t b) {
        return tree.nodes[b].name < tree.nodes[a].name;  // bytewise, as the library compares
    });
    return children;
}

bool hasLateContent(const DiscTree& tree) {
    return std::any_of(tree.nodes.begin(), tree.nodes.end(),
                       [](const DiscNode& node) { return static_cast<bool>(node.lateContent); });
}

// libisofs lays file data out by falling sort weight. Left at its default, every file
// weighs the same (today's layout, kept for images without a late-content file); with
// one, files keep the tree's order and the late-content file comes last, so it is read
// after every other file. A disc holds far fewer files than an int counts.
void setSortWeight(const DiscTree& tree, std::uint32_t i, IsoNode* file) {
    const auto last = static_cast<int>(tree.nodes.size());
    iso_node_set_sort_weight(file, tree.nodes[i].lateContent ? -last : -static_cast<int>(i));
}

Result<void> addNode(const std::shared_ptr<ImageFiles>& files, std::uint32_t i,
                     std::vector<IsoDir*>& folders, bool weighFiles) {
    const DiscTree& tree = files->tree;
    const DiscNode& node = tree.nodes[i];
    IsoDir* parent = folders[node.parent];
    IsoNode* added = nullptr;
    int status = 0;
    if (node.isFolder) {
        status = iso_tree_add_new_dir(parent, node.name.c_str(), &folders[i]);
        added = reinterpret_cast<IsoNode*>(folders[i]);
    } else {
        IsoStream* stream = makeFileStream(files, i);
        if (stream == nullptr) {
            return makeError("out of memory");
        }
        IsoFile* file = nullptr;
        status = iso_tree_add_new_file(parent, node.name.c_str(), stream, &file);
        if (status < 0) {
            iso_stream_unref(stream);
        }
        added = reinterpret_cast<IsoNode*>(file);
        if (status >= 0 && weighFiles) {
            setSortWeight(tree, i, added);
        }
    }
    if (status < 0) {
        return libraryError("cannot add \"" + tree.pathOf(i) + "\"", status);
    }
    setTimes(added, node.mtimeSeconds);
    iso_node_set_permissions(added, node.isFolder ? 0555 : 0444);
    return {};
}

Result<void> addTree(const std::shared_ptr<ImageFiles>& files, IsoImage* image) {
    const DiscTree& tree = files->tree;
    if (auto sizes = checkFileSizes(tree); !sizes) {
        return sizes.error();
    }
    const bool weighFiles = hasLateContent(tree);
    std::vector<IsoDir*> folders(tree.nodes.size(), nullptr);
    folders[0] = iso_image_get_root(image);
    setTimes(reinterpret_cast<IsoNode*>(folders[0]), tree.nodes[0].mtimeSeconds);
    for (const DiscNode& folder : tree.nodes) {  // breadth first: parents come first
        for (std::uint32_t child : childrenLastNameFirst(tree, folder)) {
            if (auto added = addNode(files, child, folders, weighFiles); !added) {
                return added.error();
            }
        }
    }
    return {};
}

void setIdentifiers(IsoImage* image, const ImageOptions& options) {
    iso_image_set_volume_id(image, options.volumeLabel.c_str());
    iso_image_set_system_id(image, kSystemId);
    iso_image_set_volset_id(image, kVolumeSetId);
    iso_image_set_publisher_id(image, kPublisherId);
    iso_image_set_data_preparer_id(image, kDataPreparerId);
    iso_image_set_application_id(image, kApplicationId);
    iso_image_set_copyright_file_id(image, "");
    iso_image_set_abstract_file_id(image, "");
    iso_image_set_biblio_file_id(image, "");
}

Result<OptionsHandle> makeWriteOptions(const ImageOptions& options) {
    IsoWriteOpts* raw = nullptr;
    if (int status = iso_write_opts_new(&raw, 0); status < 0) {
        return libraryError("write options", status);
    }
    OptionsHandle handle(raw);
    iso_write_opts_set_iso_level(raw, isoLevel(options.kind));
    iso_write_opts_set_rockridge(raw, 0);
    iso_write_opts_set_joliet(raw, isJoliet(options.kind) ? 1 : 0);
    // Deep and long paths stay whole instead of being moved or cut.
    iso_write_opts_set_allow_deep_paths(raw, 1);
    iso_write_opts_set_allow_longer_paths(raw, 1);
    iso_write_opts_set_joliet_longer_paths(raw, 1);
    // A checksummed disc's list names every file as it is: long Joliet names stay whole.
    iso_write_opts_set_joliet_long_names(raw, hashesFiles(options) ? 1 : 0);
    iso_write_opts_set_relaxed_vol_atts(raw, 1);  // identifier texts as they stand
    iso_write_opts_set_always_gmt(raw, 1);
    iso_write_opts_set_ms_block(raw, options.startBlock);
    iso_write_opts_set_fifo_size(raw, kFifoBlocks);
    std::string creation = utcDigits(options.timestamp);
    iso_write_opts_set_pvd_times(raw, static_cast<time_t>(options.timestamp),
                                 static_cast<time_t>(options.timestamp), 0, 0, creation.data());
    return handle;
}

}  // namespace

Result<std::unique_ptr<ImageStream>> makeIsoImageStream(DiscTree tree,
                                                        const ImageOptions& options) {
    if (auto started = initLibrary(); !started) {
        return started.error();
    }
    IsoImage* rawImage = nullptr;
    if (int status = iso_image_new(options.volumeLabel.c_str(), &rawImage); status < 0) {
        return libraryError("new image", status);
    }
    ImageHandle image(rawImage);
    setIdentifiers(rawImage, options);
    if (hashesFiles(options)) {
        if (auto names = checkJolietNames(tree); !names) {
            return names.error();
        }
    }
    auto files = std::make_shared<ImageFiles>(std::move(tree),
                                              hashesFiles(options) ? options.fileDigests : nullptr);
    if (auto added = addTree(files, rawImage); !added) {
        return added.error();
    }
    auto writeOptions = makeWriteOptions(options);
    if (!writeOptions) {
        return writeOptions.error();
    }
    burn_source* source = nullptr;
    if (int status = iso_image_create_burn_source(rawImage, writeOptions->get(), &source);
        status < 0) {
        return libraryError("cannot build the image", status);
    }
    return std::unique_ptr<ImageStream>(
        new IsoImageStream(std::move(image), source, std::move(files)));
}

}  // namespace lodestack::image::iso
