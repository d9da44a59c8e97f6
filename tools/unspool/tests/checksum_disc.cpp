/*
 * Builds the fixture's source tree, writes a disc from it into the virtual drive, and can damage
 * that disc. SetUp writes five files under m_sources. writeJob plans the whole tree as one job
 * from a list of setting lines and writes its single disc. flipByteOf then edits the drive's image
 * in place, so it must follow writeJob. pathOnDiscOf and discPathOf spell a tree file's name the
 * way reports and sha256sum show it.
 */
#include "tools/unspool/tests/checksum_disc.h"

#include <fstream>
#include <iterator>

#include "platform/text/text.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::unspool::testing {

namespace fsys = std::filesystem;

namespace {

// Spans several copy chunks, so a digest over chunk boundaries is what is compared.
std::string largeContent() {
    // 200,000 bytes of 'L', with a letter every 991 bytes so that the chunks differ. For example,
    // i = 991 gives 991 % 26 = 3, which is 'd'.
    std::string content(200000, 'L');
    for (std::size_t i = 0; i < content.size(); i += 991) {
        content[i] = static_cast<char>('a' + i % 26);
    }
    // The marker overwrites exactly its own 24 characters at offset 120,000, so the size stays
    // 200,000 and the marker lies well inside the file.
    content.replace(120000, 24, ChecksumDiscTest::kBigMarker);
    return content;
}

}  // namespace

void ChecksumDiscTest::SetUp() {
    // The base fixture's SetUp comes first; m_work, used below, belongs to it.
    UnspoolTest::SetUp();
    m_sources = m_work / "src";
    writeFile(m_sources / "docs/a.txt", "alpha, only in a.txt");
    writeFile(m_sources / "docs/deep/b.txt", "beta, only in b.txt");
    writeFile(m_sources / "big.bin", largeContent());
    writeFile(m_sources / "odd/back\\slash.txt", std::string("odd: ") + kBackslashMarker);
    writeFile(m_sources / "odd/line\nbreak.txt", "odd: a line break in the name");
}

void ChecksumDiscTest::writeJob(bool checksums, const std::string& fileSystem) {
    // Removing odd/ from the sources also drops it from any later readTree of m_sources, so
    // expectations built from the tree match what a Joliet disc holds.
    if (fileSystem == "Joliet") {
        fsys::remove_all(m_sources / "odd");
    }
    // DiscSize is set large enough that planJob should yield one list; the assertion below
    // enforces that.
    const std::vector<std::string> job{
        std::string("DiscTitle = ") + kJobId,
        std::string("Label = ") + kJobId,
        "Disc = DVD",
        "Speed = MAX",
        "DiscSize = 4000000",
        "SplitFile = NO",
        "IndexFile = YES",
        std::string("IndexFileName = ") + kJobId + ".db",
        "AddIndexFile = NO",
        "FileSystem = " + fileSystem,
        checksums ? "Checksums = YES" : "Checksums = NO",
        "ArchivePath = " + text::escapeLineSafePath(m_sources.string())};
    const auto lists = planJob(job, kJobId);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(writeDisc(lists.front()));
}

void ChecksumDiscTest::flipByteOf(const std::string& marker) {
    auto drive = simdev::VirtualDrive::open(kDrive);
    ASSERT_TRUE(drive);
    // Opened for reading and writing in binary, so the one byte can be changed in place without
    // rewriting the image.
    std::fstream disc(drive->imageFile(), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(disc);
    const std::string bytes{std::istreambuf_iterator<char>(disc), {}};
    const std::size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    // A second match would leave it unclear which file the flip damaged.
    ASSERT_EQ(bytes.find(marker, at + 1), std::string::npos) << "the marker must be unique";
    // Reading to the end set the stream's eof state; clear() resets it, or the seekp and put would
    // do nothing.
    disc.clear();
    disc.seekp(static_cast<std::streamoff>(at));
    // XOR with 0x01 changes only the lowest bit, so the byte always differs from before and the
    // file size stays the same.
    disc.put(static_cast<char>(bytes[at] ^ 0x01));
    ASSERT_TRUE(disc.flush());
}

std::string ChecksumDiscTest::pathOnDiscOf(const std::string& relative) const {
    // relative_path drops the leading root, so a source tree at /tmp/w/src gives
    // "tmp/w/src/docs/a.txt" for "docs/a.txt".
    return m_sources.relative_path().string() + "/" + relative;
}

std::string ChecksumDiscTest::discPathOf(const std::string& relative) const {
    return deviceId() + ":/" + pathOnDiscOf(relative);
}

}  // namespace lodestack::unspool::testing
