// Against a real SMTP server (aiosmtpd) on loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/mail/mail.h"
#include "platform/mail/tests/smtp_peer.h"

namespace lodestack::mail {
namespace {

using namespace std::chrono_literals;
using test::PeerOptions;
using test::SilentPort;
using test::SmtpPeer;
using testing::HasSubstr;

// A ten-second limit with a default stop token, so only the time limit can end an attempt.
const Limits kQuick{10s, {}};

Message reportMessage() {
    // The report carries a leading byte-order mark, a line holding only ".", and a line starting
    // with "..". These are lines SMTP dot-stuffing must escape and the receiver must restore, so
    // the round trip checks them byte for byte. The subject holds non-ASCII bytes to force header
    // encoding.
    std::string report =
        "\xEF\xBB\xBF"
        "Job: Tax papers\r\nResult: OK\r\n";
    report += std::string(3000, '.') + "\r\n.\r\n..leading dots stay\r\n";
    return {"operator@example.org", "operator@example.org",
            "Lodestack archive job Steuer \xC3\x9C"
            "bersicht: OK",
            "The job ended.\nBye.", Attachment{"20261213050044-Steuer.txt", report}};
}

// Only 465 maps to implicit TLS. forPort must agree with tlsModeForPort.
TEST(MailPorts, Port465IsImplicitTlsEveryOtherPortStartTls) {
    const std::vector<std::pair<std::int64_t, TlsMode>> cases{
        {465, TlsMode::Implicit}, {25, TlsMode::StartTls}, {587, TlsMode::StartTls}};
    for (const auto& [port, mode] : cases) {
        EXPECT_EQ(tlsModeForPort(port), mode) << port;
        EXPECT_EQ(ServerSettings::forPort("h", port, "", "", {}).tls, mode) << port;
    }
}

class MailSendTest : public testing::TestWithParam<TlsMode> {};

// The whole send path runs once per TLS mode.
TEST_P(MailSendTest, LogsInWithAuthLoginAndDeliversTheReportUnchanged) {
    SmtpPeer peer(PeerOptions{GetParam()});
    ASSERT_TRUE(peer.running());
    const Message message = reportMessage();
    const auto sent = send(peer.settings(), message, kQuick);
    ASSERT_TRUE(sent.ok()) << sent.error().message;
    // Exactly one AUTH line means one attempt was made, using LOGIN, and it was accepted.
    EXPECT_EQ(peer.authLog(), "LOGIN accepted\n");
    const auto received = peer.messages();
    ASSERT_EQ(received.size(), 1u);
    // The peer decodes the attachment and file name with Python's MIME reader, so these compare
    // decoded content, not raw text.
    EXPECT_EQ(received[0].attachment, message.attachment->content);
    EXPECT_EQ(received[0].fileName, message.attachment->fileName);
    EXPECT_EQ(received[0].subject, message.subject);
    EXPECT_THAT(received[0].raw, HasSubstr("\r\nMessage-ID: <"));
    EXPECT_THAT(received[0].raw, HasSubstr("Date: "));
}

INSTANTIATE_TEST_SUITE_P(BothTlsModes, MailSendTest,
                         testing::Values(TlsMode::Implicit, TlsMode::StartTls));

TEST(MailLoginTest, SucceedsWithTheRightPasswordAndSendsNothing) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.running());
    const auto tested = testLogin(peer.settings(), kQuick);
    ASSERT_TRUE(tested.ok()) << tested.error().message;
    EXPECT_EQ(peer.authLog(), "LOGIN accepted\n");
    // testLogin must stop after authenticating and deliver nothing.
    EXPECT_TRUE(peer.messages().empty());
}

