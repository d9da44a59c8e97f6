// Text input files of the tools: encoding by byte-order mark, line splitting,
// trimming and the key = value rule; and the UTF-16LE writer for those files.
#include "platform/fs/file_io.h"
#include "platform/text/text.h"
#include "platform/text/utf8_step.h"

namespace lodestack::text {
namespace {

constexpr std::string_view kMarkUtf16LE = "\xFF\xFE";
constexpr std::string_view kMarkUtf16BE = "\xFE\xFF";
constexpr std::string_view kMarkUtf8 = "\xEF\xBB\xBF";

// The number of mark bytes that decodeToUtf8 drops; it must match the lengths of the mark
// constants above. Ansi has no mark, so the whole input is kept.
std::size_t markLength(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf16LE:
        case Encoding::Utf16BE:
            return 2;
        case Encoding::Utf8Bom:
            return 3;
        case Encoding::Ansi:
            break;
    }
    return 0;
}

// A trailing odd byte cannot form a code unit; it becomes U+FFFD like a lone surrogate.
std::string decodeUtf16(std::string_view bytes, bool littleEndian) {
    std::u16string units;
    // Every two bytes make one unit; the extra one leaves room for a replacement.
    units.reserve(bytes.size() / 2 + 1);
    // Stops before a final odd byte, so the byte after it is never read past the end.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The same two bytes 3D D8 give D83D little-endian and 3DD8 big-endian.
        units += littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    }
    // Surrogate pairing is left to utf16ToUtf8, which turns a lone surrogate into U+FFFD.
    std::string text = utf16ToUtf8(units);
    // Appended after conversion, so the replacement stands at the end, where the odd byte was.
    if (bytes.size() % 2 != 0) {
        detail::appendUtf8(text, detail::kReplacement);
    }
    return text;
}

// Below 33 means control characters and the blank. 0x7F and every byte from 0x80 up are kept, so a
// UTF-8 sequence at either end is never cut.
bool isControlOrSpace(char c) {
    return static_cast<unsigned char>(c) < 33;
}

// Grows the buffer once and writes the low byte of each unit first.
void appendUtf16Le(std::string& bytes, std::u16string_view units) {
    std::size_t at = bytes.size();
    bytes.resize(at + 2 * units.size());
    for (const char16_t unit : units) {
        bytes[at++] = static_cast<char>(unit & 0xFF);
        bytes[at++] = static_cast<char>(unit >> 8);
    }
}

// Most lines are ASCII: each byte is its own code unit, with no conversion on the way.
bool appendAsciiAsUtf16Le(std::string& bytes, std::string_view line) {
    // Checks the whole line before writing anything, so on false the buffer is left as it was for
    // the caller's converting path.
    for (const char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    std::size_t at = bytes.size();
    bytes.resize(at + 2 * line.size());
    for (const char c : line) {
        bytes[at++] = c;
        bytes[at++] = 0;
    }
    return true;
}

}  // namespace

// Input shorter than a mark, such as a single FF, matches none of them and counts as Ansi.
Encoding detectEncoding(std::string_view firstBytes) {
    if (firstBytes.starts_with(kMarkUtf16LE)) {
        return Encoding::Utf16LE;
    }
    if (firstBytes.starts_with(kMarkUtf16BE)) {
        return Encoding::Utf16BE;
    }
    if (firstBytes.starts_with(kMarkUtf8)) {
        return Encoding::Utf8Bom;
    }
    return Encoding::Ansi;
}

std::string decodeToUtf8(std::string_view fileBytes) {
    const Encoding encoding = detectEncoding(fileBytes);
    // For Ansi, markLength is 0, so the body is the whole input.
    const std::string_view body = fileBytes.substr(markLength(encoding));
    switch (encoding) {
        case Encoding::Utf16LE:
            return decodeUtf16(body, true);
        case Encoding::Utf16BE:
            return decodeUtf16(body, false);
        case Encoding::Utf8Bom:
        case Encoding::Ansi:
            break;
    }
    // Kept byte for byte: a path that is not valid UTF-8 must reach the tool unchanged.
    return std::string(body);
}

// A lone CR and a lone LF each end a line, while CR LF is one end because its LF is skipped. Text
// after the last end becomes a line only if it is not empty, so "a\r\n" gives just "a" and ""
// gives no lines.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

// Only the read can fail; its error is passed on, and decoding and splitting accept any bytes.
Result<std::vector<std::string>> readTextFileLines(const std::filesystem::path& file) {
    auto bytes = fs::readFileBytes(file);
    if (!bytes) {
        return bytes.error();
    }
    return splitLines(decodeToUtf8(*bytes));
}

// Returns a view into the argument, so the caller's text must outlive the result.
std::string_view trimControl(std::string_view line) {
    while (!line.empty() && isControlOrSpace(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && isControlOrSpace(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

// The length test runs after trimming, so a bare "=" is rejected. Because the split is at the
// first "=", a value may hold more of them: "k==" gives key "k" and value "=".
std::optional<std::pair<std::string, std::string>> splitKeyValue(std::string_view line) {
    line = trimControl(line);
    const auto equals = line.find('=');
    if (line.size() < 2 || equals == std::string_view::npos) {
        return std::nullopt;
    }
    const auto key = trimControl(line.substr(0, equals));
    const auto value = trimControl(line.substr(equals + 1));
    if (key.empty() || value.empty()) {
        return std::nullopt;
    }
    return std::pair{std::string(key), std::string(value)};
}

std::string encodeUtf16LeLines(const std::vector<std::string>& lines) {
    std::string bytes(kMarkUtf16LE);
    // Exact for ASCII lines; a list of many thousand lines then grows only once.
    std::size_t expected = bytes.size();
    for (const auto& line : lines) {
        // Each line needs 2 bytes per character plus 4 for CR LF. A non-ASCII UTF-8 sequence never
        // needs more UTF-16 bytes than twice its length, so this is an upper bound: é takes 2 of
        // the 4 bytes reserved for it.
        expected += 2 * (line.size() + 2);
    }
    bytes.reserve(expected);
    for (const auto& line : lines) {
        appendUtf16LeLine(bytes, line);
    }
    return bytes;
}

void appendUtf16LeLine(std::string& bytes, std::string_view line) {
    // Falls back to full conversion only for lines with a byte from 0x80 up; invalid UTF-8 there
    // becomes U+FFFD.
    if (!appendAsciiAsUtf16Le(bytes, line)) {
        appendUtf16Le(bytes, utf8ToUtf16(line));
    }
    // CR LF follows every line, the last included.
    appendUtf16Le(bytes, u"\r\n");
}

Result<void> writeUtf16LeLines(const std::filesystem::path& file,
                               const std::vector<std::string>& lines) {
    // The whole file is encoded in memory first and handed over in one call.
    return fs::writeFileAtomically(file, encodeUtf16LeLines(lines));
}

}  // namespace lodestack::text
