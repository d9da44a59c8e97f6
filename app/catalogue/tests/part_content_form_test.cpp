/*
 * Drives PartContentForm, the job details window, against job databases written by the fixture.
 * Every test that loads a job goes through open(), which writes a fresh database, hands it to
 * prepare and then waits up to ten seconds for filesLoaded, because the file tree arrives after
 * prepare returns. The helpers then read the folder and content views back as plain text.
 */
#include "app/catalogue/ui/part_content_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#include "app/catalogue/model/job_database.h"
#include "app/catalogue/tests/catalogue_test_folder.h"
#include "app/catalogue/tests/job_db_fixture.h"
#include "app/catalogue/ui/sibling_launcher.h"

namespace lodestack::catalogue {
namespace {

using testing::FileRow;

class PartContentFormTest : public ::testing::Test {
protected:
    void open(const testing::JobRow& row, const std::vector<FileRow>& files,
              const std::vector<std::pair<std::string, std::string>>& discs = {}) {
        const auto file = testing::freshFolder("db") / "job.db";
        testing::writeJobDatabase(file, row, files, discs);
        // The spy is made before prepare so that a filesLoaded emitted early is not missed.
        QSignalSpy loaded(&m_form, &PartContentForm::filesLoaded);
        m_form.prepare(*readJobDatabase(file));
        ASSERT_TRUE(loaded.wait(10000));
    }

    // Each row is its first three cells joined by " | ", so a folder with no size or time reads
    // "Docs |  | ".
    QStringList contentRows() const {
        QStringList rows;
        const auto* model = m_form.contentView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column) {
                cells << model->index(row, column).data().toString();
            }
            rows << cells.join(" | ");
        }
        return rows;
    }

    QStringList topFolders() const {
        QStringList names;
        const auto* model = m_form.folderView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            names << model->index(row, 0).data().toString();
        }
        return names;
    }

    corvath::Language m_language{LODESTACK_SOURCE_DIR};
    SiblingLauncher m_launcher{LODESTACK_SOURCE_DIR};
    // m_form holds references to m_language and m_launcher, so it is declared after them: it is
    // built after both and destroyed before either.
    PartContentForm m_form{m_language, m_launcher};
};

TEST_F(PartContentFormTest, SummaryShowsTheJobCommentsAndDiscs) {
    testing::JobRow row;
    row.jobName = "Tax";
    // The bars become line breaks in the note, "s" gives the OK summary text, and 1234567 bytes
    // must appear grouped as 1,234,567 in stFileCapacity.
    row.comments = "first|second||third";
    row.result = "s";
    row.dataSize = 1234567;
    // The "(null)" serial of the second disc shows as an empty cell, while its title is kept.
    open(row, {}, {{"T-001", "LS-001"}, {"T-002", "(null)"}});

    EXPECT_EQ(m_form.windowTitle(), "Job Tax");
    EXPECT_EQ(m_form.note()->toPlainText(), "first\nsecond\n\nthird");
    EXPECT_EQ(m_form.resultLabel()->text(),
              QString::fromStdString(m_language.text("Query.stResultOK")));
    EXPECT_TRUE(m_form.findChild<QLabel*>("stFileCapacity")->text().contains("1,234,567"));
    ASSERT_EQ(m_form.discList()->topLevelItemCount(), 2);
    EXPECT_EQ(m_form.discList()->topLevelItem(0)->text(1), "LS-001");
    EXPECT_EQ(m_form.discList()->topLevelItem(1)->text(0), "T-002");
    EXPECT_EQ(m_form.discList()->topLevelItem(1)->text(1), "");
}

TEST_F(PartContentFormTest, SearchButtonOnlyOnTheFilePage) {
    open(testing::JobRow{}, {});
    // isVisible is only true once the window itself is shown, so the form is shown before the
    // button is checked.
    m_form.show();
    EXPECT_EQ(m_form.pages()->currentIndex(), 0);
    EXPECT_FALSE(m_form.searchButton()->isVisible());
    m_form.pages()->setCurrentIndex(1);
    EXPECT_TRUE(m_form.searchButton()->isVisible());
    m_form.pages()->setCurrentIndex(0);
    EXPECT_FALSE(m_form.searchButton()->isVisible());
    m_form.reject();
}

TEST_F(PartContentFormTest, FilePageBrowsesFolderLevels) {
    // "home/ann" holds one file directly and two sub folders; the file with an empty path puts an
    // empty-named folder at the top level beside "home".
    open(testing::JobRow{}, {FileRow{"home/ann/Docs", "a.txt", 1, 1, "2024-01-01 10:00:00"},
                             FileRow{"home/ann", "big.iso", 1'048'577, 2, "2024-01-02 10:00:00"},
                             FileRow{"home/ann/Music", "song.ogg", 2048, 1, "2024-01-03 10:00:00"},
                             FileRow{"", "at-root.txt", 0, 1, ""}});

    EXPECT_EQ(topFolders(), (QStringList{"", "home"}));
    m_form.selectFolder(*m_form.fileTree()->findFolder("home/ann"));
    // Sub folders come first with empty size and time, then files; big.iso's 1,048,577 bytes round
    // up to 1,025 KB.
    EXPECT_EQ(contentRows(), (QStringList{"Docs |  | ", "Music |  | ",
                                          "big.iso | 1,025  KB | 2024-01-02 10:00:00"}));

    // Opening a folder row moves the folder view into that folder, and the content then lists only
    // what it holds.
    m_form.openRow(1);  // the Music folder
    EXPECT_EQ(m_form.folderView()->currentIndex().data().toString(), "Music");
    EXPECT_EQ(contentRows(), (QStringList{"song.ogg | 2  KB | 2024-01-03 10:00:00"}));

    m_form.openRow(0);  // a file: nothing happens
    EXPECT_EQ(m_form.folderView()->currentIndex().data().toString(), "Music");

    // Closing the form drops the file tree and leaves the content view empty.
    m_form.reject();
    EXPECT_EQ(m_form.fileTree(), nullptr);
    EXPECT_TRUE(contentRows().isEmpty());
}

TEST_F(PartContentFormTest, ADatabaseWithoutFileInfoLeavesTheTreeEmpty) {
    const auto file = testing::freshFolder("db") / "job.db";
    testing::writeTenColumnJobDatabase(file, testing::JobRow{});
    // Without the FileInfo table the form still emits filesLoaded, and both the folder view and
    // the disc list stay empty.
    testing::execute(file, "DROP TABLE FileInfo");
    QSignalSpy loaded(&m_form, &PartContentForm::filesLoaded);
    m_form.prepare(*readJobDatabase(file));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_TRUE(topFolders().isEmpty());
    EXPECT_EQ(m_form.discList()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace lodestack::catalogue