// Each refusal names its reason; none of them lets a message through.
TEST(MailLoginTest, EveryRefusalSaysWhy) {
    SmtpPeer peer(PeerOptions{TlsMode::Implicit});
    // This peer runs STARTTLS with offerAuth false, so EHLO advertises no AUTH and the client has
    // to refuse rather than send unauthenticated.
    SmtpPeer withoutAuth(PeerOptions{TlsMode::StartTls, "operator", "pw", false});
    ASSERT_TRUE(peer.running() && withoutAuth.running());
    struct Case {
        const char* name;
        ServerSettings server;
        Failure expected;
    };
    ServerSettings wrongPassword = peer.settings();
    wrongPassword.password = "wrong";
    ServerSettings untrusted = peer.settings();
    untrusted.caFile = test::strangerCertificate();
    ServerSettings systemStore = peer.settings();
    // An empty caFile means the client checks against the system store, which does not hold this
    // throw-away self-signed certificate.
    systemStore.caFile.clear();
    ServerSettings unknownHost = peer.settings();
    unknownHost.host = "no-such-host.invalid";
    ServerSettings urlTrick = peer.settings();
    // A host with "@" and "/" must be refused as a setting before any connection is tried.
    urlTrick.host = "user@127.0.0.1/x";
    const std::vector<Case> cases{
        {"wrong password", wrongPassword, Failure::AuthenticationRefused},
        {"certificate from another CA", untrusted, Failure::CertificateNotTrusted},
        {"self-signed, system store", systemStore, Failure::CertificateNotTrusted},
        {"no AUTH offered", withoutAuth.settings(), Failure::AuthenticationRefused},
        {"unknown host", unknownHost, Failure::HostNotFound},
        {"host that is not a name", urlTrick, Failure::InvalidSetting},
    };
    for (const auto& c : cases) {
        const auto tested = testLogin(c.server, kQuick);
        ASSERT_FALSE(tested.ok()) << c.name;
        EXPECT_EQ(failureOf(tested.error()), c.expected)
            << c.name << ": " << tested.error().message;
        // send must fail for each case too, not only testLogin.
        EXPECT_FALSE(send(c.server, reportMessage(), kQuick).ok()) << c.name;
    }
    // The final proof: neither peer stored a message across all six cases.
    EXPECT_TRUE(peer.messages().empty());
    EXPECT_TRUE(withoutAuth.messages().empty());
}

TEST(MailLoginTest, PasswordNeverAppearsInTheReason) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.running());
    ServerSettings server = peer.settings();
    // This differs from the peer's password, so the login fails and its reason is checked for the
    // secret.
    server.password = "Pw-that-must-stay-secret";
    const auto tested = testLogin(server, kQuick);
    ASSERT_FALSE(tested.ok());
    EXPECT_THAT(tested.error().message, testing::Not(HasSubstr(server.password)));
}

TEST(MailLoginTest, AServerThatNeverGreetsTimesOutAtTheLimit) {
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    // The port never answers, so both modes must give TimedOut at the 1.5 s limit rather than
    // hang.
    for (TlsMode mode : {TlsMode::Implicit, TlsMode::StartTls}) {
        ServerSettings server{"127.0.0.1", silent.port(), mode, "u", "p", {}};
        const auto tested = testLogin(server, Limits{1500ms, {}});
        ASSERT_FALSE(tested.ok());
        EXPECT_EQ(failureOf(tested.error()), Failure::TimedOut) << tested.error().message;
    }
}

TEST(MailLoginTest, AStopRequestAbandonsAHangingAttempt) {
    SilentPort silent;
    std::stop_source stop;
    // std::jthread joins on scope exit, so the stopper thread has finished before the test
    // returns.
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    ServerSettings server{"127.0.0.1", silent.port(), TlsMode::StartTls, "u", "p", {}};
    // The limit is far away; only the stop request can end the attempt early.
    const auto tested = testLogin(server, Limits{60s, stop.get_token()});
    ASSERT_FALSE(tested.ok());
    EXPECT_EQ(failureOf(tested.error()), Failure::Cancelled);
}

}  // namespace
}  // namespace lodestack::mail
