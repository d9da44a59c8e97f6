/*
 * Implements simrobot's command line. run looks the first word up in a static command table,
 * parses the rest against that command's option set, requires exactly one unit name and calls the
 * handler. Handlers that change a unit go through changeUnit, which holds the UnitLock while
 * loading, changing and saving; the link server takes the same lock for each block. The option
 * helpers return a default when an option is absent and tag bad values with kUsageErrorCode, which
 * run turns into exit status 2; any other failure gives 1.
 */
#include "sim/simrobot/simrobot_commands.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string_view>

#include "platform/media/disc_types.h"
#include "platform/text/whole_number.h"
#include "platform/virtual/autoloader_models.h"
#include "sim/simdrive/simdrive_arguments.h"
#include "sim/simrobot/drive_bay.h"
#include "sim/simrobot/refeed.h"
#include "sim/simrobot/unit_process.h"
#include "sim/simrobot/unit_state.h"

namespace lodestack::simrobot {

namespace {

using simdrive::Arguments;
using simdrive::parseArguments;
using simdrive::parseNumber;

constexpr int kUsageErrorCode = -2;  // marks an Error as a fault of the command line
// Upper bound for every disc-count option, which keeps the number of blank discs built at once
// bounded.
constexpr unsigned long long kMaxDiscs = 10000;

Error usageError(std::string message) {
    return Error{std::move(message), kUsageErrorCode};
}

// Handed to each handler. It holds references only, so it must not outlive the parsed arguments
// and the stream in run. unit() needs no bounds check because run has made sure there is exactly
// one positional word.
struct Call {
    const Arguments& args;
    std::ostream& out;
    const std::string& unit() const { return args.positional[0]; }
};

using Handler = std::function<Result<void>(const Call&)>;

// One table row: the name matched against the first word, the usage text shown in help and errors,
// and the option names passed to the parser for this command.
struct Command {
    std::string_view name;
    std::string_view usage;
    std::set<std::string> options;
    Handler handler;
};

// An absent option gives def. An optional 0x or 0X prefix is stripped before the digits are parsed
// in base 16, so "0x0923" and "923" give the same id.
Result<std::uint16_t> hexOption(const Call& call, const char* option, std::uint16_t def) {
    const auto text = call.args.option(option);
    if (!text) {
        return def;
    }
    std::string_view digits = *text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
    }
    const auto value = text::parseWhole<std::uint16_t>(digits, 16);
    if (!value) {
        return usageError(std::string(option) + " \"" + *text + "\" is not a hexadecimal USB id");
    }
    return *value;
}

// Range checking is left to parseNumber. Its error is rewrapped so that run reports it as a usage
// error.
Result<unsigned long long> numberOption(const Call& call, const char* option,
                                        unsigned long long def, unsigned long long min,
                                        unsigned long long max) {
    const auto text = call.args.option(option);
    if (!text) {
        return def;
    }
    auto value = parseNumber(option, *text, min, max);
    return value ? value : Result<unsigned long long>(usageError(value.error().message));
}

// An absent option gives current, so fault changes only the switches that are named. Only the
// exact words on, yes, off and no are accepted.
Result<bool> switchOption(const Call& call, const char* option, bool current) {
    const auto text = call.args.option(option);
    if (!text) {
        return current;
    }
    if (*text == "on" || *text == "yes") {
        return true;
    }
    if (*text == "off" || *text == "no") {
        return false;
    }
    return usageError(std::string(option) + " takes on or off, not \"" + *text + "\"");
}

// Defaults to type 2 and accepts 0 to kDiscTypeCount - 1. It then refuses any type whose default
// capacity is 0.
Result<int> discTypeOption(const Call& call) {
    auto type = numberOption(call, "--disc-type", 2, 0, media::kDiscTypeCount - 1);
    if (!type) {
        return type.error();
    }
    const int value = static_cast<int>(*type);
    if (media::defaultCapacity(value) == 0) {
        return usageError("--disc-type " + std::to_string(value) + " is not a writable disc type");
    }
    return value;
}

// Each disc is a copy of one value: the given type, that type's default capacity and an empty
// image name.
std::vector<SimDisc> blankDiscs(unsigned long long count, int type) {
    return std::vector<SimDisc>(count,
                                SimDisc{type, true, media::defaultCapacity(type), 0, false, ""});
}

// Splits --chain on commas and checks each name; an absent or empty option gives no names.
// Example: for "a,b" the comma is found at 1, so "a" is taken and the search restarts at 2; no
// comma is found, so "b" is taken and the loop stops at 4. A trailing comma adds nothing.
Result<std::vector<std::string>> chainOption(const Call& call) {
    std::vector<std::string> names;
    const std::string text = call.args.option("--chain").value_or("");
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = std::min(text.find(',', start), text.size());
        names.push_back(text.substr(start, end - start));
        if (auto valid = checkUnitName(names.back()); !valid) {
            return usageError("--chain: " + valid.error().message);
        }
        start = end + 1;
    }
    return names;
}

