/*
 * Tests the search window and the catalogue's launcher inside the test process. A path message
 * sent from another thread redirects a window's search, a filter that cannot be read stays on the
 * status line, sizes sort as numbers, and the launcher either brings quarryall up or reports at
 * once that it cannot start. The helpers spin the Qt event loop so messages and queued calls are
 * handled while a test waits.
 */
#include "siblings/quarry/window/quarry_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <thread>

#include "app/catalogue/model/path_message.h"
#include "app/catalogue/tests/catalogue_test_folder.h"
#include "app/catalogue/ui/sibling_launcher.h"
#include "platform/bus/bus.h"
#include "platform/fs/folders.h"
#include "siblings/quarry/tests/quarry_fixture.h"
#include "siblings/quarry/window/hit_table_model.h"

namespace lodestack::quarry {
namespace {

// Runs the event loop until the condition holds or about five seconds pass.
template <class Condition>
bool spinUntil(Condition condition) {
    // Each of the 500 rounds runs at most 10 ms of events and then sleeps 10 ms, which gives the
    // limit of about five seconds. The final check reports whether the condition held, not whether
    // time ran out.
    for (int i = 0; i < 500 && !condition(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(10000);
    }
    return condition();
}

// Collects hit names in the model's own order, not in the view's sorted order.
QStringList names(const QuarryWindow& window) {
    QStringList found;
    for (int row = 0; row < window.hits().rowCount({}); ++row) {
        found << QString::fromStdString(window.hits().hit(row).name);
    }
    return found;
}

class QuarryWindowTest : public ::testing::Test {
protected:
    corvath::Language m_language{LODESTACK_SOURCE_DIR};
};

TEST_F(QuarryWindowTest, APathMessageMakesTheWindowSearchTheNewFolder) {
    const auto first = catalogue::testing::freshFolder("first");
    const auto second = catalogue::testing::freshFolder("second");
    testing::writeTwoJobs(second);
    // The window starts on an empty folder, so the first search finds nothing. It still sets the
    // searched flag that makes a later path message search again.
    QuarryWindow window(QuarryMode::AllJobs, m_language, first.string());
    ASSERT_TRUE(window.hasEndpoint());
    window.findChild<QLineEdit*>("edName")->setText("*.PDF");
    window.findChild<QPushButton*>("btnSearch")->click();
    EXPECT_TRUE(names(window).isEmpty());

    bool accepted = false;
    // The message is sent from a second thread because the sender waits for the window's answer.
    // The main thread gives that answer only while spinUntil runs the event loop.
    std::thread sender([&] {
        accepted =
            catalogue::sendPathMessage(m_language.text("Query.frmQuarryall"), second.string());
    });
    spinUntil([&] { return window.hits().rowCount({}) > 0; });
    sender.join();

    EXPECT_TRUE(accepted);
    EXPECT_EQ(window.location(), second.string());
    // report.pdf from Photos comes before Report.PDF from Tax, the same order as the console
    // output.
    EXPECT_EQ(names(window), (QStringList{"report.pdf", "Report.PDF"}));
    EXPECT_TRUE(window.statusLabel()->text().contains("2"));
}

TEST_F(QuarryWindowTest, AFilterItDoesNotUnderstandIsShownNotSearched) {
    const auto folder = catalogue::testing::freshFolder("db");
    testing::writeTwoJobs(folder);
    QuarryWindow window(QuarryMode::OneJob, m_language, (folder / "tax.db").string());
    // "lots" is not a size, so search returns false and the status line names the rejected text.
    // "1G" then keeps only the 5,000,000,000-byte file.
    window.findChild<QLineEdit*>("edMinSize")->setText("lots");

    EXPECT_FALSE(window.search());
    EXPECT_TRUE(window.statusLabel()->text().contains("lots"));

    window.findChild<QLineEdit*>("edMinSize")->setText("1G");
    EXPECT_TRUE(window.search());
    EXPECT_EQ(names(window), (QStringList{"big.iso.003.end"}));
    EXPECT_EQ(window.windowTitle().toStdString(), m_language.text("Query.frmQuarryone"));
}

TEST_F(QuarryWindowTest, ResultsSortBySizeAsNumbers) {
    const auto folder = catalogue::testing::freshFolder("db");
    testing::writeTwoJobs(folder);
    QuarryWindow window(QuarryMode::AllJobs, m_language, folder.string());
    ASSERT_TRUE(window.search());

    // Column 4 is the size. The proxy sorts by the model's raw number, not by the grouped display
    // text.
    window.resultView()->sortByColumn(4, Qt::DescendingOrder);

    const auto* view = window.resultView()->model();
    QStringList sizes;
    for (int row = 0; row < view->rowCount(); ++row) {
        sizes << view->index(row, 4).data().toString();
    }
    EXPECT_EQ(sizes.first(), "5,000,000,000");
    EXPECT_EQ(sizes[1], "3,000,000");
    EXPECT_EQ(sizes.last(), "1");
}

TEST_F(QuarryWindowTest, TheCatalogueStartsQuarryallAndWaitsForItsWindow) {
    const std::string title = m_language.text("Query.frmQuarryall");
    catalogue::SiblingLauncher launcher(fs::programFolder());
    QSignalSpy failed(&launcher, &catalogue::SiblingLauncher::failed);

    // The launcher starts quarryall from the test's program folder and watches for a window with
    // this title.
    launcher.bringUp("quarryall", title, catalogue::testing::freshFolder("db").string());
    ASSERT_NE(launcher.startedProcess(), 0);
    const bool appeared = spinUntil([&] { return bus::findWindow(title).has_value(); });
    // The launcher sends the path at its next look for the window.
    for (int i = 0; i < 30; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(10000);
    }

    EXPECT_TRUE(appeared);
    EXPECT_EQ(failed.count(), 0);
    bus::Message close;
    close.kind = bus::Kind::Close;
    const auto window = bus::findWindow(title);
    if (!window || bus::send(*window, close) != 1) {
        ::kill(launcher.startedProcess(), SIGKILL);  // never leave the program behind
    }
}

TEST_F(QuarryWindowTest, AToolThatCannotStartIsReportedAtOnce) {
    // A fresh empty folder holds no quarryall, so bringUp emits failed once, with the tool's name,
    // before any event loop runs.
    catalogue::SiblingLauncher launcher(catalogue::testing::freshFolder("empty-program-folder"));
    QSignalSpy failed(&launcher, &catalogue::SiblingLauncher::failed);

    launcher.bringUp("quarryall", "no such window", "/nowhere");

    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.front().front().toString(), "quarryall");
}

}  // namespace
}  // namespace lodestack::quarry
