#pragma once
// Segment files of a split file: their names, the source hash that keeps equally
// named files from different folders apart, and the streaming copy.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tallyman/plan_ports.h"

namespace lodestack::tallyman {

// Sum of the bytes of the path's UTF-16LE encoding, each taken as a signed 8-bit
// value, with 32-bit wrap-around.
std::uint32_t sourceHash(std::string_view fullSourcePath);

// "%X": upper-case hexadecimal without leading zeros.
std::string hashText(std::uint32_t hash);

// In the target folder: "<name>.<hash>.<nnn>", the last one with ".end".
std::string segmentFileName(std::string_view name, std::uint32_t hash, int segment, bool last);

// On the disc: "<name>.<nnn>", the last one with ".end".
std::string segmentDiscName(std::string_view name, int segment, bool last);

class PosixFileSplitter : public FileSplitter {
public:
    // For file systems that cannot copy in the kernel: few system calls per segment.
    static constexpr std::size_t kBufferSize = 1024 * 1024;

    PosixFileSplitter() = default;
    ~PosixFileSplitter() override;
    PosixFileSplitter(const PosixFileSplitter&) = delete;
    PosixFileSplitter& operator=(const PosixFileSplitter&) = delete;

    Result<void> open(const std::string& sourcePath) override;
    Result<void> writeSegment(const std::string& segmentPath, std::uint64_t bytes) override;
    void close() override;

private:
    Result<void> copyInto(int segmentFd, const std::string& segmentPath, std::uint64_t bytes);
    // Through the buffer, where the kernel cannot copy between the two files.
    Result<void> bufferedCopy(int segmentFd, const std::string& segmentPath, std::uint64_t bytes);

    std::vector<char> m_buffer;  // the one buffer every segment streams through
    std::string m_sourcePath;
    int m_sourceFd = -1;
};

}  // namespace lodestack::tallyman
