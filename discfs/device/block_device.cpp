/*
 * Provides the two concrete devices. FileBlockDevice reads a descriptor with pread, bounded by the
 * size found at open, and MemoryBlockDevice copies from a byte vector. openBlockFile opens
 * read-only, asks deviceShape whether the descriptor is a block device or a regular file, and
 * builds a FileBlockDevice that holds the descriptor. Both reads use the same range test and
 * report it through rangeError.
 */
#include "discfs/device/block_device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/unique_fd.h"

namespace lodestack::discfs {
namespace {

class FileBlockDevice : public BlockDevice {
public:
    FileBlockDevice(posix::UniqueFd fd, std::uint64_t size, bool isDevice, std::string name)
        : m_fd(std::move(fd)), m_size(size), m_isDevice(isDevice), m_name(std::move(name)) {}

    std::uint64_t size() const override { return m_size; }
    std::string name() const override { return m_name; }
    // Only block device nodes report that they may stall, so a TimedBlockDevice reads an image
    // file directly.
    bool mayStall() const override { return m_isDevice; }

    Result<void> read(std::uint64_t offset, std::span<std::byte> out) override {
        // Testing offset > m_size first keeps m_size - offset from wrapping; on a 4096-byte
        // device, offset 4096 with 0 bytes passes and offset 4096 with 1 byte fails.
        if (offset > m_size || m_size - offset < out.size()) {
            return rangeError(*this, offset, out.size());
        }
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got = ::pread(m_fd.get(), out.data() + done, out.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                const int code = errno;
                return makeError("cannot read " + std::to_string(out.size()) + " bytes at offset " +
                                     std::to_string(offset) + " of " + m_name + ": " +
                                     std::strerror(code),
                                 code);
            }
            // Zero bytes before the request is filled means the file ended sooner than the size
            // recorded at open, so it is reported as a range error.
            if (got == 0) {
                return rangeError(*this, offset, out.size());
            }
            done += static_cast<std::size_t>(got);
        }
        return {};
    }

private:
    posix::UniqueFd m_fd;
    std::uint64_t m_size;
    bool m_isDevice;
    std::string m_name;
};

struct DeviceShape {
    std::uint64_t size = 0;
    bool isDevice = false;
};

Result<DeviceShape> deviceShape(int fd, const std::string& name) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        return makeError("cannot examine " + name + ": " + std::strerror(code), code);
    }
    if (S_ISBLK(info.st_mode)) {
        std::uint64_t bytes = 0;
        // A block device's st_size does not give the medium's size, so the kernel is asked for it
        // in bytes.
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            const int code = errno;
            return makeError("cannot get the size of " + name + ": " + std::strerror(code), code);
        }
        return DeviceShape{bytes, true};
    }
    // Anything else, such as a directory or a pipe, is refused with EINVAL.
    if (!S_ISREG(info.st_mode)) {
        return makeError(name + " is neither a block device nor a file", EINVAL);
    }
    return DeviceShape{static_cast<std::uint64_t>(info.st_size), false};
}

}  // namespace

Result<std::shared_ptr<BlockDevice>> openBlockFile(const std::filesystem::path& path,
                                                   std::string name) {
    // O_CLOEXEC keeps the descriptor from passing to child processes the program starts.
    posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        const int code = errno;
        return makeError("cannot open " + name + ": " + std::strerror(code), code);
    }
    auto shape = deviceShape(fd.get(), name);
    if (!shape) {
        return shape.error();
    }
    return std::shared_ptr<BlockDevice>(std::make_shared<FileBlockDevice>(
        std::move(fd), shape->size, shape->isDevice, std::move(name)));
}

MemoryBlockDevice::MemoryBlockDevice(std::vector<std::byte> bytes, std::string name)
    : m_bytes(std::move(bytes)), m_name(std::move(name)) {}

Result<void> MemoryBlockDevice::read(std::uint64_t offset, std::span<std::byte> out) {
    if (offset > m_bytes.size() || m_bytes.size() - offset < out.size()) {
        return rangeError(*this, offset, out.size());
    }
    // An empty read returns before memcpy, whose pointer arguments must not be null even for zero
    // bytes; an empty vector's data() may be null.
    if (out.empty()) {
        return {};
    }
    std::memcpy(out.data(), m_bytes.data() + offset, out.size());
    return {};
}

Error rangeError(const BlockDevice& device, std::uint64_t offset, std::uint64_t length) {
    // Example: offset 2048 and length 4096 on a 4096-byte device gives "bytes 2048 to 6144 lie
    // past the end of <name> (4096 bytes)".
    return makeError("bytes " + std::to_string(offset) + " to " + std::to_string(offset + length) +
                         " lie past the end of " + device.name() + " (" +
                         std::to_string(device.size()) + " bytes)",
                     EIO);
}

}  // namespace lodestack::discfs
