// The archive screen on the offscreen platform, on a scratch folder tree.
#include <sys/stat.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/archive/screen/archive_form.h"
#include "app/archive/screen/calculating_dialog.h"
#include "app/archive/screen/folder_tree.h"
#include "app/archive/screen/tests/screen_fixture.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

using testing_support::onModal;
using testing_support::press;
namespace stdfs = std::filesystem;

// One megabyte, 1024 × 1024 bytes. Every fixture file is exactly this size, so file counts and
// megabyte totals agree.
constexpr std::uint64_t kMb = 1048576;

class ArchiveScreenForm : public testing_support::ScreenFixture {
protected:
    // Four 1 MB regular files: three below x/Data and one in x/Database, which shares the "x/Data"
    // prefix without lying inside it. The FIFO and the symlink are entries the tree and the count
    // must both skip.
    ArchiveScreenForm() {
        for (const char* name :
             {"x/Data/a.bin", "x/Data/b.bin", "x/Data/sub/c.bin", "x/Database/d.bin"}) {
            test_support::writeFile(m_home / name, std::string(kMb, 'x'));
        }
        mkfifo((m_home / "x/Data/pipe").c_str(), 0600);
        stdfs::create_symlink(m_home / "x/Data/a.bin", m_home / "x/Data/link");
    }

    void SetUp() override {
        m_form = std::make_unique<ArchiveForm>(
            ArchiveFormContext{m_language, m_settingsFile, m_settings, m_home.string()});
        // Records each request instead of starting a job, so a test can inspect what Start would
        // hand over.
        m_form->setJobStarter(
            [this](const ArchiveJobRequest& request) { m_started.push_back(request); });
        m_form->show();
    }

    FolderTree* tree() const { return m_form->findChild<FolderTree*>("tvFileFolder"); }
    QListWidget* list() const { return m_form->findChild<QListWidget*>("lbFileFolder"); }
    QString label(const char* name) const { return m_form->findChild<QLabel*>(name)->text(); }
    bool enabled(const char* name) const { return m_form->findChild<QWidget*>(name)->isEnabled(); }

    // Expands the tree from the home node down to the path and returns its node.
    QTreeWidgetItem* reveal(const stdfs::path& path) {
        // Returns nullptr as soon as one component has no matching child, for example a folder
        // already moved into the source list.
        QTreeWidgetItem* item = tree()->findItem(m_home.string());
        const stdfs::path relative = path.lexically_relative(m_home);
        for (auto part = relative.begin(); item && part != relative.end(); ++part) {
            item->setExpanded(true);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount(); ++i) {
                // A child matches when its full path equals the parent's path joined with the next
                // component. Text alone is not compared.
                if (FolderTree::pathOf(item->child(i)) ==
                    (stdfs::path(FolderTree::pathOf(item)) / *part).string()) {
                    next = item->child(i);
                }
            }
            item = next;
        }
        return item;
    }

    void add(std::initializer_list<stdfs::path> paths) {
        tree()->clearSelection();
        for (const auto& path : paths) {
            QTreeWidgetItem* item = reveal(path);
            ASSERT_NE(item, nullptr) << path;
            item->setSelected(true);
        }
        // Adds everything selected in the tree at once, the same way the screen's add action does.
        m_form->addSelected();
    }

    std::vector<std::string> listed() const {
        std::vector<std::string> entries;
        for (int i = 0; i < list()->count(); ++i) {
            entries.push_back(list()->item(i)->text().toStdString());
        }
        return entries;
    }

    std::string home(const char* relative) const { return (m_home / relative).string(); }

    std::unique_ptr<ArchiveForm> m_form;
    std::vector<ArchiveJobRequest> m_started;
};

