// The settings screen's e-mail test against a real SMTP server on loopback.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>

#include "app/settings/tests/settings_fixture.h"
#include "platform/mail/tests/smtp_peer.h"

namespace lodestack::corvath::settings_test {
namespace {

using mail::test::PeerOptions;
using mail::test::SilentPort;
using mail::test::SmtpPeer;
using testing::HasSubstr;

// The test waits at most 25 seconds for a result dialog.
constexpr int kResultWaitMs = 25'000;

class EMailTestTest : public SettingsScreenTest {
public:
    // Fills the e-mail fields as an operator would; the port decides the TLS mode,
    // so the peer speaks STARTTLS on its free port.
    void enterServer(int port, const std::string& password, const std::string& caFile) {
        // A click toggles the box, so it ends ticked only when it started unticked. In
        // AFailedTestSaysWhy, each case first reloads the shown settings, which returns the box to
        // the copy's value before this click.
        control<QCheckBox>("cbFinishEMailNotify")->click();
        setText("edEMail", "operator@example.org");
        setText("edSMTPHost", "127.0.0.1");
        setText("csePort", std::to_string(port));
        setText("edUserName", "operator");
        setText("mePassword", password);
        setText("edSMTPCAFile", caFile);
    }
    void setText(const char* field, const std::string& text) {
        control<QLineEdit>(field)->setText(QString::fromStdString(text));
    }
    // Presses the test button and waits until a result dialog showed, or the limit.
    void runTest() {
        // A fresh recorder for each run means seen() lists only this run's dialogs, so shownResult
        // cannot find a result left over from an earlier case.
        m_dialogs = std::make_unique<ModalRecorder>();
        m_dialogs->answer("TfrmTestEMailOK", "btnTEOOK");
        m_dialogs->answer("TfrmTestEMailFail", "btnTEFOK");
        // The wait's own outcome is dropped. Each test then checks shownResult itself, so a run
        // that reached the limit without a dialog fails there.
        control<QPushButton>("btnEMailTest")->click();
        (void)QTest::qWaitFor([this] { return shownResult() != nullptr; }, kResultWaitMs);
    }
    const ModalRecorder::Seen* shownResult() const {
        // The first OK or Fail dialog in the order seen is returned, and nullptr if neither has
        // appeared yet.
        for (const auto& dialog : m_dialogs->seen()) {
            if (dialog.name == "TfrmTestEMailOK" || dialog.name == "TfrmTestEMailFail") {
                return &dialog;
            }
        }
        return nullptr;
    }
    QString reasonText(const char* key) const { return languageText(m_language, key); }

    std::unique_ptr<ModalRecorder> m_dialogs = std::make_unique<ModalRecorder>();
};

TEST_F(EMailTestTest, SucceedsWithTheRightPasswordAndTheServersCa) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.running());
    enterServer(peer.port(), "s3cret pass", mail::test::peerCertificate().string());
    runTest();
    ASSERT_NE(shownResult(), nullptr);
    EXPECT_EQ(shownResult()->name, "TfrmTestEMailOK");
    EXPECT_TRUE(m_dialogs->sawDialog("TfrmTestEMailWait"));
    // A single accepted login and no stored messages show that the test logs in without sending
    // any mail.
    EXPECT_EQ(peer.authLog(), "LOGIN accepted\n");
    EXPECT_TRUE(peer.messages().empty());
    // The password entered must not appear anywhere in the log.
    EXPECT_THAT(log(), testing::Not(HasSubstr("s3cret pass")));
}

TEST_F(EMailTestTest, AFailedTestSaysWhy) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.running());
    struct Case {
        const char* name;
        std::string password;
        std::string caFile;
        const char* reasonKey;
    };
    const std::vector<Case> cases{
        {"wrong password", "wrong", mail::test::peerCertificate().string(), "Setting.stTEFLogin"},
        {"untrusted certificate", "s3cret pass", mail::test::strangerCertificate().string(),
         "Setting.stTEFCertificate"},
    };
    // Both cases use the same peer, so each result depends only on the password and CA file
    // entered for that case.
    for (const auto& c : cases) {
        m_form->showCurrentSettings();
        enterServer(peer.port(), c.password, c.caFile);
        runTest();
        ASSERT_NE(shownResult(), nullptr) << c.name;
        EXPECT_EQ(shownResult()->name, "TfrmTestEMailFail") << c.name;
        EXPECT_THAT(shownResult()->text.toStdString(),
                    HasSubstr(reasonText(c.reasonKey).toStdString()))
            << c.name;
    }
}

TEST_F(EMailTestTest, AServerThatNeverAnswersFailsWithinTheLimit) {
    SilentPort silent;
    enterServer(silent.port(), "pw", "");
    const auto started = std::chrono::steady_clock::now();
    runTest();
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_NE(shownResult(), nullptr);
    EXPECT_EQ(shownResult()->name, "TfrmTestEMailFail");
    EXPECT_THAT(shownResult()->text.toStdString(),
                HasSubstr(reasonText("Setting.stTEFTimeOut").toStdString()));
    // Because the result wait also stops at 25 seconds, this check shows that the failure came
    // from the test's own time limit and not from the wait ending.
    EXPECT_LT(took, std::chrono::seconds(25));
}

TEST_F(EMailTestTest, CancelBeforeTheTickShowsNoResultAndTriesNothing) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.running());
    enterServer(peer.port(), "s3cret pass", mail::test::peerCertificate().string());
    // Cancel is answered on the wait dialog. No result is expected, so the test waits a fixed time
    // instead of polling.
    m_dialogs->answer("TfrmTestEMailWait", "btnTEWCancel");
    control<QPushButton>("btnEMailTest")->click();
    QTest::qWait(2500);  // past the tick and the deferred dialog's timer
    EXPECT_TRUE(m_dialogs->sawDialog("TfrmTestEMailWait"));
    EXPECT_EQ(shownResult(), nullptr);
    // The deferred dialog code records the cancellation, and the empty auth log shows that no
    // login was tried.
    EXPECT_EQ(m_mainForm->deferredDialogs().code(), kDeferredEMailTestCancelled);
    EXPECT_EQ(peer.authLog(), "");
}

TEST_F(EMailTestTest, OfflineTheTestFailsWithoutTrying) {
    // With the connection reported missing, the offline reason is expected whatever server was
    // entered.
    m_online = false;
    enterServer(25, "pw", "");
    runTest();
    ASSERT_NE(shownResult(), nullptr);
    EXPECT_EQ(shownResult()->name, "TfrmTestEMailFail");
    EXPECT_THAT(shownResult()->text.toStdString(),
                HasSubstr(reasonText("Setting.stTEFOffline").toStdString()));
}

}  // namespace
}  // namespace lodestack::corvath::settings_test