// Fills the build of a new unit from its options; the model table gives the defaults.
Result<UnitState> newUnit(const Call& call) {
    UnitState state;
    // --product is parsed before its presence is checked, so a malformed value is reported as
    // malformed rather than as missing.
    auto product = hexOption(call, "--product", 0);
    auto vendor = hexOption(call, "--vendor", 0x1723);
    if (!product || !vendor) {
        return product ? vendor.error() : product.error();
    }
    if (!call.args.option("--product")) {
        return usageError("create needs --product (a product ID such as 0x0923)");
    }
    state.productId = *product;
    state.vendorId = *vendor;
    const auto model = autoloader::findModel(state.productId);
    // Without an entry in the model table the drive count defaults to 1, and the printer below
    // stays off.
    auto drives = numberOption(call, "--drives", model ? model->drives : 1, 0, 2);
    auto input = numberOption(call, "--input", 25, 0, kMaxDiscs);
    auto output = numberOption(call, "--output-capacity", 50, 1, kMaxDiscs);
    auto reject = numberOption(call, "--reject-capacity", 50, 1, kMaxDiscs);
    auto type = discTypeOption(call);
    auto twin = switchOption(call, "--twin", false);
    auto slave = switchOption(call, "--slave", false);
    auto chain = chainOption(call);
    // All options are parsed first. The first failure in this list's order is returned, so only
    // one error is shown even when several options are bad.
    for (const Error* error :
         {drives ? nullptr : &drives.error(), input ? nullptr : &input.error(),
          output ? nullptr : &output.error(), reject ? nullptr : &reject.error(),
          type ? nullptr : &type.error(), twin ? nullptr : &twin.error(),
          slave ? nullptr : &slave.error(), chain ? nullptr : &chain.error()}) {
        if (error) {
            return *error;
        }
    }
    state.drives = static_cast<std::uint8_t>(*drives);
    state.printer = model && model->printers > 0;
    state.twin = *twin;
    state.slave = *slave;
    state.chained = *chain;
    // flipper starts at 0x00 for a slave and 0x02 otherwise. The controller test shows 0x02
    // routing put-downs to the output bin.
    state.flipper = state.slave ? 0x00 : 0x02;
    state.input = blankDiscs(*input, *type);
    state.outputCapacity = static_cast<std::uint32_t>(*output);
    state.rejectCapacity = static_cast<std::uint32_t>(*reject);
    char description[48];
    // The default description embeds the product id as four hex digits; 48 bytes leave ample room.
    std::snprintf(description, sizeof description, "Simulated Autoloader %04X", state.productId);
    state.description = call.args.option("--description").value_or(description);
    state.robotId = call.args.option("--robot-id").value_or("");
    return state;
}

Result<void> create(const Call& call) {
    if (auto valid = checkUnitName(call.unit()); !valid) {
        return usageError(valid.error().message);
    }
    // Existence is judged by unit.ini alone. The state is built next, before anything is written,
    // so bad options leave no files behind.
    if (std::filesystem::exists(unitFolder(call.unit()) / "unit.ini")) {
        return makeError("simulated unit " + call.unit() + " already exists");
    }
    auto state = newUnit(call);
    if (!state) {
        return state.error();
    }
    std::error_code ec;
    // create_directories also succeeds when the folders already exist; passing ec keeps it from
    // throwing.
    std::filesystem::create_directories(discsFolder(call.unit()), ec);
    if (ec) {
        return makeError("cannot create " + unitFolder(call.unit()).string() + ": " + ec.message());
    }
    // Drives are created before the state is saved. If creating them fails, no state is saved.
    if (auto drives = createDrives(call.unit(), state->drives); !drives) {
        return drives;
    }
    if (auto saved = saveUnit(call.unit(), *state); !saved) {
        return saved;
    }
    // On success the only output is the unit name.
    call.out << call.unit() << "\n";
    return {};
}

