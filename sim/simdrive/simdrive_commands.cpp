/*
 * Runs simdrive's commands on named virtual drives. run looks the first word up in a fixed table,
 * parses the remaining words against that command's allowed options, checks the number of
 * positional words, and calls the handler with the arguments and the output stream. Handlers open
 * the drive named by the first positional word and return a Result. Errors tagged with
 * kUsageErrorCode count as command-line faults and get the usage line and the usage exit code; any
 * other failure gets the failed exit code.
 */
#include "sim/simdrive/simdrive_commands.h"

#include <array>
#include <functional>
#include <set>
#include <string_view>

#include "platform/media/disc_types.h"
#include "platform/virtual/virtual_drive.h"
#include "sim/simdrive/simdrive_arguments.h"

namespace lodestack::simdrive {

namespace {

using simdev::DriveState;
using simdev::VirtualDrive;

// 2^50 bytes, the upper bound accepted for --capacity.
constexpr unsigned long long kMaxCapacity = 1ull << 50;  // far above any disc
constexpr int kUsageErrorCode = -2;  // marks an Error as a fault of the command line

// Retags a copy of the error and keeps its message.
Error usageError(Error error) {
    error.code = kUsageErrorCode;
    return error;
}

// What a command handler gets: its parsed words and where to write.
struct Call {
    // Refers to run's parsed arguments, which live only for the handler call.
    const Arguments& args;
    std::ostream& out;
};

using Handler = std::function<Result<void>(const Call&)>;

struct Command {
    std::string_view name;
    std::string_view usage;
    // run checks that the count lies within [minWords, maxWords] before calling the handler.
    // Handlers therefore read positional[0], and positional[1] when minWords is 2, without their
    // own checks.
    std::size_t minWords;  // positional words after the command name
    std::size_t maxWords;
    std::set<std::string> options;
    Handler handler;
};

Result<VirtualDrive> drive(const Call& call) {
    return VirtualDrive::open(call.args.positional[0]);
}

std::string yesNo(bool on) {
    return on ? "yes" : "no";
}

Result<void> create(const Call& call) {
    auto made =
        VirtualDrive::create(call.args.positional[0], call.args.option("--vendor").value_or(""),
                             call.args.option("--product").value_or(""));
    if (!made) {
        return made.error();
    }
    // Prints the new drive's device id.
    call.out << made->deviceId() << "\n";
    return {};
}

// Three outcomes: an empty optional when the option is absent, a type from 1 to kDiscTypeCount -
// 1, or a usage error. Zero is outside the accepted range.
Result<std::optional<int>> discTypeOption(const Call& call, const char* option) {
    const auto text = call.args.option(option);
    if (!text) {
        return std::optional<int>{};
    }
    auto type = parseNumber("disc type", *text, 1, media::kDiscTypeCount - 1);
    if (!type) {
        return usageError(type.error());
    }
    return std::optional<int>(static_cast<int>(*type));
}

Result<void> insert(const Call& call) {
    const auto blank = call.args.option("--blank");
    const auto image = call.args.option("--image");
    // Exactly one of --blank and --image must be given.
    if (blank.has_value() == image.has_value()) {
        return usageError(makeError("insert takes either --blank TYPE or --image FILE"));
    }
    // --capacity belongs only with --blank, and --type only with --image.
    if ((blank && call.args.option("--type")) || (image && call.args.option("--capacity"))) {
        return usageError(makeError("--capacity goes with --blank, --type with --image"));
    }
    // The drive is opened only after every command-line check, so misuse fails without touching
    // it.
    auto target = drive(call);
    if (!target) {
        return target.error();
    }
    if (image) {
        auto type = discTypeOption(call, "--type");
        // An absent --type is passed on as an empty optional.
        return type ? target->insertImage(*image, *type) : Result<void>(type.error());
    }
    auto type = discTypeOption(call, "--blank");
    if (!type) {
        return type.error();
    }
    std::optional<std::uint64_t> capacity;
    if (const auto text = call.args.option("--capacity")) {
        auto bytes = parseNumber("capacity", *text, 2048, kMaxCapacity);
        if (!bytes) {
            return usageError(bytes.error());
        }
        capacity = *bytes;
    }
    // --blank is present on this path, so both the Result and the optional inside it hold values.
    // Any capacity given is at least 2048 bytes.
    return target->insertBlank(**type, capacity);
}

Result<void> status(const Call& call) {
    auto target = drive(call);
    if (!target) {
        return target.error();
    }
    auto state = target->load();
    if (!state) {
        return state.error();
    }
    call.out << "device=" << target->deviceId() << "\n"
             << "tray=" << (state->trayOpen ? "open" : "closed") << "\n"
             << "present=" << yesNo(state->discPresent) << "\n"
             << "type=" << (state->discPresent ? state->discType : media::kDiscTypeEmpty) << "\n"
             << "typename="
             << media::discTypeName(state->discPresent ? state->discType : media::kDiscTypeEmpty)
             << "\n"
             << "blank=" << yesNo(state->discPresent && state->blank) << "\n"
             << "used=" << state->used << "\n"
             << "capacity=" << state->capacity << "\n";
    return {};
}

Result<void> fault(const Call& call) {
    std::vector<std::pair<std::string, std::string>> settings;
    // Reads the words after the drive name and splits each at its first '=', so "stall=0:10" gives
    // key stall and value 0:10. An empty value is accepted, an empty key is not. Every word is
    // checked before the drive is opened.
    for (std::size_t i = 1; i < call.args.positional.size(); ++i) {
        const std::string& word = call.args.positional[i];
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) {
            return usageError(makeError("\"" + word + "\" is not KEY=VALUE"));
        }
        settings.emplace_back(word.substr(0, equals), word.substr(equals + 1));
    }
    auto target = drive(call);
    return target ? target->setFaults(settings) : Result<void>(target.error());
}

Result<void> speed(const Call& call) {
    const std::string& mode = call.args.positional[1];
    // The mode is checked before the drive is opened.
    if (mode != "emulate" && mode != "fast") {
        return usageError(makeError("speed is \"emulate\" or \"fast\", not \"" + mode + "\""));
    }
    auto target = drive(call);
    if (!target) {
        return target.error();
    }
    return target->update([&mode](DriveState& state) -> Result<void> {
        // emulateSpeed is true only for "emulate"; "fast" turns it off.
        state.emulateSpeed = mode == "emulate";
        return {};
    });
}

Result<void> list(const Call& call) {
    for (const std::string& name : VirtualDrive::list()) {
        // Each drive is listed with the "sim:" prefix.
        call.out << "sim:" << name << "\n";
    }
    return {};
}

// The array size must match the entry count, which is ten. run finds entries by name, and
// printUsage prints them in this order.
const std::array<Command, 10>& commands() {
    static const std::array<Command, 10> table{{
        {"create",
         "create NAME [--vendor TEXT] [--product TEXT]",
         1,
         1,
         {"--vendor", "--product"},
         create},
        {"insert",
         "insert NAME --blank TYPE [--capacity BYTES] | --image FILE [--type TYPE]",
         1,
         1,
         {"--blank", "--capacity", "--image", "--type"},
         insert},
        {"open",
         "open NAME",
         1,
         1,
         {},
         [](const Call& c) {
             auto d = drive(c);
             return d ? d->openTray() : Result<void>(d.error());
         }},
        {"close",
         "close NAME",
         1,
         1,
         {},
         [](const Call& c) {
             auto d = drive(c);
             return d ? d->closeTray() : Result<void>(d.error());
         }},
        {"take",
         "take NAME FILE",
         2,
         2,
         {},
         [](const Call& c) {
             auto d = drive(c);
             return d ? d->takeDisc(c.args.positional[1]) : Result<void>(d.error());
         }},
        {"status", "status NAME", 1, 1, {}, status},
        {"fault",
         "fault NAME KEY=VALUE... (write-fail-at=PERCENT verify=fail "
         "stall=OFFSET:LENGTH stall-ms=MS unreadable=OFFSET:LENGTH type-flaps=yes)",
         2,
         SIZE_MAX,
         {},
         fault},
        {"clear",
         "clear NAME",
         1,
         1,
         {},
         [](const Call& c) {
             auto d = drive(c);
             return d ? d->clearFaults() : Result<void>(d.error());
         }},
        {"speed", "speed NAME emulate|fast", 2, 2, {}, speed},
        {"list", "list", 0, 0, {}, list},
    }};
    return table;
}

void printUsage(std::ostream& stream) {
    stream << "usage: simdrive COMMAND ...\n";
    for (const Command& command : commands()) {
        stream << "  simdrive " << command.usage << "\n";
    }
    stream << "  simdrive --help | --version\n";
}

}  // namespace

