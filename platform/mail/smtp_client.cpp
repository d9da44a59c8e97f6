// One SMTP session through libcurl. libcurl adds neither Date: nor Message-ID: and
// quietly skips AUTH when the server offers none, so the message is composed here
// and the log-in is confirmed from the protocol exchange.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/mail/mail.h"
#include "platform/mail/mime.h"

namespace lodestack::mail {

namespace {

// Only this port maps to implicit TLS; any other number, 587 or 25 alike, gets STARTTLS.
constexpr std::int64_t kImplicitTlsPort = 465;

// The deleters free the handle and the recipient list on every return path of send and testLogin.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct RecipientsDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Recipients = std::unique_ptr<curl_slist, RecipientsDeleter>;

// What one session needs while curl runs; curl's callbacks receive it.
struct Session {
    // The composed message. readUpload hands it to curl starting from the offset kept in uploaded.
    std::string upload;
    std::size_t uploaded = 0;
    std::stop_token stop;
    // Set by watchExchange: authSent when an AUTH command goes out, authAccepted when a 235 reply
    // follows it. perform checks authAccepted.
    bool authSent = false;
    bool authAccepted = false;
    // curl writes its detailed error here, so the buffer must stay valid until curl_easy_perform
    // returns. The local Session in send and testLogin outlives that call.
    char errorText[CURL_ERROR_SIZE] = {};
};

// The kind is kept as the error's int code so that failureOf can recover it.
Error failure(Failure kind, std::string message) {
    return makeError(std::move(message), static_cast<int>(kind));
}

// curl_global_init runs once per process; any other first caller waits in call_once until it has
// finished.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Copies as much as curl's buffer holds, from where the last call stopped; returning 0 ends the
// upload. For example, 100 bytes through a 64-byte buffer go as 64, then 36, then 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* session = static_cast<Session*>(user);
    const std::size_t room = size * count;
    const std::size_t left = session->upload.size() - session->uploaded;
    const std::size_t take = std::min(room, left);
    std::memcpy(buffer, session->upload.data() + session->uploaded, take);
    session->uploaded += take;
    return take;
}

// Replies are not needed. Returning the full size keeps curl from treating the write as failed.
std::size_t discardReply(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, which classify turns into
// Cancelled.
int checkStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Session*>(user)->stop.stop_requested() ? 1 : 0;
}

// Watches the commands and replies for the log-in; the exchange itself (which
// holds the encoded password) is never kept.
int watchExchange(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
    auto* session = static_cast<Session*>(user);
    const std::string_view line(data, size);
    // Only the command prefix and the reply code are looked at. A 235 counts only after an AUTH
    // has gone out, so an earlier 235 cannot mark a log-in.
    if (type == CURLINFO_HEADER_OUT && line.starts_with("AUTH ")) {
        session->authSent = true;
    } else if (type == CURLINFO_HEADER_IN && session->authSent && line.starts_with("235")) {
        session->authAccepted = true;
    }
    return 0;
}

// ':' admits IPv6 literals. '@', '/', '%' and '[' are refused, so the host cannot add a user part
// or a path.
bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':';
}

// The host goes into a URL: anything but a name or an address could change what
// the URL means (a user part, a path, another scheme).
Result<std::string> serverUrl(const ServerSettings& server) {
    std::string_view host = server.host;
    // Only a bracket pair around at least one character is stripped; "[]" stays as it is and then
    // fails the character check.
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    if (bracketed) {
        host = host.substr(1, host.size() - 2);
    }
    const bool valid = !host.empty() && std::all_of(host.begin(), host.end(), isHostCharacter);
    if (!valid) {
        return failure(Failure::InvalidSetting,
                       "the SMTP server name \"" + server.host + "\" is not valid");
    }
    if (server.port < 1 || server.port > 65535) {
        return failure(Failure::InvalidSetting,
                       "the SMTP port " + std::to_string(server.port) + " is not valid");
    }
    const bool ipv6 = host.find(':') != std::string_view::npos;
    const std::string authority = ipv6 ? "[" + std::string(host) + "]" : std::string(host);
    // The scheme follows server.tls, not the port; forPort is what ties the two together.
    const char* scheme = server.tls == TlsMode::Implicit ? "smtps://" : "smtp://";
    return scheme + authority + ":" + std::to_string(server.port);
}

Failure classify(CURLcode code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return Failure::CertificateNotTrusted;
        case CURLE_LOGIN_DENIED:
            return Failure::AuthenticationRefused;
        case CURLE_COULDNT_RESOLVE_HOST:
            return Failure::HostNotFound;
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::TimedOut;
        case CURLE_COULDNT_CONNECT:
            return Failure::ConnectionRefused;
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
            return Failure::TlsFailed;
        case CURLE_ABORTED_BY_CALLBACK:
            return Failure::Cancelled;
        case CURLE_URL_MALFORMAT:
            return Failure::InvalidSetting;
        default:
            return Failure::Other;
    }
}

