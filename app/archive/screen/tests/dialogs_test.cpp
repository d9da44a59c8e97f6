// The job settings dialog and the result window on the offscreen platform.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "app/archive/screen/burn_setting_dialog.h"
#include "app/archive/screen/burn_work_result_dialog.h"
#include "app/archive/screen/tests/screen_fixture.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

using testing_support::onModal;
using testing_support::press;

// Fixture holding one BurnSettingDialog built on the fixture's loaded language texts, plus the job
// name string that edit() reads and writes back by reference.
class ArchiveScreenJobSettings : public testing_support::ScreenFixture {
protected:
    // Looks the name field up by object name on every call, so tests can use it inside any modal
    // action after the dialog is built.
    QLineEdit* name() const { return m_dialog.findChild<QLineEdit*>("edJobName"); }

    BurnSettingDialog m_dialog{m_language};
    // Starts empty, which is why the first and third tests must answer the empty-name prompt.
    std::string m_jobName;  // the screen's
};

TEST_F(ArchiveScreenJobSettings, TypingSkipsForbiddenCharactersAndStopsAtThirteen) {
    // onModal has to be registered before edit(), because edit() blocks in the dialog's modal loop
    // and the polling timer's action runs inside that loop.
    onModal("TfrmBurnSetting", [this](QDialog* shown) {
        name()->clear();  // the empty-name prompt is answered below
        QTest::keyClicks(name(), "a:b*c");
        // ':' and '*' are two of the nine forbidden characters checked in result_report_test, so
        // only "abc" is left.
        EXPECT_EQ(name()->text(), "abc");
        QTest::keyClicks(name(), "defghijklmnopq");
        // 3 kept plus 14 typed makes 17 characters, but the field stops at 13: "abc" followed by
        // "defghijklm".
        EXPECT_EQ(name()->text().size(), 13);
        shown->findChild<QPushButton*>("btnBSOK")->click();
    });
    // Registered before edit() blocks, so the empty-name prompt raised by the cleared field is
    // answered whenever it becomes the active modal.
    press("TfrmErrorTitleEmpty", "btnETEOK");
    EXPECT_TRUE(m_dialog.edit(m_jobName));
    EXPECT_EQ(m_jobName, "abcdefghijklm");
}

TEST_F(ArchiveScreenJobSettings, APastedForbiddenNameIsRefusedAndTheDialogStaysOpen) {
    bool refused = false;
    onModal("TfrmBurnSetting", [&](QDialog* shown) {
        // setText skips the per-key filtering that keyClicks meets, so the forbidden ':' only gets
        // caught when OK is pressed.
        name()->setText("a:b");
        // Nested registration before the OK click, because click() blocks while the error box is
        // modal; refused is therefore already true when click() returns.
        onModal("TfrmTitleIllegal", [&](QDialog* error) {
            refused = true;
            error->reject();  // the close box is its OK
        });
        shown->findChild<QPushButton*>("btnBSOK")->click();
        EXPECT_TRUE(refused);
        EXPECT_TRUE(shown->isVisible());
        shown->findChild<QPushButton*>("btnBSCancel")->click();
    });
    // Set after the action is registered but before edit() shows the dialog, so the dialog opens
    // on "Tax" and the action then overwrites it.
    m_jobName = "Tax";
    EXPECT_FALSE(m_dialog.edit(m_jobName));
    EXPECT_EQ(m_jobName, "Tax");
    EXPECT_EQ(name()->text(), "Tax");  // Cancel puts the screen's name back
}

TEST_F(ArchiveScreenJobSettings, AnEmptiedNameComesBackAsTheDefaultAndOtherChoicesSurviveCancel) {
    onModal("TfrmBurnSetting", [this](QDialog* shown) {
        press("TfrmErrorTitleEmpty", "btnETEOK");
        name()->selectAll();
        QTest::keyClick(name(), Qt::Key_Delete);
        // The default name comes back only after the prompt has been answered through the timer,
        // so this polls for up to 3000 ms instead of checking right after the key press.
        EXPECT_TRUE(QTest::qWaitFor([this] { return name()->text() == "MyArchive"; }, 3000));
        EXPECT_EQ(shown->findChild<QLabel*>("stExample")->text().toStdString(),
                  "Disc title example: 19961231235959-MyArchive-001");
        // Changed just before the reject at the next line, so the later settings() check shows
        // that a cancelled dialog keeps this choice.
        shown->findChild<QSpinBox*>("cseCopies")->setValue(3);
        shown->reject();
    });
    EXPECT_FALSE(m_dialog.edit(m_jobName));
    EXPECT_EQ(m_jobName, "MyArchive");  // an empty screen name becomes the default
    EXPECT_EQ(m_dialog.settings(m_jobName).copies, 3);
}