int run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    // With no words, usage goes to err and the usage exit code is returned. An explicit help
    // request prints to out and exits OK.
    if (words.empty() || words[0] == "help" || words[0] == "--help") {
        printUsage(words.empty() ? err : out);
        return words.empty() ? kExitUsage : kExitOk;
    }
    const auto& table = commands();
    const auto command = std::find_if(table.begin(), table.end(),
                                      [&](const Command& c) { return c.name == words[0]; });
    if (command == table.end()) {
        err << "simdrive: unknown command \"" << words[0] << "\"\n";
        printUsage(err);
        return kExitUsage;
    }
    // Only the words after the command name are parsed.
    auto args = parseArguments({words.begin() + 1, words.end()}, command->options);
    if (args && (args->positional.size() < command->minWords ||
                 args->positional.size() > command->maxWords)) {
        // A count error replaces the parsed arguments so it prints the same message and usage line
        // below. For example, "take d0" gives "wrong number of words".
        args = makeError("wrong number of words");
    }
    if (!args) {
        err << "simdrive: " << args.error().message << "\nusage: simdrive " << command->usage
            << "\n";
        return kExitUsage;
    }
    if (auto done = command->handler(Call{*args, out}); !done) {
        err << "simdrive: " << done.error().message << "\n";
        // Only errors tagged as usage errors print the usage line and return kExitUsage.
        if (done.error().code == kUsageErrorCode) {
            err << "usage: simdrive " << command->usage << "\n";
            return kExitUsage;
        }
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace lodestack::simdrive
