/*
 * Backs the fake disc: each added path maps to an Entry in a map shared by the FakeDisc and every
 * opener it hands out, so files added after opener() is called are still found. The opener builds
 * a FakeFileSystem for kFakeDevice only. Its openFile looks the path up in that map and wraps the
 * entry in a PatternFile. Every PatternFile adds each read call to one shared counter, which
 * FakeDisc::reads() reports. A read is served by the entry's block device when one is set, and
 * otherwise by its byte pattern.
 */
#include "app/restore/tests/fake_disc.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace lodestack::corvath::testing {

namespace {

// A file over one Entry; a non-null device takes precedence over the pattern, and the pattern is
// then never called.
class PatternFile : public discfs::DiscFile {
public:
    PatternFile(std::uint64_t size, std::shared_ptr<discfs::BlockDevice> device,
                BytePattern pattern, std::shared_ptr<std::uint64_t> reads)
        : m_size(size),
          m_device(std::move(device)),
          m_pattern(std::move(pattern)),
          m_reads(std::move(reads)) {}

    std::uint64_t size() const override { return m_size; }

    Result<std::size_t> read(std::uint64_t offset, std::span<std::byte> out) override {
        // Counted before any check, so reads past the end and reads that fail are counted too.
        ++*m_reads;
        if (offset >= m_size) {
            return std::size_t{0};
        }
        // Clamped to the bytes left, e.g. size 10, offset 8 and a 4096-byte buffer give count 2;
        // an offset at or past the end has already returned 0.
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), m_size - offset));
        if (m_device) {
            // The device is read at the file's own offset, so file and device offsets map one to
            // one; a device error is passed on unchanged.
            if (auto read = m_device->read(offset, out.first(count)); !read) {
                return read.error();
            }
            return count;
        }
        // Only the first count bytes of out are filled; the rest of the buffer is left as it was.
        m_pattern(offset, out.first(count));
        return count;
    }

private:
    std::uint64_t m_size;
    std::shared_ptr<discfs::BlockDevice> m_device;
    BytePattern m_pattern;
    std::shared_ptr<std::uint64_t> m_reads;
};

// Reports UDF, the label "FAKE", a total size of 0 and empty folders; stat always fails with
// ENOENT, and only openFile reaches the files.
class FakeFileSystem : public discfs::DiscFileSystem {
public:
    FakeFileSystem(std::function<Result<std::unique_ptr<discfs::DiscFile>>(std::string_view)> open)
        : m_open(std::move(open)) {}
    discfs::FileSystemKind kind() const override { return discfs::FileSystemKind::Udf; }
    std::string volumeLabel() const override { return "FAKE"; }
    std::uint64_t totalSize() const override { return 0; }
    Result<std::vector<discfs::DiscEntry>> listFolder(std::string_view) override {
        return std::vector<discfs::DiscEntry>{};
    }
    Result<discfs::DiscEntry> stat(std::string_view path) override {
        return makeError("no stat in the fake disc: " + std::string(path), ENOENT);
    }
    Result<std::unique_ptr<discfs::DiscFile>> openFile(std::string_view path) override {
        return m_open(path);
    }

private:
    std::function<Result<std::unique_ptr<discfs::DiscFile>>(std::string_view)> m_open;
};

}  // namespace

// The text is copied byte for byte into a memory device, so plain files go through the same device
// read path as injected devices.
void FakeDisc::addFile(const std::string& path, std::string content) {
    std::vector<std::byte> bytes(content.size());
    std::transform(content.begin(), content.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    addDeviceFile(path, std::make_shared<discfs::MemoryBlockDevice>(std::move(bytes)));
}

void FakeDisc::addDeviceFile(const std::string& path, std::shared_ptr<discfs::BlockDevice> device) {
    // The size is taken from the device when the file is added; adding the same path again
    // replaces the earlier entry.
    const auto size = device->size();
    (*m_files)[path] = Entry{size, std::move(device), {}};
}

void FakeDisc::addPatternFile(const std::string& path, std::uint64_t size, BytePattern pattern) {
    (*m_files)[path] = Entry{size, nullptr, std::move(pattern)};
}

DiscOpener FakeDisc::opener() {
    // Captures the shared map and counter, so the opener keeps working after the FakeDisc is gone.
    return [files = m_files, reads = m_reads](
               std::string_view deviceId) -> Result<std::unique_ptr<discfs::DiscFileSystem>> {
        // Any other device id fails with ENOMEDIUM.
        if (deviceId != kFakeDevice) {
            return makeError("no disc in " + std::string(deviceId), ENOMEDIUM);
        }
        auto open = [files,
                     reads](std::string_view path) -> Result<std::unique_ptr<discfs::DiscFile>> {
            // Paths must match exactly; nothing is normalised.
            const auto found = files->find(std::string(path));
            if (found == files->end()) {
                return makeError("no such file on the disc: " + std::string(path), ENOENT);
            }
            const auto& entry = found->second;
            return std::unique_ptr<discfs::DiscFile>(
                std::make_unique<PatternFile>(entry.size, entry.device, entry.pattern, reads));
        };
        return std::unique_ptr<discfs::DiscFileSystem>(std::make_unique<FakeFileSystem>(open));
    };
}

}  // namespace lodestack::corvath::testing
