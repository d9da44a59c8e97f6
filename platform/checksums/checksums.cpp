/*
 * Hashes bytes and files with OpenSSL's SHA-256 behind a private Context, and converts digests to
 * and from hex. Writes and parses SHA256SUMS lines. sumsLine and sumsLineSize both call
 * needsEscape, so the predicted size and the written line agree on when the leading backslash and
 * the escapes appear. parseSums splits text on line feeds and passes each line to parseLine, which
 * undoes that escaping through unescaped.
 */
#include "platform/checksums/checksums.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"

namespace lodestack::checksums {

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::size_t kReadBlock = 1 << 20;

bool needsEscape(std::string_view path) {
    return path.find_first_of("\\\n\r") != std::string_view::npos;
}

std::string escaped(std::string_view path) {
    std::string out;
    out.reserve(path.size() + 8);
    for (const char c : path) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Inverse of escaped: a backslash must be followed by another backslash, n or r. Any other
// character, or a backslash at the very end, makes the whole name invalid.
std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

int hexValue(char c) {
    // OR-ing 0x20 folds A–F onto a–f and leaves the digits unchanged, so both cases are accepted.
    const auto at = kHexDigits.find(static_cast<char>(c | 0x20));
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// "<hex>  <name>" or "<hex> *<name>" (binary mode), with the escape mark already removed.
std::optional<SumsEntry> parseLine(std::string_view line) {
    // The leading backslash is removed here, and only lines that carry it have their name
    // unescaped. A name in an unmarked line is taken literally.
    const bool escapedLine = !line.empty() && line.front() == '\\';
    if (escapedLine) {
        line.remove_prefix(1);
    }
    // A line needs at least 67 bytes: 64 hex digits, a space, a second space or '*' for binary
    // mode, and a name of at least one byte. An empty name is therefore rejected.
    if (line.size() < kSha256HexSize + 3 || line[kSha256HexSize] != ' ' ||
        (line[kSha256HexSize + 1] != ' ' && line[kSha256HexSize + 1] != '*')) {
        return std::nullopt;
    }
    const auto digest = fromHex(line.substr(0, kSha256HexSize));
    const auto name = line.substr(kSha256HexSize + 2);
    if (!digest) {
        return std::nullopt;
    }
    auto path = escapedLine ? unescaped(name) : std::optional<std::string>(std::string(name));
    if (!path) {
        return std::nullopt;
    }
    return SumsEntry{*digest, std::move(*path)};
}

}  // namespace

// Owns the OpenSSL context and frees it on destruction, which keeps OpenSSL types out of the
// header.
struct Sha256::Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {
    EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::byte> bytes) {
    EVP_DigestUpdate(m_context->context, bytes.data(), bytes.size());
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int size = 0;
    EVP_DigestFinal_ex(m_context->context, digest.data(), &size);
    // Initialising again after the final step is what lets the same object begin a new, empty
    // hash.
    EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr);
    return digest;
}

std::string toHex(const Sha256Digest& digest) {
    std::string hex;
    hex.reserve(kSha256HexSize);
    for (const auto byte : digest) {
        // High nibble first: byte 0xAB becomes "ab".
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0F];
    }
    return hex;
}

std::optional<Sha256Digest> fromHex(std::string_view hex) {
    if (hex.size() != kSha256HexSize) {
        return std::nullopt;
    }
    Sha256Digest digest{};
    for (std::size_t i = 0; i < kSha256Size; ++i) {
        const int high = hexValue(hex[2 * i]);
        const int low = hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

std::string sumsLine(const Sha256Digest& digest, std::string_view path) {
    const bool escape = needsEscape(path);
    std::string line = escape ? "\\" : "";
    line += toHex(digest);
    line += "  ";
    line += escape ? escaped(path) : std::string(path);
    line += '\n';
    return line;
}

// Mirrors sumsLine byte for byte. For the path a, line feed, b: 64 + 2 + 3 + 1 = 70. Add 1 for the
// leading mark and 1 for the line feed's escape, giving 72.
std::uint64_t sumsLineSize(std::string_view path) {
    std::uint64_t size = kSha256HexSize + 2 + path.size() + 1;
    if (needsEscape(path)) {
        size += 1;
        for (const char c : path) {
            size += (c == '\\' || c == '\n' || c == '\r') ? 1 : 0;
        }
    }
    return size;
}

Result<std::vector<SumsEntry>> parseSums(std::string_view text) {
    std::vector<SumsEntry> entries;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        // A last line without a line feed is still parsed. A trailing line feed ends the loop with
        // no extra line, but an empty line anywhere else is malformed.
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        auto entry = parseLine(line);
        if (!entry) {
            return Error{"checksum list line " + std::to_string(lineNumber) + " is malformed"};
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

Result<Sha256Digest> hashFile(const std::string& path) {
    const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return posix::ioError("cannot open", path, errno);
    }
    std::vector<std::byte> block(kReadBlock);
    Sha256 hash;
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.data(), block.size());
        // A read interrupted by a signal is retried rather than reported.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return posix::ioError("cannot read", path, errno);
        }
        if (got == 0) {
            return hash.finish();
        }
        // Only the got bytes are hashed, since a read may fill less than the block.
        hash.update({block.data(), static_cast<std::size_t>(got)});
    }
}

}  // namespace lodestack::checksums
