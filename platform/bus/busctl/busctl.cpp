// busctl: talk to windows on the message bus by hand or from scripts.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/version/program_info.h"

namespace {

using lodestack::bus::Handle;
using lodestack::bus::Kind;
using lodestack::bus::Message;
using Args = std::vector<std::string>;

// Exit code 1 means no window was found or the endpoint could not open. Code 2 covers bad usage,
// including a payload that is too large.
constexpr int kExitOk = 0;
constexpr int kExitNotFound = 1;
constexpr int kExitUsage = 2;
// listen waits at most 200 ms per round, so a signal or a reached count is noticed within about
// that time.
constexpr int kPollIntervalMs = 200;

constexpr const char* kUsage =
    "usage: busctl COMMAND ...\n"
    "  find TITLE                      print the handle of the window titled TITLE\n"
    "  send [--tag N] TITLE STR...     send copy-data with the strings, print the result\n"
    "  listen TITLE [--count N] [--answer R] [--oneline]\n"
    "                                  open a window, print every message, answer R (1);\n"
    "                                  --oneline prints a message's strings on one line\n"
    "  close TITLE                     ask the window to close, print the result\n"
    "  restore TITLE                   ask the window to restore itself, print the result\n"
    "  devicechange DEVICEID           tell every window that a disc arrived\n"
    "  --help | --version\n";

// Only the signal handlers set this flag. It is a volatile sig_atomic_t, so the loop in listen
// sees the change.
volatile std::sig_atomic_t g_stopRequested = 0;

int usageError(const std::string& problem) {
    std::cerr << "busctl: " << problem << "\n" << kUsage;
    return kExitUsage;
}

// Base 0 accepts "0x10" as 16, "010" as 8 and "16" as 16. Empty text, trailing characters or an
// out-of-range value give nullopt.
std::optional<long long> parseNumber(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

// Control characters are shown escaped so that every string stays on one line.
std::string printable(std::string_view text) {
    std::string shown;
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                shown += "\\\\";
                break;
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // The buffer holds "\xNN" plus the terminating NUL.
                    char hex[8];
                    std::snprintf(hex, sizeof(hex), "\\x%02X", c);
                    shown += hex;
                } else {
                    shown += static_cast<char>(c);
                }
        }
    }
    return shown;
}

// One line per message, strings joined by " | ": easy to follow as reports arrive.
void printMessageLine(const Message& message) {
    const auto strings = lodestack::bus::decodeStrings(message.payload);
    // A payload that is not a string list is shown only as its kind and byte count.
    if (!strings) {
        std::cout << "kind=" << static_cast<std::uint32_t>(message.kind)
                  << " bytes=" << message.payload.size() << std::endl;
        return;
    }
    // Messages other than copy-data (a device change, say) are told apart by their kind.
    std::string line = message.kind == lodestack::bus::Kind::CopyData
                           ? ""
                           : "kind=" + std::to_string(static_cast<std::uint32_t>(message.kind));
    for (const auto& text : *strings) {
        // For example, copy-data strings "a" and "b" print as "a | b". A device change prints
        // "kind=537 | " followed by the device id.
        line += (line.empty() ? "" : " | ") + printable(text);
    }
    std::cout << line << std::endl;
}

void printMessage(const Message& message) {
    std::cout << "kind=" << static_cast<std::uint32_t>(message.kind) << " wParam=" << message.wParam
              << " tag=" << message.tag;
    const auto strings = lodestack::bus::decodeStrings(message.payload);
    if (!strings) {
        std::cout << " bytes=" << message.payload.size() << "\n";
    } else {
        std::cout << " strings=" << strings->size() << "\n";
        for (const auto& text : *strings) {
            std::cout << printable(text) << "\n";
        }
    }
    // Flushing makes each message appear at once when output goes to a pipe or file.
    std::cout.flush();
}

std::optional<Handle> findOrComplain(const std::string& title) {
    const auto handle = lodestack::bus::findWindow(title);
    if (!handle) {
        std::cerr << "busctl: no window titled \"" << title << "\"\n";
    }
    return handle;
}

int sendAndPrint(const std::string& title, const Message& message) {
    const auto handle = findOrComplain(title);
    if (!handle) {
        return kExitNotFound;
    }
    // This prints the receiver's answer. A receiver that is gone or closes without replying also
    // prints 0.
    std::cout << lodestack::bus::send(*handle, message) << "\n";
    return kExitOk;
}

int find(const Args& args) {
    if (args.size() != 1) {
        return usageError("find takes one TITLE");
    }
    const auto handle = findOrComplain(args[0]);
    if (!handle) {
        return kExitNotFound;
    }
    std::cout << lodestack::bus::formatHandle(*handle) << "\n";
    return kExitOk;
}

