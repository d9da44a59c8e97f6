// TfrmBurnStatus as the operator sees it: the job runs inside the modal window,
// reports reach it over the bus under its caption, and its prompts carry the disc
// serial and close when a disc arrives.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <thread>

#include "app/archive/job/burn_status_form.h"
#include "app/archive/job/tests/job_fixture.h"
#include "app/core/tests/qt_test_helpers.h"
#include "platform/bus/bus.h"
#include "platform/fs/folders.h"

namespace lodestack::corvath {
namespace {

using testing_support::onNextModal;

class BurnStatusWindow : public ::testing::Test {
protected:
    BurnStatusWindow() { language.load(); }

    Language language{LODESTACK_SOURCE_DIR};
    FakeToolLauncher launcher;
    QtJobClock clock;
    testing::FakeDrives drives;
    testing::FakeSerials serials;
    std::vector<ArchiveOutcome> ended;
    TfrmBurnStatus window{BurnStatusContext{
        language, launcher, clock, drives, serials, {}, {}, [this](const ArchiveOutcome& outcome) {
            ended.push_back(outcome);
        }}};
};

TEST_F(BurnStatusWindow, RunsTheJobUntilItEndsAndTakesReportsUnderItsCaption) {
    ArchiveJobRequest request;
    request.jobName = "Window";
    request.device = std::make_shared<TDeviceInfo>();
    request.device->drive = "sim:dvd1";
    request.fileCount = 1;
    request.discSizeMb = 4482;  // a DVD, as the settings give it
    request.temporaryFolder = fs::dataFolder();
    request.databaseFolder = fs::dataFolder();
    const std::string caption = language.text("Archive.frmBurnStatus");
    ASSERT_FALSE(caption.empty());

    std::thread planner;
    QTimer::singleShot(50, [&] {
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowTitle().toStdString(), caption);
        ASSERT_EQ(launcher.calls().size(), 1u);
        EXPECT_NE(launcher.calls()[0].parameters.find("--caller \"" + caption + "\""),
                  std::string::npos);
        // The planner finds the window by its title and reports from its own process.
        planner = std::thread([caption] {
            const auto found = bus::findWindow(caption);
            ASSERT_TRUE(found);
            EXPECT_EQ(bus::send(*found, bus::copyData({"Tallyman.exe", "", "End", "", ""})), 1);
        });
        // One file counted, none planned: the check stops the job. The window itself is
        // modal, so the check is waited for by name until the report has arrived.
        onNextModal(
            [](QDialog* shown) { shown->findChild<QAbstractButton*>("btnCFOK")->click(); },
            "TfrmCheckFile");
    });
    const ArchiveOutcome outcome = window.run(request);
    planner.join();

    ASSERT_EQ(ended.size(), 1u);
    EXPECT_TRUE(outcome.abortRequested);
    EXPECT_EQ(outcome.jobName, "Window");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

TEST_F(BurnStatusWindow, InsertPromptShowsTheSerialAndClosesWhenADiscArrives) {
    onNextModal([&](QDialog* shown) {
        const QString text = shown->findChild<QLabel*>("stWIDComment")->text();
        EXPECT_TRUE(
            text.startsWith(QString::fromStdString(language.text("Archive.stWIDCommentDS"))));
        EXPECT_TRUE(text.endsWith("\nAB007X")) << text.toStdString();
        window.closeDialog("TfrmWarnInsertDisc", DialogAnswer::Ok);
    });
    EXPECT_EQ(window.ask("TfrmWarnInsertDisc", {"AB007X"}), DialogAnswer::Ok);

    onNextModal([](QDialog* shown) { shown->close(); });  // the close box
    EXPECT_EQ(window.ask("TfrmErrorAutoloaderFail"), DialogAnswer::End);
}

}  // namespace
}  // namespace lodestack::corvath