class ArchiveScreenResultWindow : public testing_support::ScreenFixture {
protected:
    // Three discs of two copies each with four copies finished; endTime minus startTime is 3725 s,
    // which is 1 h 2 min 5 s and matches "1:2:5". none.db is never created.
    ArchiveScreenResultWindow() {
        m_request.sources = {"/srv/a", "/srv/b"};
        m_request.copies = 2;
        m_outcome.jobTimeStamp = "20260102030405";
        m_outcome.jobName = "Tax";
        m_outcome.jobId = "20260102030405-Tax";
        m_outcome.discCount = 3;
        m_outcome.copies = 2;
        m_outcome.finished = 4;
        m_outcome.failed = 1;
        m_outcome.startTime = 1000;
        m_outcome.endTime = 1000 + 3725;
        m_outcome.keptDatabase = m_root / "none.db";
    }

    // Overwrites chooseReportFile whatever the caller passed, recording the suggested name and
    // steering the save to saved.txt under the scratch root.
    std::unique_ptr<BurnWorkResultDialog> window(ResultWindowHooks hooks) {
        hooks.chooseReportFile = [this](QWidget*, const QString& suggested) {
            m_suggested = suggested;
            return QString::fromStdString((m_root / "saved.txt").string());
        };
        return std::make_unique<BurnWorkResultDialog>(m_language, std::move(hooks));
    }

    ArchiveJobRequest m_request;
    ArchiveOutcome m_outcome;
    QString m_suggested;
};

TEST_F(ArchiveScreenResultWindow, ShowsTheDiscsAndSavesTheReportTheMailCarries) {
    int marked = 0;
    std::string mailed;
    // Brace order fills the hooks struct: the first callback counts calls, the second captures the
    // mailed report text, and the third is replaced by window().
    auto shown = window({[&] { ++marked; },
                         [&](const ArchiveResult&, const std::string& report) { mailed = report; },
                         {}});
    QStringList rows;
    onModal("TfrmBurnWorkResult", [&](QDialog* dialog) {
        auto* list = dialog->findChild<QTreeWidget*>("lvBWRReport");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            auto* row = list->topLevelItem(i);
            rows << row->text(0) + " " + row->text(1) + " " + row->text(2);
        }
        EXPECT_EQ(dialog->findChild<QLabel*>("stBWRRunTime")->text(), "Run time:  1:2:5");
        EXPECT_EQ(dialog->findChild<QLabel*>("stBWRStatus")->text(), "Finished");
        // The report is mailed while the window is open, so the test waits for it here before
        // saving.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !mailed.empty(); }, 3000));
        dialog->findChild<QPushButton*>("btnBWRSaveReport")->click();
        dialog->findChild<QPushButton*>("btnBWREnd")->click();
    });
    // Called after the action is registered because showResult blocks until btnBWREnd closes the
    // window.
    shown->showResult(m_request, m_outcome, false, true);
    // Four finished copies over two copies per disc fill discs 1 and 2; disc 3 gets none and shows
    // Failed.
    EXPECT_EQ(rows,
              (QStringList{"20260102030405-Tax-001 2 / 2 OK", "20260102030405-Tax-002 2 / 2 OK",
                           "20260102030405-Tax-003 0 / 2 Failed"}));
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(m_suggested, "20260102030405-Tax.txt");
    const std::string saved = test_support::readFile(m_root / "saved.txt");
    // The file starts with the UTF-8 byte order mark, as reportBytes produces.
    EXPECT_TRUE(saved.starts_with("\xEF\xBB\xBF"));
    EXPECT_EQ(saved, mailed);
    EXPECT_NE(saved.find("/srv/b\n"), std::string::npos);
}

TEST_F(ArchiveScreenResultWindow, WithoutNotificationNothingIsSentAndAFailedSaveKeepsTheWindow) {
    bool mailed = false;
    auto shown = window({{}, [&](const ArchiveResult&, const std::string&) { mailed = true; }, {}});
    std::filesystem::create_directories(m_root / "saved.txt");  // a folder: the save must fail
    onModal("TfrmBurnWorkResult", [&](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>("stBWRStatus")->text(), "Failed");
        // An empty object name matches the unnamed error box that the failed save raises;
        // rejecting it returns control to the result window.
        onModal("", [](QDialog* error) { error->reject(); });
        dialog->findChild<QPushButton*>("btnBWRSaveReport")->click();
        EXPECT_TRUE(dialog->isVisible());
        QTest::qWait(300);
        dialog->findChild<QPushButton*>("btnBWREnd")->click();
    });
    // Set along with true as the first showResult flag; the expected status is still "Failed", not
    // a cancel.
    m_outcome.abortRequested = true;
    shown->showResult(m_request, m_outcome, true, false);
    EXPECT_FALSE(mailed);
}

}  // namespace
}  // namespace lodestack::corvath
