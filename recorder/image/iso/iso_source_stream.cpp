#define LIBISOFS_WITHOUT_LIBBURN
#include "recorder/image/iso/iso_source_stream.h"

#include <libisofs/libisofs.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "recorder/image/source_file.h"

namespace lodestack::image::iso {
namespace {

// libisofs names a member of its stream record "class", so C++ keeps its own copy of
// the layout, as the library's header advises.
struct StreamRecord {
    IsoStreamIface* interface;
    int refcount;
    void* data;
};

// libisofs asks for one block at a time; reading the file in larger pieces saves a
// system call per block.
constexpr std::size_t kReadAhead = 256 << 10;

constexpr unsigned int kFileSystemId =
    0x4C4F4453;  // "LODS": our streams, never another file system's

struct SourceData {
    std::shared_ptr<ImageFiles> files;
    std::uint32_t node = 0;
    std::optional<SourceFile> file;
    std::unique_ptr<std::byte[]> buffer;  // read ahead from the file, when not hashed
    std::size_t bufferSize = 0;
    std::span<std::byte> pending;  // read from the file, not yet handed out
    std::string content;           // a late-content file's bytes

    const DiscNode& disc() const { return files->tree.nodes[node]; }
};

SourceData& dataOf(IsoStream* stream) {
    return *static_cast<SourceData*>(reinterpret_cast<StreamRecord*>(stream)->data);
}

// Reads the file's next piece: into a buffer lent by the hasher when the image is hashed,
// so the source is read once and hashed as the bytes libisofs gets. The file is checked
// once it has been read whole; a file that changed gets no digest.
Result<void> refill(SourceData& data) {
    FileHasher* hasher = data.files->hasher.get();
    const std::span<std::byte> target =
        hasher != nullptr ? hasher->lend() : std::span(data.buffer.get(), data.bufferSize);
    const std::size_t n = std::min<std::uint64_t>(target.size(), data.file->remaining());
    auto read = data.file->readExactly(target.first(n));
    const bool ended = data.file->remaining() == 0;
    if (read && ended) {
        read = data.file->finish();
    }
    if (!read) {
        return read;
    }
    if (hasher != nullptr) {
        hasher->hash(n, ended ? data.files->tree.pathOf(data.node) : std::string());
    }
    data.pending = target.first(n);
    return {};
}

int openSource(IsoStream* stream) {
    SourceData& data = dataOf(stream);
    auto opened = SourceFile::open(data.disc().source, data.disc().size);
    if (!opened) {
        data.files->failure.record(opened.error());
        return static_cast<int>(ISO_FILE_ERROR);
    }
    data.file.emplace(std::move(*opened));
    if (!data.files->hasher) {
        data.bufferSize =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, data.disc().size));
        data.buffer = std::make_unique_for_overwrite<std::byte[]>(data.bufferSize);
    }
    data.pending = {};
    return ISO_SUCCESS;
}

int closeSource(IsoStream* stream) {
    SourceData& data = dataOf(stream);
    data.file.reset();
    data.buffer.reset();
    data.pending = {};
    return ISO_SUCCESS;
}

off_t sizeOfSource(IsoStream* stream) {
    return static_cast<off_t>(dataOf(stream).disc().size);
}

// Fills the whole request unless the file ends: libisofs takes a short read as the end.
int readSource(IsoStream* stream, void* buffer, size_t count) {
    SourceData& data = dataOf(stream);
    if (!data.file) {
        return static_cast<int>(ISO_FILE_NOT_OPENED);
    }
    auto* out = static_cast<std::byte*>(buffer);
    std::size_t done = 0;
    while (done < count && (!data.pending.empty() || data.file->remaining() > 0)) {
        if (data.pending.empty()) {
            if (auto refilled = refill(data); !refilled) {
                data.files->failure.record(refilled.error());
                return static_cast<int>(ISO_FILE_READ_ERROR);
            }
        }
        const std::size_t n = std::min(count - done, data.pending.size());
        std::memcpy(out + done, data.pending.data(), n);
        data.pending = data.pending.subspan(n);
        done += n;
    }
    return static_cast<int>(done);
}

