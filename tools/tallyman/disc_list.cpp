#include "tools/tallyman/disc_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/posix/io.h"
#include "platform/text/text.h"

namespace lodestack::tallyman {

std::string discNumberText(int discNumber) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", discNumber);
    return digits;
}

std::string joinDiscPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    std::string joined(folder);
    joined += '/';
    joined += name;
    return joined;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!joined.ends_with('/')) {
        joined += '/';
    }
    joined += name;
    return joined;
}

std::string dataLine(std::string_view destination, std::string_view source) {
    return "DATA=" + text::escapeLineSafePath(text::escapeInvalidUtf8(destination)) + "<" +
           text::escapeLineSafePath(source);
}

std::string discListPath(std::string_view targetFolder, std::string_view title, int discNumber) {
    return joinPath(targetFolder, std::string(title) + discNumberText(discNumber) + ".txt");
}

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

// The file a write lands on: the target of a symbolic link, so the link survives.
std::filesystem::path resolvedTarget(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
        auto target = std::filesystem::weakly_canonical(file, error);
        if (!error) {
            return target;
        }
    }
    return file;
}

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

FileDiscListStore::~FileDiscListStore() {
    abandon();
}

void FileDiscListStore::start(const std::string& path) {
    abandon();
    m_target = resolvedTarget(path);
    m_error = 0;
    m_buffer = "\xFF\xFE";
    // O_EXCL keeps two writers apart; the creation mode lets the umask decide.
    static unsigned counter = 0;
    for (int tries = 0; tries < 100 && m_fd < 0; ++tries) {
        m_temporary = m_target;
        m_temporary += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (m_fd < 0) {
        m_temporary.clear();
        fail(errno);
    }
}

void FileDiscListStore::addLine(std::string_view line) {
    if (m_error != 0) {
        return;
    }
    if (!appendAsciiAsUtf16Le(m_buffer, line)) {
        appendUtf16Le(m_buffer, text::utf8ToUtf16(line));
    }
    appendUtf16Le(m_buffer, u"\r\n");
    if (m_buffer.size() >= kFlushBytes) {
        flush();
    }
}

void FileDiscListStore::flush() {
    if (m_error == 0 && !posix::writeAll(m_fd, m_buffer)) {
        fail(errno);
    }
    m_buffer.clear();
}

void FileDiscListStore::fail(int code) {
    if (m_error == 0) {
        m_error = code != 0 ? code : EIO;
    }
}

Result<void> FileDiscListStore::finish() {
    flush();
    struct stat existing {};
    if (m_error == 0 && ::stat(m_target.c_str(), &existing) == 0 &&
        ::fchmod(m_fd, existing.st_mode & 07777) != 0) {
        fail(errno);
    }
    if (m_error == 0 && ::fsync(m_fd) != 0) {
        fail(errno);
    }
    if (m_fd >= 0 && ::close(std::exchange(m_fd, -1)) != 0) {
        fail(errno);
    }
    if (m_error == 0 && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        fail(errno);
    }
    if (m_error != 0) {
        abandon();
        return posix::ioError("cannot write", m_target, m_error);
    }
    m_temporary.clear();
    return {};
}

void FileDiscListStore::abandon() {
    if (m_fd >= 0) {
        ::close(std::exchange(m_fd, -1));
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    m_buffer.clear();
}

}  // namespace lodestack::tallyman
