// A disc whose file was damaged along with its line in the disc's checksum list, as a
// careless repair or a tampering would leave it: restored to the old place over the
// user's files, the damaged bytes never replace the original, they go beside it under
// a marked name that the report names, and the job fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/checksums/checksums.h"
#include "platform/fs/folders.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace lodestack {
namespace {

namespace stdfs = std::filesystem;
using test_support::readFile;
using test_support::runProgram;
using test_support::writeFile;

constexpr const char* kGood = "alpha, archived and left alone";

std::string hexOf(std::string_view content) {
    checksums::Sha256 hash;
    hash.update(std::as_bytes(std::span(content)));
    return checksums::toHex(hash.finish());
}

// Replaces the one place of the image that holds `from` with `to` (of the same length).
void replaceInImage(const stdfs::path& image, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::fstream disc(image, std::ios::in | std::ios::out | std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(disc), {}};
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << "not unique: " << from;
    disc.clear();
    disc.seekp(static_cast<std::streamoff>(at));
    disc.write(to.data(), static_cast<std::streamsize>(to.size()));
    ASSERT_TRUE(disc.flush());
}

TEST(DamagedDisc, BytesChangedWithTheirChecksumLineNeverReplaceTheOriginal) {
    const stdfs::path home = fs::dataFolder();
    const stdfs::path sources = home / "Sources";
    const std::string original = "beta, marker-of-b, good data.";
    writeFile(sources / "a.txt", kGood);
    writeFile(sources / "b.txt", original);
    const stdfs::path images = home / "images";
    stdfs::create_directories(images);
    const auto archive =
        runProgram("lodestack", {"archive", "--device", "images:" + images.string(), "--disc", "CD",
                                 "--name", "Sums", sources.string()});
    ASSERT_EQ(archive.exitCode, 0) << archive.console;
    ASSERT_EQ(std::distance(stdfs::directory_iterator(images), stdfs::directory_iterator()), 1);
    const stdfs::path image = stdfs::directory_iterator(images)->path();

    // Four bytes of b.txt flipped, and its line made to match them.
    const std::string damaged = "beta, marker-of-b, GOOD data.";
    ASSERT_EQ(damaged.size(), original.size());
    replaceInImage(image, original, damaged);
    replaceInImage(image, hexOf(original), hexOf(damaged));

    const auto restore =
        runProgram("lodestack", {"restore", "--device", "images:" + images.string(), "--old-place",
                                 "--on-conflict", "overwrite"});

    EXPECT_EQ(restore.exitCode, 1) << restore.console;
    EXPECT_EQ(readFile(sources / "b.txt"), original);
    EXPECT_EQ(readFile(sources / "b - Unverified.txt"), damaged);
    EXPECT_EQ(readFile(sources / "a.txt"), kGood);
    EXPECT_NE(restore.console.find((sources / "b - Unverified.txt").string()), std::string::npos)
        << restore.console;
}

}  // namespace
}  // namespace lodestack