int sourceIsRepeatable(IsoStream*) {
    return 1;
}

void idOfSource(IsoStream* stream, unsigned int* fsId, dev_t* devId, ino_t* inoId) {
    *fsId = kFileSystemId;
    *devId = 0;
    *inoId = static_cast<ino_t>(dataOf(stream).node);  // unique: no two files are merged
}

void freeSource(IsoStream* stream) {
    delete &dataOf(stream);
}

int updateSourceSize(IsoStream*) {
    return ISO_SUCCESS;
}

IsoStream* noInputStream(IsoStream*, int) {
    return nullptr;
}

int noClone(IsoStream*, IsoStream**, int) {
    return static_cast<int>(ISO_STREAM_NO_CLONE);
}

// A late-content file: libisofs writes files in layout order, so when it opens this one
// every other file has been read; its bytes are made from their digests then.
int openLateContent(IsoStream* stream) {
    SourceData& data = dataOf(stream);
    if (data.files->hasher) {
        data.files->hasher->finishAll();
    }
    auto content = data.disc().lateContent();
    if (content && content->size() != data.disc().size) {
        content = makeError("disc path \"" + data.files->tree.pathOf(data.node) +
                            "\": its content is " + std::to_string(content->size()) +
                            " bytes, planned were " + std::to_string(data.disc().size));
    }
    if (!content) {
        data.files->failure.record(content.error());
        return static_cast<int>(ISO_FILE_ERROR);
    }
    data.content = std::move(*content);
    data.pending = std::as_writable_bytes(std::span(data.content));
    return ISO_SUCCESS;
}

int closeLateContent(IsoStream* stream) {
    SourceData& data = dataOf(stream);
    data.content = {};
    data.pending = {};
    return ISO_SUCCESS;
}

int readLateContent(IsoStream* stream, void* buffer, size_t count) {
    SourceData& data = dataOf(stream);
    const std::size_t n = std::min(count, data.pending.size());
    std::memcpy(buffer, data.pending.data(), n);
    data.pending = data.pending.subspan(n);
    return static_cast<int>(n);
}

// The two kinds of file stream differ only in how they open, read and close.
IsoStreamIface streamInterface(int (*open)(IsoStream*), int (*close)(IsoStream*),
                               int (*read)(IsoStream*, void*, size_t)) {
    return {4,
            {'u', 's', 'e', 'r'},
            open,
            close,
            sizeOfSource,
            read,
            sourceIsRepeatable,
            idOfSource,
            freeSource,
            updateSourceSize,
            noInputStream,
            nullptr,
            noClone};
}

IsoStreamIface kSourceInterface = streamInterface(openSource, closeSource, readSource);
IsoStreamIface kLateContentInterface =
    streamInterface(openLateContent, closeLateContent, readLateContent);

}  // namespace

void SourceFailure::record(Error error) {
    std::lock_guard lock(m_mutex);
    if (!m_error) {
        m_error = std::move(error);
    }
}

std::optional<Error> SourceFailure::first() const {
    std::lock_guard lock(m_mutex);
    return m_error;
}

ImageFiles::ImageFiles(DiscTree discTree, std::vector<FileDigest>* digests)
    : tree(std::move(discTree)),
      hasher(digests != nullptr ? std::make_unique<FileHasher>(*digests) : nullptr) {}

iso_stream* makeFileStream(std::shared_ptr<ImageFiles> files, std::uint32_t node) {
    // libisofs releases the record with free(), so it comes from malloc.
    auto* record = static_cast<StreamRecord*>(std::calloc(1, sizeof(StreamRecord)));
    if (record == nullptr) {
        return nullptr;
    }
    const bool late = static_cast<bool>(files->tree.nodes[node].lateContent);
    record->interface = late ? &kLateContentInterface : &kSourceInterface;
    record->refcount = 1;
    auto* data = new SourceData;
    data->files = std::move(files);
    data->node = node;
    record->data = data;
    return reinterpret_cast<iso_stream*>(record);
}

}  // namespace lodestack::image::iso