constexpr std::string_view reasonText(Failure kind) {
    switch (kind) {
        case Failure::CertificateNotTrusted:
            return "the server's certificate is not trusted";
        case Failure::AuthenticationRefused:
            return "the server refused the log-in";
        case Failure::HostNotFound:
            return "the SMTP server was not found";
        case Failure::TimedOut:
            return "the server did not answer in time";
        case Failure::ConnectionRefused:
            return "the server refused the connection";
        case Failure::TlsFailed:
            return "no encrypted connection could be made";
        case Failure::Cancelled:
            return "cancelled";
        case Failure::InvalidSetting:
        // These two kinds have no sentence of their own and fall through to the generic one below.
        case Failure::Other:
            break;
    }
    return "the mail could not be sent";
}

Error curlFailure(CURLcode code, const Session& session, const ServerSettings& server) {
    const Failure kind = classify(code);
    // When curl has filled its error buffer, that text is used, since it is more specific than
    // curl_easy_strerror for the code.
    std::string detail = session.errorText[0] ? session.errorText : curl_easy_strerror(code);
    return failure(kind, std::string(reasonText(kind)) + " (" + server.host + ":" +
                             std::to_string(server.port) + ": " + detail + ")");
}

Recipients recipientList(const std::string& to) {
    return Recipients(curl_slist_append(nullptr, to.c_str()));
}

void configureConnection(CURL* curl, const std::string& url, const ServerSettings& server,
                         const Limits& limits, Session& session) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only SMTP and SMTPS are allowed, so the URL cannot lead curl into another protocol.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check that the certificate matches the host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!server.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, server.caFile.c_str());
    }
    if (!server.username.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, server.username.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, server.password.c_str());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    const long timeoutMs = static_cast<long>(limits.timeout.count());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // The connect phase gets the same deadline as the whole attempt.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // runs on worker threads
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, session.errorText);
    // Progress callbacks are off by default; turning them on is what lets checkStop cancel a
    // transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &session);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);  // feeds watchExchange, prints nothing
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchExchange);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &session);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardReply);
}

// A clean curl result is not enough when a user name is set. For a server that advertises no AUTH,
// curl finishes without logging in, authAccepted stays false, and the attempt fails as
// AuthenticationRefused.
Result<void> perform(CURL* curl, Session& session, const ServerSettings& server) {
    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) {
        return curlFailure(code, session, server);
    }
    if (!server.username.empty() && !session.authAccepted) {
        return failure(Failure::AuthenticationRefused,
                       "the server refused the log-in (" + server.host + ":" +
                           std::to_string(server.port) + ": it offers no AUTH LOGIN)");
    }
    return {};
}

Result<CurlHandle> openHandle() {
    initialiseCurlOnce();
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        return failure(Failure::Other, "libcurl could not start a session");
    }
    return curl;
}

}  // namespace

TlsMode tlsModeForPort(std::int64_t port) {
    return port == kImplicitTlsPort ? TlsMode::Implicit : TlsMode::StartTls;
}

ServerSettings ServerSettings::forPort(std::string host, std::int64_t port, std::string username,
                                       std::string password, std::filesystem::path caFile) {
    return {std::move(host),  port, tlsModeForPort(port), std::move(username), std::move(password),
            std::move(caFile)};
}

Failure failureOf(const Error& error) {
    const int code = error.code;
    // A code outside the enum's range, such as one from an unrelated error, is reported as Other.
    if (code < static_cast<int>(Failure::CertificateNotTrusted) ||
        code > static_cast<int>(Failure::Other)) {
        return Failure::Other;
    }
    return static_cast<Failure>(code);
}

Result<void> send(const ServerSettings& server, const Message& message, const Limits& limits) {
    // The server settings and both addresses are checked before any handle exists, so a bad value
    // fails without network traffic.
    auto url = serverUrl(server);
    if (!url) {
        return url.error();
    }
    for (const std::string* address : {&message.from, &message.to}) {
        if (auto checked = checkAddress(*address); !checked) {
            return checked;
        }
    }
    auto curl = openHandle();
    if (!curl) {
        return curl.error();
    }
    Session session;
    session.stop = limits.stop;
    // The message is composed in full up front, so INFILESIZE below can give its exact size.
    session.upload = composeMessage(message, stampNow(message.from));
    const std::string mailFrom = "<" + message.from + ">";
    // curl keeps a pointer to this list, not a copy, so it must live until perform returns, as it
    // does here.
    const Recipients recipients = recipientList(message.to);
    CURL* handle = curl->get();
    configureConnection(handle, *url, server, limits, session);
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &session);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE,
                     static_cast<curl_off_t>(session.upload.size()));
    return perform(handle, session, server);
}

Result<void> testLogin(const ServerSettings& server, const Limits& limits) {
    auto url = serverUrl(server);
    if (!url) {
        return url.error();
    }
    auto curl = openHandle();
    if (!curl) {
        return curl.error();
    }
    Session session;
    session.stop = limits.stop;
    CURL* handle = curl->get();
    configureConnection(handle, *url, server, limits, session);
    // NOOP is sent in place of a mail transaction, after the log-in. With an empty user name, only
    // the connection and TLS are tested.
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    return perform(handle, session, server);
}

}  // namespace lodestack::mail
