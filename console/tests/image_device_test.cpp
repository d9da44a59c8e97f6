// Image files as a device: the names every copy is written to, the refusal to
// overwrite, the bounded retries of a copy, and the order and the one drive path
// in which a restore is fed the images.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "console/console_job_ui.h"
#include "console/image_device.h"
#include "console/image_discs.h"
#include "platform/fs/folders.h"
#include "tests/support/files.h"

namespace lodestack::console {
namespace {

namespace stdfs = std::filesystem;
using test_support::readFile;
using test_support::writeFile;

// Each test works in an images folder under the data folder; drive is the one path through which a
// feed presents every image, which the restore test shows as a link removed when the feed ends.
class ImageDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { stdfs::create_directories(folder); }

    stdfs::path folder = fs::dataFolder() / "images";
    stdfs::path drive = fs::dataFolder() / "Temp" / "image-drive.img";
};

TEST_F(ImageDeviceTest, EveryCopyOfEveryDiscGetsItsOwnFile) {
    // The second argument is the number of retries per copy, as the retry test shows; here it is
    // 0.
    ImageWriter writer(folder, 0);
    const struct {
        const char* title;
        int copy;
        const char* name;
    } cases[] = {
        {"20261213080000-Job-001", 1, "20261213080000-Job-001.img"},
        {"20261213080000-Job-001", 2, "20261213080000-Job-001-copy2.img"},
        {"20261213080000-Job-001", 12, "20261213080000-Job-001-copy12.img"},
        {"20261213080000-Job-002", 1, "20261213080000-Job-002.img"},
    };
    for (const auto& c : cases) {
        // A target is the image path with the "stdio:" prefix; copy 1 gets the bare title, later
        // copies "-copyN" with no padding, so copy 12 is "-copy12".
        EXPECT_EQ(*writer.target(c.title, c.copy), "stdio:" + (folder / c.name).string());
    }
}

TEST_F(ImageDeviceTest, AnImageThatExistsIsNeverOverwritten) {
    writeFile(folder / "T-001.img", "an earlier archive");
    // A dangling link must also block, so the existence check looks at the link itself; an
    // existence test that follows links would see nothing here.
    stdfs::create_symlink(folder / "nowhere", folder / "T-001-copy2.img");
    // Three retries do not unlock an existing file: the refusal stands on every attempt and the
    // earlier content stays.
    ImageWriter writer(folder, 3);
    for (int copy : {1, 2}) {
        auto target = writer.target("T-001", copy);
        ASSERT_FALSE(target);
        EXPECT_NE(target.error().message.find(imageFileName("T-001", copy)), std::string::npos)
            << target.error().message;
    }
    EXPECT_EQ(readFile(folder / "T-001.img"), "an earlier archive");
}

// With r retries, r + 1 requests for one title and copy succeed and the next is refused: r = 3
// gives four, r = 0 just one.
TEST_F(ImageDeviceTest, ACopyAskedForAgainIsARetryAndRetriesAreBounded) {
    for (int retries : {0, 3}) {
        SCOPED_TRACE(retries);
        ImageWriter writer(folder, retries);
        for (int attempt = 0; attempt <= retries; ++attempt) {
            EXPECT_TRUE(writer.target("T-001", 1));
        }
        auto refused = writer.target("T-001", 1);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().message.find("T-001.img"), std::string::npos);
        // The next copy starts counting afresh.
        EXPECT_TRUE(writer.target("T-001", 2));
    }
}

