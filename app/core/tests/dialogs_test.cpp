/*
 * Exercises the prompt, about and driver windows against a scratch English language file written
 * into the data folder. Each modal test first registers a callback for the next modal dialog,
 * which inspects it and presses a button, a key or the close box; the test then shows the dialog
 * and checks the answer it returns. The driver window tests open a named bus endpoint and check
 * that close requests are refused. They also check that reports from other processes are recorded
 * only when the sender or the echo matches exactly.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <fstream>

#include "app/core/dialogs/about_dialog.h"
#include "app/core/dialogs/driver_window.h"
#include "app/core/dialogs/prompt_dialog.h"
#include "app/core/language/language.h"
#include "app/core/tests/qt_test_helpers.h"
#include "platform/fs/folders.h"
#include "platform/launch/launch.h"

namespace lodestack::corvath {
namespace {

using testing_support::onNextModal;

// Object name, title key, comment key and three button slots, the third left empty; per the test
// below, the close box and Escape answer Cancel.
constexpr PromptSpec kWarnInsertDisc{
    "TfrmWarnInsertDisc",
    "Warn",
    "Archive.stWIDComment",
    {{{"btnWIDOK", "OK", DialogAnswer::Ok}, {"btnWIDCancel", "Cancel", DialogAnswer::Cancel}, {}}}};
// Unlike the insert-disc warning, closing this prompt or pressing Escape answers Retry, not
// Cancel.
constexpr PromptSpec kDetectIndexFound{"TfrmDetectIndexFound",
                                       "Prompt",
                                       "Restore.stDIFComment",
                                       {{{"btnDIFRetry", "Retry", DialogAnswer::Retry},
                                         {"btnDIFCancel", "Cancel", DialogAnswer::Cancel},
                                         {}}}};

class DialogsTest : public testing::Test {
protected:
    // The file is written before load(), so every text below comes from it; the two %d in the
    // comment text are filled by ask().
    void SetUp() override {
        std::filesystem::create_directories(m_program / "Language");
        std::ofstream(m_program / "Language" / "English.ini")
            << "[English]\nWarn=Warning\nOK=OK\nCancel=Cancel\nRetry=Retry\nNo=No\nYes=Yes\n"
               "Archive.stWIDComment=Insert disc %d of %d.\n";
        m_language.load();
    }
    // Declared before m_language, so it is already set when m_language is built from it; members
    // initialise in declaration order.
    std::filesystem::path m_program = fs::dataFolder() / "program";
    Language m_language{m_program};
};

// ask({"2", "5"}) fills the two %d in order, giving "Insert disc 2 of 5."; the label is found
// under the part of the key after the section prefix.
TEST_F(DialogsTest, APromptIsBuiltFromItsKeysAndFillsItsText) {
    PromptDialog dialog(kWarnInsertDisc, m_language);
    onNextModal([](QDialog* shown) {
        EXPECT_EQ(shown->objectName(), "TfrmWarnInsertDisc");
        EXPECT_EQ(shown->windowTitle(), "Warning");
        EXPECT_EQ(shown->findChild<QLabel*>("stWIDComment")->text(), "Insert disc 2 of 5.");
        shown->findChild<QAbstractButton*>("btnWIDOK")->click();
    });
    EXPECT_EQ(dialog.ask({"2", "5"}), DialogAnswer::Ok);
}

// Each dialog is asked twice, once closed by the close box and once by Escape, and both ways must
// give the same fixed answer.
TEST_F(DialogsTest, CloseBoxAndEscapePressTheDialogsFixedButton) {
    const struct {
        const PromptSpec* prompt;
        DialogAnswer expected;
    } cases[] = {{&kWarnInsertDisc, DialogAnswer::Cancel},
                 {&kDetectIndexFound, DialogAnswer::Retry},
                 {&kQuitSetPrompt, DialogAnswer::No}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prompt->name));
        PromptDialog dialog(*c.prompt, m_language);
        onNextModal([](QDialog* shown) { shown->close(); });
        EXPECT_EQ(dialog.ask(), c.expected);
        onNextModal([](QDialog* shown) { QTest::keyClick(shown, Qt::Key_Escape); });
        EXPECT_EQ(dialog.ask(), c.expected);
    }
}

// Enter closes the about box; it used to open the support link, where focus started.
TEST_F(DialogsTest, EnterClosesTheAboutBoxWithoutOpeningALink) {
    // Both link callbacks count here, so any link opened at all fails the test.
    int linksOpened = 0;
    AboutDialog about(
        m_language, [&] { ++linksOpened; }, [&] { ++linksOpened; });
    onNextModal([](QDialog* shown) {
        QTest::keyClick(shown, Qt::Key_Return);
        if (shown->isVisible()) {
            // Ends the modal loop so a failure cannot hang the test; the result is then -1, not
            // Accepted, and the check below fails.
            shown->done(-1);  // Enter did not close it
        }
    });
    about.showModally();
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_EQ(linksOpened, 0);
}

// Turns each report into one string in arrival order, so a test can compare everything received
// with a single vector.
class RecordingDriver : public DriverWindow {
public:
    RecordingDriver() : DriverWindow({Tool::Tallyman, Tool::Kilnwrite}) {}
    std::vector<std::string> received;

protected:
    void onAutoloaderReport(const AutoloaderReport& report) override {
        received.push_back("autoloader " + report.result);
    }
    void onToolReport(const ToolReport& report) override {
        received.push_back(report.key + " " + report.item + " " + report.value);
    }
};

// close() must return false, and Escape and Alt+F4 must leave the window shown; once the endpoint
// is open, both bus messages are answered 0 and the window still stays.
TEST_F(DialogsTest, TheDriverWindowIgnoresItsCloseBox) {
    RecordingDriver driver;
    driver.show();
    EXPECT_FALSE(driver.close());
    QTest::keyClick(&driver, Qt::Key_Escape);
    QTest::keyClick(&driver, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(driver.isVisible());
    ASSERT_TRUE(driver.openEndpoint("Archive status").ok());
    EXPECT_EQ(bus::send(*driver.handle(), bus::Message{bus::Kind::SysCommand, 0xF060, 0, {}}), 0);
    EXPECT_EQ(bus::send(*driver.handle(), bus::Message{bus::Kind::Close, 0, 0, {}}), 0);
    EXPECT_TRUE(driver.isVisible());
}

// A real process sends the reports, as the tools do: found by title, answered 1.
std::int64_t sendFromProcess(const std::vector<std::string>& fields) {
    // Each field is passed quoted, so fields with spaces stay whole; the result is 1 once busctl
    // has ended within 10 seconds, whatever its own exit code, and 0 otherwise.
    const auto busctl = std::filesystem::path(std::getenv("LODESTACK_PROGRAM_DIR")) / "busctl";
    std::string parameters = "send \"Burn status\"";
    for (const auto& field : fields) {
        parameters += " \"" + field + "\"";
    }
    std::atomic<bool> ended{false};
    auto started =
        launch::launch(busctl, parameters, true, [&](const launch::ChildExit&) { ended = true; });
    EXPECT_TRUE(started.ok());
    return QTest::qWaitFor([&] { return ended.load(); }, 10000) ? 1 : 0;
}

TEST_F(DialogsTest, ReportsFromAnotherProcessAreRoutedByEchoAndExactSender) {
    RecordingDriver driver;
    ASSERT_TRUE(driver.openEndpoint("Burn status").ok());
    // The exact command sent is also the echo the autoloader report must carry to be accepted.
    const std::string use = traybotCommand(*driver.handle(), "R1", "--action use");
    driver.autoloaderCommands().sendPrimary(use);
    // Of the four sends, only the exact sender name and the exact echo are recorded; the
    // lower-case name and the echo with a trailing space are dropped.
    ASSERT_EQ(sendFromProcess({"Tallyman.exe", "File", "a.txt", "7"}), 1);
    ASSERT_EQ(sendFromProcess({"tallyman.exe", "File", "b.txt", "8"}), 1);
    ASSERT_EQ(sendFromProcess({use, "OK"}), 1);
    ASSERT_EQ(sendFromProcess({use + " ", "OK"}), 1);
    EXPECT_EQ(driver.received, (std::vector<std::string>{"File a.txt 7", "autoloader OK"}));
}

}  // namespace
}  // namespace lodestack::corvath
