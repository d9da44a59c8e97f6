/*
 * Reads and writes single INI values in files on disk through IniDocument. Every lookup loads and
 * parses the whole file, and a missing or unreadable file counts as empty. Every change goes
 * through modify: under one program-wide mutex it reads the file, applies the change and writes
 * the file back atomically only when the change reports an edit. Sections, keys and values are
 * checked before any write, so that a stored line reads back as written.
 */
#include "platform/ini/ini.h"

#include <cerrno>
#include <charconv>
#include <mutex>

#include "platform/fs/file_io.h"
#include "platform/ini/ini_document.h"
#include "platform/text/text.h"

namespace lodestack::ini {
namespace {

using detail::IniDocument;

// A missing or unreadable file reads as an empty one: every lookup gives its default.
IniDocument load(const std::filesystem::path& file) {
    auto bytes = fs::readFileBytes(file);
    return IniDocument(bytes ? std::string_view(*bytes) : std::string_view());
}

// A name or value that would break its line, or that reading would change, is refused:
// writing it would corrupt the file or store something that never reads back.
Result<void> checkText(std::string_view what, std::string_view text, std::string_view forbidden,
                       bool mustBeTrimmed) {
    // The three-character view keeps the NUL in the set; a plain literal would end the set at the
    // NUL.
    const bool breaksLine = text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos;
    const bool hasForbidden = text.find_first_of(forbidden) != text.npos;
    // A name that is empty, or that trimControl would change, would be found under a different
    // name when the file is read back.
    const bool untrimmed = mustBeTrimmed && (text.empty() || text::trimControl(text) != text);
    if (breaksLine || hasForbidden || untrimmed) {
        return makeError("cannot store the INI " + std::string(what) + " \"" + std::string(text) +
                         "\"");
    }
    return {};
}

Result<void> checkSectionAndKey(std::string_view section, std::string_view key) {
    if (auto ok = checkText("section", section, "]", true); !ok) {
        return ok;
    }
    if (auto ok = checkText("key", key, "=", true); !ok) {
        return ok;
    }
    // Lines that open with [ or ; are section headers or comments in INI text, so a key starting
    // with either character is refused.
    if (key.starts_with('[') || key.starts_with(';')) {
        return makeError("cannot store the INI key \"" + std::string(key) + "\"");
    }
    return {};
}

// Changes are read-modify-write of the whole file; one writer at a time within the
// program keeps two threads from losing each other's change.
std::mutex& writeMutex() {
    // A function-local static is built once on first use, even when threads reach it together.
    static std::mutex mutex;
    return mutex;
}

template <class Change>
Result<void> modify(const std::filesystem::path& file, Change change) {
    std::lock_guard lock(writeMutex());
    auto bytes = fs::readFileBytes(file);
    // Only a missing file (ENOENT) starts from an empty document.
    if (!bytes && bytes.error().code != ENOENT) {
        // Rewriting a file we could not read would throw away everything in it.
        return bytes.error();
    }
    IniDocument document(bytes ? std::string_view(*bytes) : std::string_view());
    // A change that reports no edit leaves the file as it is, and the call still succeeds.
    if (!change(document)) {
        return {};
    }
    std::error_code error;
    if (file.has_parent_path()) {
        // A failure to create the folder is not returned here; writeFileAtomically then fails on
        // the missing folder and reports it.
        std::filesystem::create_directories(file.parent_path(), error);
    }
    return fs::writeFileAtomically(file, document.bytes());
}

}  // namespace

std::optional<std::string> find(const std::filesystem::path& file, std::string_view section,
                                std::string_view key) {
    return load(file).find(section, key);
}

std::string readString(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view defaultValue) {
    return find(file, section, key).value_or(std::string(defaultValue));
}

long long readInt(const std::filesystem::path& file, std::string_view section, std::string_view key,
                  long long defaultValue) {
    const auto text = find(file, section, key);
    if (!text) {
        return defaultValue;
    }
    std::string_view digits = *text;
    // from_chars accepts no leading plus sign, so one is dropped: "+42" reads as 42 and "-7" as
    // -7.
    if (digits.starts_with('+')) {
        digits.remove_prefix(1);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Only the error is checked, so text after the digits is accepted: "12abc" gives 12, while
    // text without a leading number or out of range gives the default.
    return error == std::errc() ? value : defaultValue;
}

Result<void> writeString(const std::filesystem::path& file, std::string_view section,
                         std::string_view key, std::string_view value) {
    if (auto ok = checkSectionAndKey(section, key); !ok) {
        return ok;
    }
    // Values may contain "=" and surrounding spaces; only line breaks and NUL are refused.
    if (auto ok = checkText("value", value, "", false); !ok) {
        return ok;
    }
    return modify(file, [&](IniDocument& document) {
        document.set(section, key, value);
        return true;
    });
}

Result<void> removeKey(const std::filesystem::path& file, std::string_view section,
                       std::string_view key) {
    return modify(file, [&](IniDocument& document) { return document.removeKey(section, key); });
}

Result<void> removeSection(const std::filesystem::path& file, std::string_view section) {
    return modify(file, [&](IniDocument& document) { return document.removeSection(section); });
}

std::vector<std::string> sectionKeys(const std::filesystem::path& file, std::string_view section) {
    return load(file).keys(section);
}

std::vector<std::string> sectionNames(const std::filesystem::path& file) {
    return load(file).sections();
}

}  // namespace lodestack::ini
