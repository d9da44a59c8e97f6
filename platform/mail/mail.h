#pragma once
// Mail over SMTP through libcurl: the job notification and the settings screen's
// log-in test. The connection is always encrypted (implicit TLS or STARTTLS, TLS
// 1.2 or newer) and the server's certificate is always verified; the password is
// sent with AUTH LOGIN and never logged.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace lodestack::mail {

enum class TlsMode {
    Implicit,  // smtps://, TLS from the first byte
    StartTls,  // smtp:// and STARTTLS, which the server must offer
};

// Port 465 speaks implicit TLS; every other port STARTTLS.
TlsMode tlsModeForPort(std::int64_t port);

struct ServerSettings {
    std::string host;
    std::int64_t port = 25;
    TlsMode tls = TlsMode::StartTls;
    std::string username;  // empty: the server is used without logging in
    std::string password;
    std::filesystem::path caFile;  // empty: the system's CA store

    // The settings of the settings screen, with the TLS mode its port asks for.
    static ServerSettings forPort(std::string host, std::int64_t port, std::string username,
                                  std::string password, std::filesystem::path caFile);
};

struct Attachment {
    std::string fileName;  // as the recipient sees it, UTF-8
    std::string content;   // the bytes, sent as text/plain; charset=UTF-8
};

struct Message {
    std::string from;     // a bare address
    std::string to;       // a bare address
    std::string subject;  // UTF-8
    std::string body;     // UTF-8 lines separated by "\n"
    std::optional<Attachment> attachment;
};

// Why an attempt failed; Error::code of a failed send or test holds one of these.
enum class Failure : int {
    CertificateNotTrusted = 1,
    AuthenticationRefused,
    HostNotFound,
    TimedOut,
    ConnectionRefused,
    TlsFailed,  // no STARTTLS offered, or the handshake failed
    InvalidSetting,
    Cancelled,
    Other,
};

Failure failureOf(const Error& error);

struct Limits {
    std::chrono::milliseconds timeout{60'000};  // the whole attempt, connect included
    std::stop_token stop;                       // a stop request abandons the attempt
};

// Connects, logs in and sends one message.
Result<void> send(const ServerSettings& server, const Message& message, const Limits& limits);

// Connects and logs in only (a NOOP after the log-in); no message is sent.
Result<void> testLogin(const ServerSettings& server, const Limits& limits);

}  // namespace lodestack::mail
