// The job's notification e-mail, sent to a real SMTP server on loopback.
#include <QTest>

#include "app/settings/job_notification.h"
#include "app/settings/tests/settings_fixture.h"
#include "platform/mail/tests/smtp_peer.h"

namespace lodestack::corvath::settings_test {
namespace {

using mail::test::SmtpPeer;
using testing::HasSubstr;

constexpr int kSendWaitMs = 20'000;

// tm_year counts from 1900 and tm_mon from 0, so 126 and 11 give 2026-12-13 06:05:09, the time the
// body check expects. The report keeps its leading bytes and \r\n line ends, so the attachment
// check must match them byte for byte.
JobEndNotice notice(bool aborted) {
    JobEndNotice n;
    n.jobName = "Tax papers";
    n.jobTimeStamp = "20261213050044";
    n.endTime.tm_year = 126;
    n.endTime.tm_mon = 11;
    n.endTime.tm_mday = 13;
    n.endTime.tm_hour = 6;
    n.endTime.tm_min = 5;
    n.endTime.tm_sec = 9;
    n.abortRequested = aborted;
    n.report =
        "\xEF\xBB\xBF"
        "Archive report\r\nJob name: Tax papers\r\n";
    return n;
}

class JobNotificationTest : public SettingsScreenTest {
public:
    // Applies mail settings that reach the peer (or not, with the wrong CA).
    void useServer(const SmtpPeer& peer, const std::filesystem::path& caFile, bool notify = true) {
        // The helper starts from the current copy and changes only the mail fields. Applying
        // through the model writes them out, just as Apply on the screen would.
        Settings s = m_model->current();
        s.system.finishEMailNotify = notify;
        s.system.email = "operator@example.org";
        s.system.smtpHost = "127.0.0.1";
        s.system.port = peer.port();
        s.system.username = "operator";
        s.system.password = "s3cret pass";
        s.system.smtpCaFile = caFile.string();
        ASSERT_TRUE(m_model->apply(s).ok());
    }
    JobNotifier notifier() {
        // The notifier is always told that a connection exists, so these tests never take the
        // offline path.
        return JobNotifier(*m_model, m_language, m_runner, [] { return true; });
    }
};

TEST_F(JobNotificationTest, SubjectAndBodyCarryTheJobAndItsResultWord) {
    // Both result words are checked, using the OK key for a normal end and the Failed key for an
    // aborted one.
    for (bool aborted : {false, true}) {
        const auto message = notificationMessage(m_language, "ann@example.org", notice(aborted));
        const std::string word = m_language.text(aborted ? "Archive.lvBWRReportResultFailed"
                                                         : "Archive.lvBWRReportResultOK");
        EXPECT_EQ(message.subject, "Lodestack archive job Tax papers: " + word);
        EXPECT_EQ(message.body,
                  "The archive job Tax papers ended at 2026-12-13 06:05:09 with the "
                  "result: " +
                      word + "\nThis message was sent by Lodestack.");
        EXPECT_EQ(message.from, "ann@example.org");
        EXPECT_EQ(message.to, "ann@example.org");
        ASSERT_TRUE(message.attachment.has_value());
        // The attachment name is the job time stamp, a dash, the job name and ".txt".
        EXPECT_EQ(message.attachment->fileName, "20261213050044-Tax papers.txt");
    }
}

TEST_F(JobNotificationTest, TheMailReceivedCarriesTheReportUnchanged) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.running());
    useServer(peer, mail::test::peerCertificate());
    auto sender = notifier();
    // notifyJobEnd returns as soon as sending is under way, so the test then polls the peer until
    // the mail arrives.
    ASSERT_TRUE(sender.notifyJobEnd(notice(false)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.messages().empty(); }, kSendWaitMs));
    const auto received = peer.messages();
    // The received attachment must equal the report exactly, including its leading bytes and line
    // ends.
    EXPECT_EQ(received[0].attachment, notice(false).report);
    EXPECT_EQ(received[0].subject, "Lodestack archive job Tax papers: OK");
    EXPECT_EQ(peer.authLog(), "LOGIN accepted\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return log().find("E-mail notification is sent.") != std::string::npos; },
        kSendWaitMs));
}

TEST_F(JobNotificationTest, ACertificateThatDoesNotVerifySendsNothingAndLogsWhy) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.running());
    useServer(peer, mail::test::strangerCertificate());
    auto sender = notifier();
    // The call returns true here as well, even though the send fails later. That failure shows up
    // only in the log.
    ASSERT_TRUE(sender.notifyJobEnd(notice(false)));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return log().find("E-mail notification failed") != std::string::npos; },
        kSendWaitMs));
    // The log names the certificate reason, while the password still never appears in it.
    EXPECT_THAT(log(), HasSubstr("certificate is not trusted"));
    EXPECT_TRUE(peer.messages().empty());
    EXPECT_THAT(log(), testing::Not(HasSubstr("s3cret pass")));
}

TEST_F(JobNotificationTest, WithNotificationOffNothingIsSent) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.running());
    useServer(peer, mail::test::peerCertificate(), false);
    auto sender = notifier();
    // With notification off, the call returns false. After a short wait, the peer has seen neither
    // a login nor a message.
    EXPECT_FALSE(sender.notifyJobEnd(notice(false)));
    QTest::qWait(300);
    EXPECT_TRUE(peer.messages().empty());
    EXPECT_EQ(peer.authLog(), "");
}

}  // namespace
}  // namespace lodestack::corvath::settings_test
