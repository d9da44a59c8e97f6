#pragma once
// SHA-256 of file contents and the SHA256SUMS format that `sha256sum -c` reads, so a
// disc can be checked years later with our programs or with coreutils alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::checksums {

inline constexpr std::size_t kSha256Size = 32;
inline constexpr std::size_t kSha256HexSize = 2 * kSha256Size;
using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

// An incremental SHA-256 (OpenSSL's, hardware-accelerated where the CPU allows).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(std::span<const std::byte> bytes);
    // The digest of everything given so far; the hash starts again empty afterwards.
    Sha256Digest finish();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

std::string toHex(const Sha256Digest& digest);  // 64 lower-case hex digits
std::optional<Sha256Digest> fromHex(std::string_view hex);

// One line as sha256sum writes it, ending in "\n": "<hex>  <path>", or with a leading
// "\" and the path's "\", line feed and carriage return written as "\\", "\n", "\r".
std::string sumsLine(const Sha256Digest& digest, std::string_view path);
// The byte count of that line, known before the file is hashed.
std::uint64_t sumsLineSize(std::string_view path);

struct SumsEntry {
    Sha256Digest digest{};
    std::string path;
};

// Reads a whole SHA256SUMS text; a malformed line is an error naming its number.
Result<std::vector<SumsEntry>> parseSums(std::string_view text);

// The SHA-256 of a whole file, read in large blocks.
Result<Sha256Digest> hashFile(const std::string& path);

}  // namespace lodestack::checksums
