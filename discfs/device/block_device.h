#pragma once
// Where a disc's bytes come from: a drive, an image file, or memory. Reads are
// exact: fewer bytes than asked is an error, so a parser never works on a short
// buffer it believes full.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/result.h"

namespace lodestack::discfs {

class BlockDevice {
public:
    virtual ~BlockDevice() = default;
    virtual std::uint64_t size() const = 0;
    // The device as errors name it ("/dev/sr0", "sim:dvd1").
    virtual std::string name() const = 0;
    // Fills out from offset; a range past the end is an error.
    virtual Result<void> read(std::uint64_t offset, std::span<std::byte> out) = 0;
    // Asks a read that is running on another thread to give up. Devices whose reads
    // cannot be interrupted ignore it.
    virtual void cancelPendingRead() {}
    // False for a source that answers at memory or disk speed (an image file), whose
    // reads need no watching.
    virtual bool mayStall() const { return true; }
};

// A block device node or an image file, opened read-only.
Result<std::shared_ptr<BlockDevice>> openBlockFile(const std::filesystem::path& path,
                                                   std::string name);

// A disc image held in memory (fuzzing, tests).
class MemoryBlockDevice : public BlockDevice {
public:
    explicit MemoryBlockDevice(std::vector<std::byte> bytes, std::string name = "memory");
    std::uint64_t size() const override { return m_bytes.size(); }
    std::string name() const override { return m_name; }
    Result<void> read(std::uint64_t offset, std::span<std::byte> out) override;
    bool mayStall() const override { return false; }

private:
    std::vector<std::byte> m_bytes;
    std::string m_name;
};

// The error every device gives for a range that is not inside it.
Error rangeError(const BlockDevice& device, std::uint64_t offset, std::uint64_t length);

}  // namespace lodestack::discfs