// Loads, changes and saves the unit under its lock.
Result<void> changeUnit(const std::string& unit,
                        const std::function<Result<void>(UnitState&)>& change) {
    // A bad name is a usage error and is caught before any lock is taken or any file is read.
    if (auto valid = checkUnitName(unit); !valid) {
        return usageError(valid.error().message);
    }
    UnitLock lock(unit);
    auto state = loadUnit(unit);
    if (!state) {
        return state.error();
    }
    // A failing change returns before saveUnit, so the stored state keeps its old values even if
    // the change altered the loaded copy.
    if (auto changed = change(*state); !changed) {
        return changed;
    }
    return saveUnit(unit, *state);
}

Result<void> fault(const Call& call) {
    return changeUnit(call.unit(), [&call](UnitState& state) -> Result<void> {
        UnitFaults& faults = state.faults;
        // Each option is paired with the field it sets. The loop applies them in order and stops
        // at the first bad value, after which nothing is saved.
        const std::pair<const char*, bool*> switches[] = {
            {"--motor-error", &faults.motorError}, {"--full-bin", &faults.fullBin},
            {"--empty-input", &faults.emptyInput}, {"--pick-fails", &faults.pickFails},
            {"--silent", &faults.silent},          {"--id-write-fails", &faults.idWriteFails},
        };
        for (const auto& [option, target] : switches) {
            auto value = switchOption(call, option, *target);
            if (!value) {
                return value.error();
            }
            *target = *value;
        }
        // An absent option keeps the current tray-stuck value; a given value must be 0 to 2.
        auto stuck = numberOption(call, "--tray-stuck", faults.trayStuck, 0, 2);
        if (!stuck) {
            return stuck.error();
        }
        faults.trayStuck = static_cast<std::uint8_t>(*stuck);
        return {};
    });
}

Result<void> fill(const Call& call) {
    return changeUnit(call.unit(), [&call](UnitState& state) -> Result<void> {
        // The minimum is 1, so --input 0 is refused. The default 0 only takes effect when the
        // option is absent, and that case is refused just below.
        auto count = numberOption(call, "--input", 0, 1, kMaxDiscs);
        auto type = discTypeOption(call);
        if (!count || !type) {
            return count ? type.error() : count.error();
        }
        if (!call.args.option("--input")) {
            return usageError("fill needs --input (the number of blank discs to add)");
        }
        // The new blanks go after the discs already in the input bin.
        for (const SimDisc& disc : blankDiscs(*count, *type)) {
            state.input.push_back(disc);
        }
        return {};
    });
}

Result<void> empty(const Call& call) {
    // The bin name is checked before the unit is locked or loaded.
    const std::string bin = call.args.option("--bin").value_or("");
    if (bin != "output" && bin != "reject" && bin != "input") {
        return usageError("empty needs --bin output, --bin reject or --bin input");
    }
    return changeUnit(call.unit(), [&](UnitState& state) -> Result<void> {
        auto& stack = bin == "output" ? state.output : bin == "reject" ? state.reject : state.input;
        std::error_code ec;
        // Image files of the bin's discs are deleted. A failed removal is ignored through ec and
        // does not stop the emptying.
        for (const SimDisc& disc : stack) {
            if (!disc.image.empty()) {
                std::filesystem::remove(discsFolder(call.unit()) / disc.image, ec);
            }
        }
        // The count is printed before the stack is cleared.
        call.out << stack.size() << " discs taken out of the " << bin << " bin\n";
        stack.clear();
        return {};
    });
}

Result<void> refeed(const Call& call) {
    return changeUnit(call.unit(), [&call](UnitState& state) -> Result<void> {
        // The default of 1 moves the whole output bin, and the minimum of 1 keeps refeedOutputBin
        // from dividing by zero.
        auto every = numberOption(call, "--every", 1, 1, kMaxDiscs);
        if (!every) {
            return every.error();
        }
        call.out << refeedOutputBin(state, *every) << " discs put back into the input bin\n";
        return {};
    });
}

std::string onOff(bool on) {
    return on ? "on" : "off";
}

Result<void> status(const Call& call) {
    // status only reads the state, so it takes no UnitLock.
    auto state = loadUnit(call.unit());
    if (!state) {
        return state.error();
    }
    const UnitState& s = *state;
    // A pid of 0 is shown as not running.
    const int pid = runningPid(call.unit());
    char ids[40];
    std::snprintf(ids, sizeof ids, "0x%04X 0x%04X", s.vendorId, s.productId);
    call.out << "unit " << call.unit() << ": "
             << (pid ? "running, pid " + std::to_string(pid) : std::string("not running"))
             << "\nusb ids " << ids << ", " << int(s.drives) << " drive(s)"
             << (s.printer ? ", printer" : "") << (s.slave ? ", slave" : "") << "\n"
             << "robot id " << (s.robotId.empty() ? "(none)" : s.robotId) << "\n"
             << "input " << s.input.size() << ", output " << s.output.size() << "/"
             << s.outputCapacity << ", reject " << s.reject.size() << "/" << s.rejectCapacity
             << ", arm " << (s.arm ? "holds a disc" : "empty") << "\n"
             << "faults: motor-error " << onOff(s.faults.motorError) << ", full-bin "
             << onOff(s.faults.fullBin) << ", empty-input " << onOff(s.faults.emptyInput)
             << ", tray-stuck " << int(s.faults.trayStuck) << ", pick-fails "
             << onOff(s.faults.pickFails) << ", silent " << onOff(s.faults.silent)
             << ", id-write-fails " << onOff(s.faults.idWriteFails) << "\n";
    return {};
}

