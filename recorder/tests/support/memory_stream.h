#pragma once
// An image stream over bytes in memory, for tests of whoever pulls images.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "recorder/image/image_stream.h"

namespace lodestack::recorder::testing {

// Reads hand out at most `readSize` bytes, so a reader meets awkward pieces; from
// `failAt` on they fail as a changed source does.
class MemoryStream : public image::ImageStream {
public:
    explicit MemoryStream(std::vector<std::byte> bytes, std::size_t failAt = SIZE_MAX,
                          std::size_t readSize = SIZE_MAX)
        : m_bytes(std::move(bytes)), m_failAt(failAt), m_readSize(readSize) {}

    // `blocks` blocks whose every byte tells its block and position apart.
    static std::vector<std::byte> pattern(std::size_t blocks) {
        std::vector<std::byte> bytes(blocks * image::kBlockSize);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::byte>((i * 31 + i / image::kBlockSize) & 0xFF);
        }
        return bytes;
    }

    std::uint64_t size() const override { return m_bytes.size(); }
    Result<std::size_t> read(std::span<std::byte> out) override {
        if (m_position >= m_failAt) {
            return makeError("source changed since planning: /src/file.bin");
        }
        const std::size_t n =
            std::min({out.size(), m_readSize, m_bytes.size() - m_position, m_failAt - m_position});
        std::memcpy(out.data(), m_bytes.data() + m_position, n);
        m_position += n;
        return n;
    }

private:
    std::vector<std::byte> m_bytes;
    std::size_t m_failAt;
    std::size_t m_readSize;
    std::size_t m_position = 0;
};

}  // namespace lodestack::recorder::testing