TEST_F(ArchiveScreenForm, TheTreeShowsNeitherFifosNorLinksAndAddedFoldersLeaveIt) {
    QTreeWidgetItem* data = reveal(m_home / "x/Data");
    ASSERT_NE(data, nullptr);
    data->setExpanded(true);
    QStringList children;
    for (int i = 0; i < data->childCount(); ++i) {
        children << data->child(i)->text(0);
    }
    // Shows only the subfolder and the two regular files, with folders first. The pipe and the
    // link are absent.
    EXPECT_EQ(children, (QStringList{"sub", "a.bin", "b.bin"}));  // folders first

    add({m_home / "x/Data"});
    EXPECT_EQ(listed(), std::vector<std::string>{home("x/Data")});
    // The FIFO and the symlink are not counted, so three 1 MB files make 3 MB on one disc.
    EXPECT_EQ(m_form->fileCount(), 3u);
    EXPECT_EQ(m_form->totalBytes(), 3 * kMb);
    EXPECT_EQ(label("stCalcFileSize").toStdString(), "3 files, 3 MB, 1 disc(s)");
    // A folder once listed as a source is removed from the tree, so it cannot be chosen a second
    // time.
    EXPECT_EQ(tree()->findItem(home("x/Data")), nullptr);
    EXPECT_TRUE(enabled("sbClearFile"));
}

TEST_F(ArchiveScreenForm, AddingAFolderAbsorbsTheEntriesBelowItWithoutCountingThemTwice) {
    // a.bin and x/Database give two files. The x/Data added next takes a.bin into itself.
    add({m_home / "x/Data/a.bin", m_home / "x/Database"});
    EXPECT_EQ(m_form->fileCount(), 2u);
    add({m_home / "x/Data"});
    // The absorbed entry leaves the list, and the new folder is appended after x/Database. The
    // total is therefore 4 files, not 5.
    EXPECT_EQ(listed(), (std::vector<std::string>{home("x/Database"), home("x/Data")}));
    EXPECT_EQ(m_form->fileCount(), 4u);
    EXPECT_EQ(m_form->totalBytes(), 4 * kMb);
}

TEST_F(ArchiveScreenForm, CancellingTheCountAddsNothing) {
    // Clicks Cancel on the counting dialog as soon as it opens. The half-finished count must leave
    // the list, the totals and the tree as they were.
    onModal("TfrmCalculating",
            [](QDialog* shown) { shown->findChild<QPushButton*>("btnCalcCancel")->click(); });
    add({m_home / "x/Data"});
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(m_form->fileCount(), 0u);
    EXPECT_NE(reveal(m_home / "x/Data"), nullptr);
}

TEST_F(ArchiveScreenForm, AFileLargerThanADiscAsksAndOnlyOkAddsItAndTurnsSplittingOn) {
    test_support::writeFile(m_home / "big.iso", "");
    // The file is made sparse with resize_file, so it reports 5 GB without using that much disk.
    // That is larger than the 4,482 MB DVD capacity the other tests expect.
    stdfs::resize_file(m_home / "big.iso", 5ull * 1024 * kMb);  // sparse, 5 GB > DVD 4482 MB
    press("TfrmWarnFileOver", "btnWFOCancel");
    add({m_home / "big.iso"});
    EXPECT_TRUE(listed().empty());
    // Cancel both refuses the file and leaves splitting off. Only OK on the same warning adds the
    // file and turns splitting on.
    EXPECT_FALSE(m_settings.current().burn.splitFunction);

    press("TfrmWarnFileOver", "btnWFOOK");
    add({m_home / "big.iso"});
    EXPECT_EQ(listed(), std::vector<std::string>{home("big.iso")});
    EXPECT_TRUE(m_settings.current().burn.splitFunction);
}