Result<void> start(const Call& call) {
    auto pid = startUnit(call.unit());
    if (!pid) {
        return pid.error();
    }
    call.out << "unit " << call.unit() << " runs, pid " << *pid << "\n";
    return {};
}

const std::vector<Command>& commands() {
    // Built once, on first call. Row order is the order of the help lines, and each row's option
    // set is what parseArguments receives for that command.
    static const std::vector<Command> table{
        {"create",
         "create NAME --product ID [--drives 0-2] [--input N] [--disc-type T] "
         "[--output-capacity N] [--reject-capacity N] [--vendor ID] [--description TEXT] "
         "[--robot-id ID] [--twin on|off] [--slave on|off] [--chain NAME[,NAME]]",
         {"--product", "--drives", "--input", "--disc-type", "--output-capacity",
          "--reject-capacity", "--vendor", "--description", "--robot-id", "--twin", "--slave",
          "--chain"},
         create},
        {"run",
         "run NAME   (in the foreground until ended by a signal)",
         {},
         [](const Call& call) { return runUnit(call.unit()); }},
        {"start", "start NAME   (in the background)", {}, start},
        {"stop", "stop NAME", {}, [](const Call& call) { return stopUnit(call.unit()); }},
        {"status", "status NAME", {}, status},
        {"fault",
         "fault NAME [--motor-error on|off] [--full-bin on|off] [--empty-input on|off] "
         "[--tray-stuck 0-2] [--pick-fails on|off] [--silent on|off] [--id-write-fails on|off]",
         {"--motor-error", "--full-bin", "--empty-input", "--tray-stuck", "--pick-fails",
          "--silent", "--id-write-fails"},
         fault},
        {"fill", "fill NAME --input N [--disc-type T]", {"--input", "--disc-type"}, fill},
        {"empty", "empty NAME --bin output|reject|input", {"--bin"}, empty},
        {"refeed",
         "refeed NAME [--every N]   (every Nth disc of the output bin back on top of the input "
         "bin)",
         {"--every"},
         refeed},
    };
    return table;
}

void printUsage(std::ostream& out) {
    out << "usage: simrobot COMMAND NAME [options]\n";
    for (const Command& command : commands()) {
        out << "  simrobot " << command.usage << "\n";
    }
    out << "  simrobot --help | --version\n";
}

}  // namespace

int run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
    // No words at all is an error, so usage goes to err with exit 2. An explicit help request
    // prints to out and succeeds.
    if (words.empty() || words[0] == "help" || words[0] == "--help") {
        printUsage(words.empty() ? err : out);
        return words.empty() ? kExitUsage : kExitOk;
    }
    const auto command = std::find_if(commands().begin(), commands().end(),
                                      [&](const Command& c) { return c.name == words[0]; });
    if (command == commands().end()) {
        err << "simrobot: unknown command " << words[0] << "\n";
        printUsage(err);
        return kExitUsage;
    }
    // The command's option set is passed so the parser knows which options this command takes.
    auto args = parseArguments({words.begin() + 1, words.end()}, command->options);
    // Zero unit names and two or more are both refused. This is what lets handlers call
    // Call::unit() without a bounds check.
    if (args && args->positional.size() != 1) {
        args = makeError(std::string(command->name) + " takes one unit name");
    }
    if (!args) {
        err << "simrobot: " << args.error().message << "\nusage: simrobot " << command->usage
            << "\n";
        return kExitUsage;
    }
    auto done = command->handler(Call{*args, out});
    if (!done) {
        err << "simrobot: " << done.error().message << "\n";
        // kUsageErrorCode from the option helpers maps to exit 2; any other handler error counts
        // as a refusal, exit 1.
        return done.error().code == kUsageErrorCode ? kExitUsage : kExitFailed;
    }
    return kExitOk;
}

}  // namespace lodestack::simrobot