// Only J-001.img, J-002.img and J-copy.img are fed: "-copyN" files, a non-.img file and a
// directory named sub.img are skipped, and "J-copy" has no number, so it is no copy mark.
TEST_F(ImageDeviceTest, ARestoreIsFedTheImagesInNameOrderWithoutFurtherCopies) {
    for (const char* name : {"J-002.img", "J-001-copy2.img", "J-001.img", "J-002-copy3.img",
                             "notes.txt", "J-copy.img"}) {
        writeFile(folder / name, name);
    }
    stdfs::create_directories(folder / "sub.img");
    // true opens a folder of images; the single-file case at 349 passes false.
    auto feed = ImageFeed::open(folder, true, drive);
    ASSERT_TRUE(feed) << feed.error().message;
    ImageFeed& images = **feed;
    // Every image is read under the one drive path.
    const auto readInDrive = [&] {
        EXPECT_EQ(images.current(), drive.string());
        return readFile(drive);
    };
    std::vector<std::string> read{readInDrive()};
    while (images.insertNext()) {
        // Every image is read through the drive before insertNext advances, so the second call
        // keeps the current image and still reports true.
        EXPECT_TRUE(images.insertNext()) << "an image no tool has read stays in";
        read.push_back(readInDrive());
    }
    EXPECT_EQ(read, (std::vector<std::string>{"J-001.img", "J-002.img", "J-copy.img"}));
    // Resetting the owning pointer destroys the feed, which must remove the drive link;
    // symlink_status would see even a dangling link.
    feed->reset();
    EXPECT_FALSE(stdfs::exists(stdfs::symlink_status(drive))) << "the drive's link is removed";
}

// A folder whose only image is a further copy has no image to feed, and the error names the
// folder; the same file opened on its own is accepted.
TEST_F(ImageDeviceTest, OneImageOrAFolderWithoutImages) {
    writeFile(folder / "only-copy2.img", "x");
    auto none = ImageFeed::open(folder, true, drive);
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().message.find(folder.string()), std::string::npos);

    auto one = ImageFeed::open(folder / "only-copy2.img", false, drive);
    ASSERT_TRUE(one) << one.error().message;
    EXPECT_EQ(readFile((*one)->current()), "x");
    EXPECT_FALSE((*one)->insertNext());
}

// "images:" needs an existing folder and "image:" an existing file; "/./" is dropped from the
// drive name, and each refusal has code 2 and quotes the device.
TEST_F(ImageDeviceTest, ImageDevicesAreFoundByTheirExistingPath) {
    writeFile(folder / "a.img", "x");
    const struct {
        std::string device;
        std::string drive;  // empty: refused
    } cases[] = {
        {"images:" + folder.string(), "images:" + folder.string()},
        {"images:" + folder.string() + "/./", "images:" + folder.string()},
        {"image:" + (folder / "a.img").string(), "image:" + (folder / "a.img").string()},
        {"images:" + (folder / "a.img").string(), ""},
        {"image:" + folder.string(), ""},
        {"images:" + (folder / "missing").string(), ""},
        {"images:", ""},
    };
    for (const auto& c : cases) {
        auto found = findImageDevice(c.device);
        if (c.drive.empty()) {
            ASSERT_FALSE(found) << c.device;
            EXPECT_EQ(found.error().code, 2);
            EXPECT_NE(found.error().message.find(c.device), std::string::npos);
        } else {
            ASSERT_TRUE(found) << c.device << ": " << found.error().message;
            EXPECT_EQ((*found)->drive, c.drive);
            EXPECT_FALSE((*found)->isAutoloader);
        }
    }
}

// While the feeder reports a disc, insert prompts get their positive answer at once; with none
// left, End or Cancel, and after Ctrl-C Cancel even with a disc left.
TEST_F(ImageDeviceTest, AFeederAnswersDiscPromptsAtOnce) {
    std::ostringstream out, errors;
    ConsoleOutput output{out, errors, {true, false}};
    ConsoleJobUi ui(
        output, [](std::string_view key) { return std::string(key); }, OnError::Retry);
    bool discLeft = true;
    ui.setDiscFeeder([&] { return discLeft; });
    EXPECT_EQ(ui.ask("TfrmWarnInsertDisc"), corvath::DialogAnswer::Ok);
    EXPECT_EQ(ui.ask("TfrmIndexInsertDisc"), corvath::DialogAnswer::Continue);
    discLeft = false;
    EXPECT_EQ(ui.ask("TfrmInsertOtherDisc"), corvath::DialogAnswer::End);
    EXPECT_EQ(ui.ask("TfrmWarnInsertDisc"), corvath::DialogAnswer::Cancel);
    discLeft = true;
    ui.interrupt();
    EXPECT_EQ(ui.ask("TfrmWarnInsertDisc"), corvath::DialogAnswer::Cancel) << "after Ctrl-C";
}

}  // namespace
}  // namespace lodestack::console
