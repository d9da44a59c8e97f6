/*
 * Builds the names and lines of the disc list files and writes them through FileDiscListStore. The
 * store gathers lines in a buffer that starts with the UTF-16LE byte-order mark and writes it out
 * in large pieces. It keeps the first error in m_state; after that nothing more is written, and
 * finish() returns the error. Every public call first waits for a sync started by syncAhead, so no
 * write overlaps a sync.
 */
#include "tools/tallyman/disc_list.h"

#include <cstdio>
#include <utility>

#include "platform/text/text.h"

namespace lodestack::tallyman {

std::string discNumberText(int discNumber) {
    char digits[16];
    // Zero-pads to three digits: 7 gives "007", while 1234 stays "1234".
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
    // A folder that already ends in "/", such as the root "/", gets no second separator.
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

}  // namespace

FileDiscListStore::~FileDiscListStore() {
    awaitSync();
}

void FileDiscListStore::start(const std::string& path) {
    awaitSync();
    m_buffer = "\xFF\xFE";
    m_state = m_file.open(path);
}

void FileDiscListStore::addLine(std::string_view line) {
    awaitSync();
    if (!m_state) {
        return;
    }
    text::appendUtf16LeLine(m_buffer, line);
    // The buffer is written once it reaches 1,048,576 bytes, so a long list never sits whole in
    // memory.
    if (m_buffer.size() >= kFlushBytes) {
        flush();
    }
}

void FileDiscListStore::flush() {
    if (m_state) {
        m_state = m_file.write(m_buffer);
    }
    m_buffer.clear();
}

void FileDiscListStore::syncAhead() {
    awaitSync();
    flush();
    if (m_state) {
        // Without a thread to spare the sync runs when it is awaited.
        m_sync = std::async(std::launch::async | std::launch::deferred,
                            [this] { return m_file.sync(); });
    }
}

void FileDiscListStore::awaitSync() {
    if (m_sync.valid()) {
        // A sync error replaces only a clean state, so an earlier error stays the one reported.
        if (Result<void> synced = m_sync.get(); m_state && !synced) {
            m_state = std::move(synced);
        }
    }
}

Result<void> FileDiscListStore::finish() {
    awaitSync();
    flush();
    if (m_state) {
        m_state = m_file.commit();
    }
    // Hands back this list's outcome and resets m_state for the next start().
    return std::exchange(m_state, {});
}

void FileDiscListStore::abandon() {
    awaitSync();
    m_file.abandon();
    m_buffer.clear();
}

}  // namespace lodestack::tallyman