TEST_F(ArchiveScreenForm, TenThousandMegabytesOnDvdMakeThreeDiscs) {
    // Splitting is turned on first, so the 10,000 MB file is added without the too-large warning.
    m_settings.edit().burn.splitFunction = true;
    test_support::writeFile(m_home / "big.iso", "");
    stdfs::resize_file(m_home / "big.iso", 10000 * kMb);
    add({m_home / "big.iso"});
    // 10,000 % 4,482 leaves 1,036 MB on the last disc, which is 23 percent of it. The disc count
    // rounds up to 3.
    EXPECT_EQ(label("stFileSize").toStdString(), "1,036 MB / 4,482 MB");
    EXPECT_EQ(m_form->findChild<QProgressBar*>("pbFilePos")->value(), 23);
    EXPECT_EQ(label("stCalcFileSize").toStdString(), "1 files, 10,000 MB, 3 disc(s)");
    EXPECT_EQ(m_form->discCount(), 3u);
}

TEST_F(ArchiveScreenForm, StartNeedsBothADeviceAndSources) {
    auto drive = std::make_shared<TDeviceInfo>();
    drive->name = "Virtual DVD";
    drive->drive = "sim:dvd1";
    EXPECT_FALSE(enabled("btnStartBurn"));
    m_form->setSelectedDevice(drive);
    // A device alone does not enable Start; sources alone do not either.
    EXPECT_FALSE(enabled("btnStartBurn"));  // device, no sources
    EXPECT_EQ(label("stSelectDevice").toStdString(), "sim:dvd1 Virtual DVD");
    add({m_home / "x/Database"});
    EXPECT_TRUE(enabled("btnStartBurn"));
    m_form->clearSelectedDevice();
    EXPECT_FALSE(enabled("btnStartBurn"));  // sources, no device
    // With no device, the label falls back to the language's deselect text.
    EXPECT_EQ(label("stSelectDevice"), QString::fromStdString(m_language.text("Archive.deselect")));
}

TEST_F(ArchiveScreenForm, RemovingPutsEntriesBackAndKeepsEntriesThatVanished) {
    add({m_home / "x/Data", m_home / "x/Database"});
    ASSERT_EQ(m_form->fileCount(), 4u);
    // x/Data is deleted from disk behind the screen's back, after it has been counted.
    stdfs::remove_all(m_home / "x/Data");
    list()->selectAll();
    m_form->removeSelected();
    // x/Database is removed, but the vanished x/Data stays listed. Only x/Database's one file is
    // subtracted, which leaves 3.
    EXPECT_EQ(listed(), std::vector<std::string>{home("x/Data")});
    EXPECT_EQ(m_form->fileCount(), 3u);
    EXPECT_NE(tree()->findItem(home("x/Database")), nullptr);
}

TEST_F(ArchiveScreenForm, StartHandsTheDriverTheScreensJob) {
    m_settings.edit().burn.speed[static_cast<std::size_t>(DiscType::DVD)] = "8X";
    // Has the form rebuild its disc-type choices after the settings change, so the job picks up
    // the 8X DVD speed.
    m_form->refillDiscTypes();
    auto drive = std::make_shared<TDeviceInfo>();
    drive->name = "Virtual DVD";
    drive->drive = "sim:dvd1";
    m_form->setSelectedDevice(drive);
    add({m_home / "x/Database", m_home / "x/Data"});
    QTest::mouseClick(m_form->findChild<QPushButton*>("btnStartBurn"), Qt::LeftButton);
    ASSERT_EQ(m_started.size(), 1u);
    const auto& job = m_started.front();
    EXPECT_EQ(job.jobName, "MyArchive");
    // The job lists x/Data before x/Database, although add named them the other way round.
    EXPECT_EQ(job.sources, (std::vector<std::string>{home("x/Data"), home("x/Database")}));
    EXPECT_EQ(job.speed, "8X");
    EXPECT_EQ(job.discType, DiscType::DVD);
    EXPECT_EQ(job.discSizeMb, 4482);
    EXPECT_EQ(job.fileCount, 4u);
    EXPECT_EQ(job.deviceLabel, "sim:dvd1 Virtual DVD");
    // 4 MB on a 4,482 MB disc needs one disc.
    EXPECT_EQ(job.estimatedDiscs, 1);
}

