#define LIBISOFS_WITHOUT_LIBBURN
#include "recorder/image/iso/iso_source_stream.h"

#include <libisofs/libisofs.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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
    std::filesystem::path path;
    std::uint64_t plannedSize = 0;
    std::uint64_t serial = 0;
    std::optional<SourceFile> file;
    std::shared_ptr<SourceFailure> failure;
    std::unique_ptr<std::byte[]> buffer;  // read ahead from the file
    std::size_t bufferSize = 0;
    std::size_t buffered = 0;  // bytes of the buffer not yet handed out, at its end
};

// Refills the read-ahead buffer; the file is checked once it has been read whole.
Result<void> refill(SourceData& data) {
    const std::size_t n = std::min<std::uint64_t>(data.bufferSize, data.file->remaining());
    auto read = data.file->readExactly({data.buffer.get() + data.bufferSize - n, n});
    if (read && data.file->remaining() == 0) {
        read = data.file->finish();
    }
    if (read) {
        data.buffered = n;
    }
    return read;
}

SourceData& dataOf(IsoStream* stream) {
    return *static_cast<SourceData*>(reinterpret_cast<StreamRecord*>(stream)->data);
}

int openSource(IsoStream* stream) {
    SourceData& data = dataOf(stream);
    auto opened = SourceFile::open(data.path, data.plannedSize);
    if (!opened) {
        data.failure->record(opened.error());
        return static_cast<int>(ISO_FILE_ERROR);
    }
    data.file.emplace(std::move(*opened));
    data.bufferSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadAhead, data.plannedSize));
    data.buffer = std::make_unique_for_overwrite<std::byte[]>(data.bufferSize);
    data.buffered = 0;
    return ISO_SUCCESS;
}

int closeSource(IsoStream* stream) {
    SourceData& data = dataOf(stream);
    data.file.reset();
    data.buffer.reset();
    data.buffered = 0;
    return ISO_SUCCESS;
}

off_t sizeOfSource(IsoStream* stream) {
    return static_cast<off_t>(dataOf(stream).plannedSize);
}

// Fills the whole request unless the file ends: libisofs takes a short read as the end.
int readSource(IsoStream* stream, void* buffer, size_t count) {
    SourceData& data = dataOf(stream);
    if (!data.file) {
        return static_cast<int>(ISO_FILE_NOT_OPENED);
    }
    auto* out = static_cast<std::byte*>(buffer);
    std::size_t done = 0;
    while (done < count && (data.buffered > 0 || data.file->remaining() > 0)) {
        if (data.buffered == 0) {
            if (auto refilled = refill(data); !refilled) {
                data.failure->record(refilled.error());
                return static_cast<int>(ISO_FILE_READ_ERROR);
            }
        }
        const std::size_t n = std::min(count - done, data.buffered);
        std::memcpy(out + done, data.buffer.get() + data.bufferSize - data.buffered, n);
        data.buffered -= n;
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
    *inoId = static_cast<ino_t>(dataOf(stream).serial);  // unique: no two files are merged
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

IsoStreamIface kSourceInterface = {
    4,
    {'u', 's', 'e', 'r'},
    openSource,
    closeSource,
    sizeOfSource,
    readSource,
    sourceIsRepeatable,
    idOfSource,
    freeSource,
    updateSourceSize,
    noInputStream,
    nullptr,
    noClone,
};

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

iso_stream* makeSourceStream(const std::filesystem::path& path, std::uint64_t plannedSize,
                             std::uint64_t serial, std::shared_ptr<SourceFailure> failure) {
    // libisofs releases the record with free(), so it comes from malloc.
    auto* record = static_cast<StreamRecord*>(std::calloc(1, sizeof(StreamRecord)));
    if (record == nullptr) {
        return nullptr;
    }
    record->interface = &kSourceInterface;
    record->refcount = 1;
    auto* data = new SourceData;
    data->path = path;
    data->plannedSize = plannedSize;
    data->serial = serial;
    data->failure = std::move(failure);
    record->data = data;
    return reinterpret_cast<iso_stream*>(record);
}

}  // namespace lodestack::image::iso
