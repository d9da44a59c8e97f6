#pragma once
// Text files exchanged between the programs: encoding detection on reading,
// line splitting and trimming, the key = value line rule, the UTF-16LE writer,
// and line-safe escaping of paths. Inside the programs texts are UTF-8
// std::string; paths are raw bytes (they need not be valid UTF-8).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace lodestack::text {

enum class Encoding { Utf16LE, Utf16BE, Utf8Bom, Ansi };

// Chooses the encoding by the first bytes (FF FE, FE FF, EF BB BF; else Ansi = UTF-8).
Encoding detectEncoding(std::string_view firstBytes);

// Decodes a whole file's bytes (byte-order mark included) into UTF-8 text without the mark.
std::string decodeToUtf8(std::string_view fileBytes);

// Splits at CR LF, LF or CR. A final line ending does not give an empty last line.
std::vector<std::string> splitLines(std::string_view text);

// Reads a text input file: detect, decode, split. Fails when the file cannot be opened.
Result<std::vector<std::string>> readTextFileLines(const std::filesystem::path& file);

// Removes every character with a code below 33 from both ends.
std::string_view trimControl(std::string_view line);

// The key = value line rule: trim, ignore lines shorter than 2, split at the first "=",
// trim both parts, ignore a line whose key or value is empty.
std::optional<std::pair<std::string, std::string>> splitKeyValue(std::string_view line);

// Case-insensitive comparison of UTF-8 texts (ASCII and the Latin/Greek/Cyrillic
// letters that have simple case mappings).
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// Only A-Z and a-z are matched across case (INI names, option words).
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b);
std::string toLowerAscii(std::string_view s);

// UTF-8 <-> UTF-16 conversions. Invalid UTF-8 input bytes become U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
bool isValidUtf8(std::string_view bytes);

// Writes lines as UTF-16LE with the mark FF FE, each line ended by CR LF (the last too).
Result<void> writeUtf16LeLines(const std::filesystem::path& file,
                               const std::vector<std::string>& lines);
// The same bytes, for callers that assemble a file themselves.
std::string encodeUtf16LeLines(const std::vector<std::string>& lines);
// One line of such a file and its CR LF, appended; for files written as a stream.
void appendUtf16LeLine(std::string& bytes, std::string_view line);

// Line-safe paths: "%", "<", bytes below 0x20, 0x7F and bytes that are not part of
// valid UTF-8 are written as "%" and two upper-case hex digits, and so is a blank
// at the start or the end of the path (line readers trim it). decode reverses it;
// a "%" not followed by two hex digits is kept as it stands.
std::string escapeLineSafePath(std::string_view rawPath);
std::string decodeLineSafePath(std::string_view escaped);

// Names stored on a disc and in the index database: invalid UTF-8 bytes become "%XX",
// everything else is kept.
std::string escapeInvalidUtf8(std::string_view rawName);

}  // namespace lodestack::text
