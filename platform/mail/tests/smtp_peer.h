#pragma once
// A real SMTP server for tests: aiosmtpd on 127.0.0.1 with a self-signed
// certificate made for the test process, and a port that accepts connections but
// never answers.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/mail/mail.h"

namespace lodestack::mail::test {

struct PeerOptions {
    TlsMode tls = TlsMode::StartTls;
    std::string user = "operator";
    std::string password = "s3cret pass";
    bool offerAuth = true;
};

// A message as the server received it, and as Python's MIME reader decodes it.
struct ReceivedMail {
    std::string raw;
    std::string subject;
    std::string attachment;  // the decoded bytes of the attachment
    std::string fileName;    // the attachment's decoded file name
};

class SmtpPeer {
public:
    explicit SmtpPeer(PeerOptions options = {});
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    bool running() const { return m_port != 0; }
    int port() const { return m_port; }
    // Settings that reach this peer as a trusting client would: its certificate as CA.
    ServerSettings settings() const;
    // The received messages in arrival order.
    std::vector<ReceivedMail> messages() const;
    // One line per AUTH attempt: "<mechanism> accepted|refused".
    std::string authLog() const;

private:
    PeerOptions m_options;
    std::filesystem::path m_folder;
    pid_t m_pid = -1;
    int m_port = 0;
};

// The throw-away certificate of this process (made once): its certificate file,
// which is also its own CA.
std::filesystem::path peerCertificate();
// Another self-signed certificate, which does not vouch for the peer.
std::filesystem::path strangerCertificate();

// Listens on 127.0.0.1 and lets connections queue without ever greeting them.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace lodestack::mail::test
