// Paths in line-based files and names on discs. A POSIX name may hold any byte but
// "/" and NUL; the escapes keep such names whole through files that split at line
// breaks and through file systems that need Unicode names.
#include "platform/text/text.h"
#include "platform/text/utf8_step.h"

namespace lodestack::text {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

void appendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

bool needsLineSafeEscape(unsigned char byte) {
    return byte == '%' || byte == '<' || byte < 0x20 || byte == 0x7F;
}

// The end of the ASCII run from pos that the caller's rule keeps as it stands.
template <class EscapeByte>
std::size_t plainRunEnd(std::string_view raw, std::size_t pos, EscapeByte escapeByte) {
    for (; pos < raw.size(); ++pos) {
        const auto byte = static_cast<unsigned char>(raw[pos]);
        if (byte >= 0x80 || escapeByte(byte)) {
            break;
        }
    }
    return pos;
}

// Copies valid UTF-8 sequences, escaping invalid bytes and the single bytes that
// the caller's rule names. Plain ASCII runs, nearly every real name, go in one piece.
template <class EscapeByte>
std::string escapeBytes(std::string_view raw, EscapeByte escapeByte) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t pos = 0; pos < raw.size();) {
        const std::size_t plainEnd = plainRunEnd(raw, pos, escapeByte);
        out.append(raw.substr(pos, plainEnd - pos));
        pos = plainEnd;
        if (pos == raw.size()) {
            break;
        }
        const auto step = detail::decodeUtf8At(raw, pos);
        const auto byte = static_cast<unsigned char>(raw[pos]);
        if (!step.valid || (step.length == 1 && escapeByte(byte))) {
            appendEscaped(out, byte);
        } else {
            out.append(raw.substr(pos, step.length));
        }
        pos += step.length;
    }
    return out;
}

}  // namespace

// A blank at either end would be trimmed by every line reader; inner blanks are kept.
std::string escapeLineSafePath(std::string_view rawPath) {
    const bool leadingBlank = rawPath.starts_with(' ');
    const bool trailingBlank =
        rawPath.size() > static_cast<std::size_t>(leadingBlank) && rawPath.ends_with(' ');
    std::string out;
    if (leadingBlank) {
        appendEscaped(out, ' ');
        rawPath.remove_prefix(1);
    }
    if (trailingBlank) {
        rawPath.remove_suffix(1);
    }
    out += escapeBytes(rawPath, needsLineSafeEscape);
    if (trailingBlank) {
        appendEscaped(out, ' ');
    }
    return out;
}

std::string decodeLineSafePath(std::string_view escaped) {
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const bool escapeStarts = escaped[i] == '%' && i + 2 < escaped.size();
        const int high = escapeStarts ? hexValue(escaped[i + 1]) : -1;
        const int low = escapeStarts ? hexValue(escaped[i + 2]) : -1;
        const int byte = high * 16 + low;
        // "%00" stays as it stands: a NUL would cut the path short wherever the
        // operating system sees it, and no real path holds one.
        if (high >= 0 && low >= 0 && byte != 0) {
            out += static_cast<char>(byte);
            i += 2;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

std::string escapeInvalidUtf8(std::string_view rawName) {
    return escapeBytes(rawName, [](unsigned char) { return false; });
}

}  // namespace lodestack::text
