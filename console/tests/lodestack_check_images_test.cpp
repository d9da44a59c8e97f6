// lodestack check on image files: every image of an images: folder (further copies
// too) or one image: file is proven like a disc in a drive; a damaged file is named
// with its image, an image that is no disc fails the run, the others still checked.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "console/tests/image_damage.h"
#include "platform/fs/folders.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace lodestack::console {
namespace {

namespace stdfs = std::filesystem;
using test_support::randomBytes;
using test_support::runProgram;
using test_support::writeFile;

constexpr const char* kMarker = "unique-marker-of-the-image-check";

// What a script learns from a --json check: the files named bad, each with its
// image, the images named in errors, and the end event.
struct CheckEvents {
    std::set<std::pair<std::string, std::string>> bad;  // image, path on the disc
    std::vector<std::string> errors;
    QJsonObject end;
};

CheckEvents eventsOf(const std::string& console) {
    CheckEvents events;
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);) {
        const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const std::string name = event["event"].toString().toStdString();
        if (name == "bad") {
            events.bad.emplace(event["image"].toString().toStdString(),
                               event["path"].toString().toStdString());
        } else if (name == "error") {
            events.errors.push_back(event["text"].toString().toStdString());
        } else if (name == "end") {
            events.end = event;
        }
    }
    return events;
}

void copyImage(const stdfs::path& image, const stdfs::path& folder) {
    stdfs::create_directories(folder);
    stdfs::copy_file(image, folder / image.filename());
}

TEST(LodestackCheckImages, EveryImageIsProvenAndADamagedFileIsNamedWithItsImage) {
    const stdfs::path home = fs::dataFolder();
    const stdfs::path sources = home / "Sources/Check";
    writeFile(sources / "notes/marked.txt", kMarker);
    writeFile(sources / "data/random.bin", randomBytes(50'000, 3));
    const stdfs::path intact = home / "intact";
    stdfs::create_directories(intact);
    const auto archive = runProgram(
        "lodestack", {"archive", "--json", "--device", "images:" + intact.string(), "--disc", "CD",
                      "--copies", "2", "--name", "Chk", sources.string()});
    ASSERT_EQ(archive.exitCode, 0) << archive.console;

    // One disc in two copies; "-copy2" sorts before the first copy's name.
    std::vector<stdfs::path> copies;
    for (const auto& entry : stdfs::directory_iterator(intact)) {
        copies.push_back(entry.path());
    }
    std::sort(copies.begin(), copies.end());
    ASSERT_EQ(copies.size(), 2u);
    const stdfs::path second = copies[0];
    const stdfs::path first = copies[1];
    ASSERT_TRUE(second.filename().string().ends_with("-copy2.img")) << second;

    // The first copy damaged beside an intact second; an intact copy beside a file
    // that is no disc.
    const stdfs::path damaged = home / "damaged";
    copyImage(first, damaged);
    copyImage(second, damaged);
    ASSERT_NO_FATAL_FAILURE(flipByteOf(damaged / first.filename(), kMarker));
    const stdfs::path mixed = home / "mixed";
    copyImage(second, mixed);
    writeFile(mixed / "no-disc.img", "not an image of a disc");

    const std::string marked = (sources / "notes/marked.txt").relative_path().string();
    const std::string firstName = first.filename().string();
    const std::set<std::pair<std::string, std::string>> none;
    const struct {
        const char* name;
        std::string device;
        int exitCode;
        int images;
        int good;  // two files and the index database on each disc
        std::set<std::pair<std::string, std::string>> bad;
        int unchecked;
    } cases[] = {
        {"intact folder", "images:" + intact.string(), 0, 2, 6, none, 0},
        {"intact image", "image:" + second.string(), 0, 1, 3, none, 0},
        {"damaged folder", "images:" + damaged.string(), 1, 2, 5, {{firstName, marked}}, 0},
        {"damaged image",
         "image:" + (damaged / first.filename()).string(),
         1,
         1,
         2,
         {{firstName, marked}},
         0},
        {"folder with an image that is no disc", "images:" + mixed.string(), 1, 2, 3, none, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = runProgram("lodestack", {"check", "--json", "--device", c.device});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.console;
        const CheckEvents events = eventsOf(run.console);
        EXPECT_EQ(events.bad, c.bad);
        EXPECT_EQ(events.end["result"].toString().toStdString(), c.exitCode == 0 ? "S" : "F");
        EXPECT_EQ(events.end["images"].toInt(), c.images);
        EXPECT_EQ(events.end["good"].toInt(), c.good);
        EXPECT_EQ(events.end["bad"].toInt(), static_cast<int>(c.bad.size()));
        EXPECT_EQ(events.end["unchecked"].toInt(), c.unchecked);
        ASSERT_EQ(events.errors.size(), static_cast<std::size_t>(c.unchecked));
        if (c.unchecked) {
            EXPECT_NE(events.errors[0].find("no-disc.img"), std::string::npos) << events.errors[0];
        }
    }
}

}  // namespace
}  // namespace lodestack::console
