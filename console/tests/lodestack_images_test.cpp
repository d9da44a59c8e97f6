// Image files as the device, end to end: a job of several discs (one file split
// over them) written in two copies as image files through the real libburn
// backend, every image read back by 7z and by our disc reader, and restored by
// lodestack from the same folder; everything equals the sources byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "discfs/disc_file_system.h"
#include "platform/fs/folders.h"
#include "tests/support/disc_tree.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace lodestack::console {
namespace {

namespace stdfs = std::filesystem;
using test_support::FileBytes;
using test_support::randomBytes;
using test_support::readTree;
using test_support::rejoinSegments;
using test_support::runProgram;
using test_support::writeFile;

// The last line of a --json run: its "end" event.
QJsonObject endEvent(const std::string& console) {
    std::istringstream lines(console);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            last = line;
        }
    }
    return QJsonDocument::fromJson(QByteArray::fromStdString(last)).object();
}

FileBytes extractedBy7z(const stdfs::path& image, const stdfs::path& into) {
    const std::string command =
        "7z x -y '-o" + into.string() + "' '" + image.string() + "' > /dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return readTree(into);
}

// "<job id>-<disc number, three digits><copy mark>.img"
std::string imageName(const std::string& job, int disc, const char* copyMark) {
    char number[16];
    std::snprintf(number, sizeof number, "-%03d", disc);
    return job + number + copyMark + ".img";
}

FileBytes readByDiscfs(const stdfs::path& image) {
    auto disc = discfs::openDisc(image.string());
    EXPECT_TRUE(disc) << image << ": " << disc.error().message;
    return disc ? test_support::readDiscTree(**disc) : FileBytes{};
}

TEST(LodestackImages, SplitJobWrittenAsImagesReadsBackAndRestoresEqualToTheSources) {
    const stdfs::path home = fs::dataFolder();
    // Discs of 2 MB and no size below which a file stays whole: the large file is
    // split over three discs.
    writeFile(home / "Setting.ini",
              "[Burn]\nSplitFunction=true\nCDSpace=2\nFileLess=0\nDiscSpace=0\n");
    const stdfs::path sources = home / "Sources/Projects";
    writeFile(sources / "photos/large.raw", randomBytes(5'000'000, 1));
    writeFile(sources / "photos/small.raw", randomBytes(300'000, 2));
    writeFile(sources /
                  "reports/\xC3\x9C"
                  "berblick.txt",
              "Unicode name\n");
    writeFile(sources / "reports/empty.txt", "");
    const FileBytes original = readTree(sources);
    const stdfs::path images = home / "images";
    stdfs::create_directories(images);

    const auto archive = runProgram(
        "lodestack", {"archive", "--json", "--device", "images:" + images.string(), "--disc", "CD",
                      "--copies", "2", "--verify", "--name", "Img", sources.string()});
    ASSERT_EQ(archive.exitCode, 0) << archive.console;
    const QJsonObject archived = endEvent(archive.console);
    EXPECT_EQ(archived["result"], "S");
    const int discs = archived["discs"].toInt();
    ASSERT_GE(discs, 3);
    EXPECT_EQ(archived["written"].toInt(), 2 * discs);

    // Each disc as "<title>.img" and its second copy beside it; nothing else.
    const std::string job = archived["job"].toString().toStdString();
    std::set<std::string> names;
    for (const auto& entry : stdfs::directory_iterator(images)) {
        names.insert(entry.path().filename().string());
    }
    std::set<std::string> expected;
    for (int disc = 1; disc <= discs; ++disc) {
        expected.insert(imageName(job, disc, ""));
        expected.insert(imageName(job, disc, "-copy2"));
    }
    ASSERT_EQ(names, expected);

    // The first copies and the second copies, each set read by both readers.
    const std::string rootOnDisc = sources.string().substr(1) + "/";
    for (const char* copy : {"", "-copy2"}) {
        SCOPED_TRACE(std::string("copy ") + copy);
        FileBytes byDiscfs;
        FileBytes by7z;
        for (int disc = 1; disc <= discs; ++disc) {
            const stdfs::path image = images / imageName(job, disc, copy);
            byDiscfs.merge(readByDiscfs(image));
            by7z.merge(extractedBy7z(image, home / "7z" / image.stem()));
        }
        EXPECT_EQ(rejoinSegments(byDiscfs, rootOnDisc), original);
        EXPECT_EQ(rejoinSegments(by7z, rootOnDisc), original);
    }

    // Into a folder, and then to the old place, where each disc's index database
    // must be the job's on every image.
    const stdfs::path restored = home / "restored";
    stdfs::create_directories(restored);
    const std::vector<std::vector<std::string>> restores{{"--to", restored.string()},
                                                         {"--old-place"}};
    for (const auto& how : restores) {
        SCOPED_TRACE(how.front());
        if (how.front() == "--old-place") {
            stdfs::remove_all(sources);
        }
        std::vector<std::string> arguments{"restore", "--json", "--device",
                                           "images:" + images.string()};
        arguments.insert(arguments.end(), how.begin(), how.end());
        const auto restore = runProgram("lodestack", arguments);
        EXPECT_EQ(restore.exitCode, 0) << restore.console;
        const QJsonObject end = endEvent(restore.console);
        EXPECT_EQ(end["result"], "S");
        EXPECT_EQ(end["discs"].toInt(), discs) << "copies are not fed";
    }
    EXPECT_EQ(readTree(restored / sources.relative_path()), original);
    EXPECT_EQ(readTree(sources), original);
}

}  // namespace
}  // namespace lodestack::console
