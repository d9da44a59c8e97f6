#pragma once
// A disc for retry tests: files whose bytes come from a block device (memory, or
// memory behind injected faults and timed reads) or from a pattern computed from the
// offset, so a file past 4 GiB needs no memory.

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "app/restore/job/failed_file_retry.h"
#include "discfs/device/block_device.h"

namespace lodestack::corvath::testing {

// Fills the bytes of a pattern file that begin at offset.
using BytePattern = std::function<void(std::uint64_t offset, std::span<std::byte> out)>;

class FakeDisc {
public:
    void addFile(const std::string& path, std::string content);
    void addDeviceFile(const std::string& path, std::shared_ptr<discfs::BlockDevice> device);
    void addPatternFile(const std::string& path, std::uint64_t size, BytePattern pattern);

    // Opens this disc for the device id "sim:fake"; other ids have no disc.
    DiscOpener opener();
    std::uint64_t reads() const { return *m_reads; }

private:
    struct Entry {
        std::uint64_t size = 0;
        std::shared_ptr<discfs::BlockDevice> device;
        BytePattern pattern;
    };
    std::shared_ptr<std::map<std::string, Entry>> m_files =
        std::make_shared<std::map<std::string, Entry>>();
    std::shared_ptr<std::uint64_t> m_reads = std::make_shared<std::uint64_t>(0);
};

inline constexpr const char* kFakeDevice = "sim:fake";

}  // namespace lodestack::corvath::testing
