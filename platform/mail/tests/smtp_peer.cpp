/*
 * Test helpers that run a real SMTP server as a Python child process and a listening port that
 * never answers. The SmtpPeer constructor makes or reuses a self-signed certificate with openssl
 * and spawns the server with stdout piped back. It takes the first printed line as the port and
 * gives each instance its own output folder. messages and authLog then read back the files the
 * server wrote there. SilentPort binds a kernel-chosen loopback port and never accepts
 * connections.
 */
#include "platform/mail/tests/smtp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/fs/folders.h"

// Passed to posix_spawn so the server inherits this process's environment.
extern char** environ;

namespace lodestack::mail::test {

namespace {

// The limit applies to each poll call while the port line is awaited.
constexpr int kStartTimeoutMs = 30'000;

std::filesystem::path peerFolder() {
    return fs::dataFolder() / "smtp-peer";
}

std::filesystem::path makeCertificate(const std::string& name) {
    const auto folder = peerFolder();
    const auto cert = folder / (name + ".pem");
    if (std::filesystem::exists(cert)) {
        return cert;
    }
    std::filesystem::create_directories(folder);
    const auto key = folder / (name + ".key");
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
        " -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return {};
    }
    return cert;
}

// A missing file yields an empty string; for example, authLog is "" before any AUTH attempt.
std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The first line the peer prints is its port; 0 when it does not come in time.
int readPort(int fd) {
    std::string line;
    pollfd waiting{fd, POLLIN, 0};
    // Reading stops at the first newline, on a poll timeout, or on EOF or error. atoi then stops
    // at the newline, and reading nothing gives 0.
    while (line.find('\n') == std::string::npos && ::poll(&waiting, 1, kStartTimeoutMs) > 0) {
        char buffer[64];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return std::atoi(line.c_str());
}

}  // namespace

std::filesystem::path peerCertificate() {
    return makeCertificate("peer");
}

std::filesystem::path strangerCertificate() {
    return makeCertificate("stranger");
}

SmtpPeer::SmtpPeer(PeerOptions options) : m_options(std::move(options)) {
    static std::atomic<int> instances{0};
    // The process-wide counter gives each peer its own folder, so two peers in one test never see
    // each other's messages.
    m_folder = peerFolder() / ("server" + std::to_string(++instances));
    std::filesystem::create_directories(m_folder);
    const auto cert = peerCertificate();
    auto key = cert;
    key.replace_extension(".key");
    std::vector<std::string> arguments{"/usr/bin/python3",
                                       LODESTACK_SMTP_PEER_SCRIPT,
                                       "--tls",
                                       m_options.tls == TlsMode::Implicit ? "implicit" : "starttls",
                                       "--cert",
                                       cert.string(),
                                       "--key",
                                       key.string(),
                                       "--out",
                                       m_folder.string(),
                                       "--user",
                                       m_options.user,
                                       "--password",
                                       m_options.password};
    if (!m_options.offerAuth) {
        arguments.push_back("--no-auth");
    }
    // data() points into the strings of arguments, which outlive the spawn call.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int pipeFds[2];
    // On failure m_pid stays -1 and m_port 0, so running() reports false.
    if (cert.empty() || ::pipe(pipeFds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (m_pid > 0) {
        m_port = readPort(pipeFds[0]);
    }
    ::close(pipeFds[0]);
}

// SIGTERM and then waitpid, so the child is reaped and leaves no zombie.
SmtpPeer::~SmtpPeer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

// The peer's own certificate is given as the CA, which is how a trusting client reaches it.
ServerSettings SmtpPeer::settings() const {
    return {"127.0.0.1",        m_port,           m_options.tls, m_options.user,
            m_options.password, peerCertificate()};
}

// The .eml files are sorted by path. The decoded parts are siblings named by appending a suffix to
// the full .eml path.
std::vector<ReceivedMail> SmtpPeer::messages() const {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
        if (entry.path().extension() == ".eml") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<ReceivedMail> messages;
    for (const auto& file : files) {
        const std::string base = file.string();
        messages.push_back({readWhole(file), readWhole(base + ".subject"),
                            readWhole(base + ".attachment"), readWhole(base + ".filename")});
    }
    return messages;
}

std::string SmtpPeer::authLog() const {
    return readWhole(m_folder / "auth.log");
}

SilentPort::SilentPort() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding port 0 lets the kernel choose a free port, which getsockname then reads. The backlog
    // of 16 lets clients complete the TCP connect without accept, so they wait for a greeting that
    // never comes.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    m_port = ntohs(address.sin_port);
}

// The socket is closed even when setup failed after socket() succeeded.
SilentPort::~SilentPort() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace lodestack::mail::test