int send(const Args& args) {
    std::uint64_t tag = 0;
    std::size_t first = 0;
    // --tag is recognised only as the first word after send.
    if (!args.empty() && args[0] == "--tag") {
        const auto value = args.size() > 1 ? parseNumber(args[1]) : std::nullopt;
        if (!value) {
            return usageError("--tag needs a number");
        }
        // A negative number wraps around, so -1 becomes 0xFFFFFFFFFFFFFFFF.
        tag = static_cast<std::uint64_t>(*value);
        first = 2;
    }
    if (args.size() <= first) {
        return usageError("send needs a TITLE");
    }
    // The strings are the words after TITLE, and there may be none.
    const Args strings(args.begin() + static_cast<std::ptrdiff_t>(first) + 1, args.end());
    const auto message = lodestack::bus::copyData(strings, tag);
    // The size is checked before any window lookup, so an oversized message exits with code 2
    // without contacting a window.
    if (message.payload.size() > lodestack::bus::kMaxPayload) {
        std::cerr << "busctl: the strings exceed the 1 MiB payload limit\n";
        return kExitUsage;
    }
    return sendAndPrint(args[first], message);
}

// With no count set, listen runs until SIGINT or SIGTERM.
struct ListenOptions {
    std::string title;
    std::optional<long long> count;
    std::int64_t answer = 1;
    bool oneLine = false;
};

std::optional<ListenOptions> parseListen(const Args& args, std::string& problem) {
    if (args.empty()) {
        problem = "listen needs a TITLE";
        return std::nullopt;
    }
    ListenOptions options{args[0], std::nullopt, 1, false};
    // Options are read as name/value pairs, two words per step.
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (option == "--oneline") {
            options.oneLine = true;
            // Combined with the i += 2 step, this advances past a flag by one word.
            --i;  // a flag: no value word follows
            continue;
        }
        const bool isCount = option == "--count";
        if (!isCount && option != "--answer") {
            problem = "unknown listen option " + option;
            return std::nullopt;
        }
        const auto value = i + 1 < args.size() ? parseNumber(args[i + 1]) : std::nullopt;
        // --count must be at least 1, while --answer accepts any number, negatives included. When
        // an option repeats, the last value wins.
        if (!value || (isCount && *value < 1)) {
            problem = option + (isCount ? " needs a number above 0" : " needs a number");
            return std::nullopt;
        }
        if (isCount) {
            options.count = *value;
        } else {
            options.answer = *value;
        }
    }
    return options;
}

int listen(const Args& args) {
    std::string problem;
    const auto options = parseListen(args, problem);
    if (!options) {
        return usageError(problem);
    }
    auto endpoint = lodestack::bus::Endpoint::open(options->title);
    if (!endpoint) {
        std::cerr << "busctl: " << endpoint.error().message << "\n";
        return kExitNotFound;
    }
    // The handlers are installed only after the endpoint opens. Captureless lambdas convert to the
    // plain function pointers that signal takes.
    std::signal(SIGINT, [](int) { g_stopRequested = 1; });
    std::signal(SIGTERM, [](int) { g_stopRequested = 1; });
    // The handle is printed and flushed before serving begins, so a script reading the output can
    // start sending.
    std::cout << "listening " << lodestack::bus::formatHandle((*endpoint)->handle()) << std::endl;
    long long received = 0;
    // Every message is counted, whatever its kind.
    const auto handler = [&](const Message& message) {
        options->oneLine ? printMessageLine(message) : printMessage(message);
        ++received;
        return options->answer;
    };
    // The count is checked only between serveOne calls, and one call answers every whole frame
    // that has arrived.
    while (!g_stopRequested && (!options->count || received < *options->count)) {
        (*endpoint)->serveOne(handler, kPollIntervalMs);
    }
    return kExitOk;
}

int closeWindow(const Args& args) {
    if (args.size() != 1) {
        return usageError("close takes one TITLE");
    }
    // Close carries no wParam, tag or payload.
    return sendAndPrint(args[0], Message{Kind::Close, 0, 0, {}});
}

int restore(const Args& args) {
    if (args.size() != 1) {
        return usageError("restore takes one TITLE");
    }
    return sendAndPrint(args[0], Message{Kind::SysCommand, lodestack::bus::kScRestore, 0, {}});
}

int deviceChange(const Args& args) {
    if (args.size() != 1) {
        return usageError("devicechange takes one DEVICEID");
    }
    // A broadcast has no reply to print, so this command always exits 0.
    lodestack::bus::broadcastDeviceChange(args[0]);
    return kExitOk;
}

struct Command {
    std::string_view name;
    int (*run)(const Args&);
};

// main compares the first argument with these names in order.
constexpr Command kCommands[] = {
    {"find", find},         {"send", send},       {"listen", listen},
    {"close", closeWindow}, {"restore", restore}, {"devicechange", deviceChange},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usageError("no command given");
    }
    const std::string_view name = argv[1];
    // Help is checked before the version request.
    if (name == "--help" || name == "-h" || name == "help") {
        std::cout << kUsage;
        return kExitOk;
    }
    if (lodestack::version::infoRequest(argc, argv) == lodestack::version::InfoRequest::Version) {
        std::cout << lodestack::version::versionLine("busctl");
        return kExitOk;
    }
    for (const auto& command : kCommands) {
        if (command.name == name) {
            // The command receives only the words that follow its name.
            return command.run(Args(argv + 2, argv + argc));
        }
    }
    return usageError("unknown command " + std::string(name));
}