TEST_F(ArchiveScreenForm, AChangedSettingsSpeedOnlyEverLowersTheJobsSpeed) {
    auto& speed = m_settings.edit().burn.speed[static_cast<std::size_t>(DiscType::DVD)];
    speed = "8X";
    m_form->refillDiscTypes();
    auto& dialog = m_form->selectDiscDialog();
    // Each pair is a new settings speed and the speed expected after rebuildSpeeds. A higher
    // setting keeps 8X, a lower one moves to 4X, and MAX stays at 4X.
    const std::pair<const char*, const char*> changes[] = {
        {"16X", "8X"}, {"4X", "4X"}, {"MAX", "4X"}};
    for (const auto& [setting, chosen] : changes) {
        speed = setting;
        dialog.rebuildSpeeds();
        EXPECT_EQ(dialog.chosenSpeed(), chosen) << setting;
    }
    // Although the chosen speed stays lower, the list itself reaches the newest setting.
    EXPECT_EQ(dialog.speedList()->count(), 7);  // up to MAX
}

TEST_F(ArchiveScreenForm, ClearAsksFirstAndThenEmptiesEverything) {
    add({m_home / "x/Data"});
    // Cancel on the confirmation leaves the list untouched. Only OK clears it, disables the clear
    // button and puts x/Data back in the tree.
    press("TfrmClearSelectFile", "btnCSFCancel");
    m_form->clearSources();
    EXPECT_EQ(listed().size(), 1u);
    press("TfrmClearSelectFile", "btnCSFOK");
    m_form->clearSources();
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(m_form->fileCount(), 0u);
    EXPECT_FALSE(enabled("sbClearFile"));
    EXPECT_NE(reveal(m_home / "x/Data"), nullptr);
}

TEST_F(ArchiveScreenForm, ASmallerDiscTypeRecountsAndWarnsALargerOneDoesNot) {
    auto chooseType = [this](int index) {
        // Picks a disc-type index in the dialog and confirms it. Index 0 and index 1 are used here
        // as CD and DVD.
        onModal("TfrmSelectDisc", [index](QDialog* shown) {
            shown->findChild<QComboBox*>("cbSelectDisc")->setCurrentIndex(index);
            shown->findChild<QAbstractButton*>("btnSDOK")->click();
        });
        m_form->chooseDiscType();
    };
    test_support::writeFile(m_home / "one.iso", "");
    stdfs::resize_file(m_home / "one.iso", 1024 * kMb);  // fits a DVD, not a CD
    m_settings.edit().discType = DiscType::CD;
    m_form->refillDiscTypes();
    add({m_home / "x/Database"});
    chooseType(1);  // CD -> DVD
    // Moving to a larger type starts no recount timer, and the choice is already saved in the
    // settings file.
    EXPECT_FALSE(m_form->selectDiscDialog().checkTimer().isActive());
    EXPECT_EQ(m_settingsFile.load().discType, DiscType::DVD);  // stored

    add({m_home / "one.iso"});
    ASSERT_EQ(listed().size(), 2u);
    bool warned = false;
    // Confirms the split warning by clearing the list. The warning only appears after the delayed
    // recount has found the 1 GB file too large for a CD.
    onModal("TfrmWarnFileSplit", [&](QDialog* shown) {
        warned = true;
        shown->findChild<QAbstractButton*>("btnWFSClearList")->click();
    });
    chooseType(0);  // DVD -> CD
    EXPECT_EQ(label("stDiscType").toStdString(), "CD (700 MB)");
    // Waits up to 5 seconds, because the recount runs on the dialog's timer after chooseDiscType
    // has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return warned && listed().empty(); }, 5000));
    EXPECT_EQ(m_form->fileCount(), 0u);
}

}  // namespace
}  // namespace lodestack::corvath
