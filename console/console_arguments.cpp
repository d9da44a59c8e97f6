/*
 * Turns the arguments after the program name into a ConsoleCommand. Help and version words are
 * caught first. Otherwise the subcommand picks an option table whose lambdas write straight into
 * that subcommand's argument struct. parseOptions adds the common --json and --on-error entries to
 * that table, applies each option as it is met, and returns the positionals, which a finishing
 * step then checks for that subcommand. Every usage fault comes back as an Error with code 2 for
 * the first bad argument, and nothing is printed here.
 */
#include "console/console_arguments.h"

#include <QString>
#include <charconv>
#include <functional>
#include <map>

#include "app/archive/screen/job_settings.h"

namespace lodestack::console {

namespace {

using corvath::DiscType;
using corvath::FileSetting;

// Code 2 is the bad-usage exit status that usageText lists.
Error usageError(std::string message) {
    return makeError(std::move(message), 2);
}

// One option of a subcommand: a switch takes no value, any other option one.
struct OptionSpec {
    bool takesValue = false;
    std::function<Result<void>(const std::string& value)> apply;
};
using OptionTable = std::map<std::string, OptionSpec, std::less<>>;

// from_chars must consume the whole string, so "3x" (stops at 'x'), " 3" and "" are refused, as is
// anything out of the kMinCopies to kMaxCopies range; copies is left untouched on failure.
Result<void> parseCopies(const std::string& value, int& copies) {
    int parsed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (error != std::errc{} || end != value.data() + value.size() ||
        parsed < corvath::kMinCopies || parsed > corvath::kMaxCopies) {
        return usageError("--copies: \"" + value + "\" is not a number from " +
                          std::to_string(corvath::kMinCopies) + " to " +
                          std::to_string(corvath::kMaxCopies));
    }
    copies = parsed;
    return {};
}

Result<void> checkJobName(const std::string& name) {
    // The length limit counts code points, not bytes: a name of 10 non-ASCII characters taking 20
    // UTF-8 bytes counts as 10.
    const std::u32string characters = QString::fromStdString(name).toStdU32String();
    if (characters.empty() || characters.size() > std::size_t(corvath::kJobNameMaxLength)) {
        return usageError("--name: \"" + name + "\" must have 1 to " +
                          std::to_string(corvath::kJobNameMaxLength) + " characters");
    }
    if (corvath::hasForbiddenNameCharacter(characters)) {
        return usageError("--name: \"" + name + "\" holds one of " +
                          std::string(corvath::kForbiddenNameCharacters));
    }
    return {};
}

// Only the exact lowercase words are accepted; "Retry" is a usage error.
Result<void> parseOnError(const std::string& value, OnError& onError) {
    if (value == "retry") {
        onError = OnError::Retry;
    } else if (value == "end") {
        onError = OnError::End;
    } else {
        return usageError("--on-error: \"" + value + "\" is not retry or end");
    }
    return {};
}

Result<void> parseConflict(const std::string& value, std::optional<FileSetting>& setting) {
    // Maps the user's words to FileSetting values; on an unknown word setting keeps whatever it
    // held before.
    static const std::map<std::string, FileSetting, std::less<>> kChoices{
        {"overwrite", FileSetting::OverWrite},
        {"rename", FileSetting::ChangeNewFile},
        {"skip", FileSetting::NoCopyFile}};
    const auto found = kChoices.find(value);
    if (found == kChoices.end()) {
        return usageError("--on-conflict: \"" + value + "\" is not overwrite, rename or skip");
    }
    setting = found->second;
    return {};
}

// Every lambda captures a by reference, so the table must not outlive the ArchiveArguments it
// fills; parseAction keeps both in one scope. A repeated value option overwrites the earlier one,
// except --note, which appends one line each time.
OptionTable archiveOptions(ArchiveArguments& a) {
    return {
        {"--device",
         {true,
          [&a](const std::string& v) -> Result<void> {
              a.device = v;
              return {};
          }}},
        {"--disc",
         {true,
          [&a](const std::string& v) -> Result<void> {
              a.discType = corvath::discTypeByName(v);
              if (!a.discType) {
                  return usageError("--disc: \"" + v + "\" is not CD, DVD, DVD DL, BD or BD DL");
              }
              return {};
          }}},
        {"--copies", {true, [&a](const std::string& v) { return parseCopies(v, a.copies); }}},
        {"--verify",
         {false,
          [&a](const std::string&) -> Result<void> {
              a.verify = true;
              return {};
          }}},
        {"--no-index-on-disc",
         {false,
          [&a](const std::string&) -> Result<void> {
              a.writeIndex = false;
              return {};
          }}},
        {"--name",
         {true,
          [&a](const std::string& v) -> Result<void> {
              // The name is stored before it is checked, but a failed check makes parseAction
              // return the error, so the stored name is never used.
              a.jobName = v;
              return checkJobName(v);
          }}},
        {"--note",
         {true,
          [&a](const std::string& v) -> Result<void> {
              a.noteLines.push_back(v);
              return {};
          }}},
    };
}

// oldPlace and to record which mode was actually named, since r.mode alone cannot tell its OldPath
// default from an explicit --old-place. When both are given, the later one sets mode but both
// flags end up true, and finishRestore refuses the pair.
OptionTable restoreOptions(RestoreArguments& r, bool& oldPlace, bool& to) {
    return {
        {"--device",
         {true,
          [&r](const std::string& v) -> Result<void> {
              r.device = v;
              return {};
          }}},
        {"--old-place",
         {false,
          [&r, &oldPlace](const std::string&) -> Result<void> {
              r.mode = corvath::RestoreMode::OldPath;
              oldPlace = true;
              return {};
          }}},
        {"--to",
         {true,
          [&r, &to](const std::string& v) -> Result<void> {
              r.mode = corvath::RestoreMode::SpecialPath;
              r.destination = v;
              to = true;
              return {};
          }}},
        {"--per-disc-folder",
         {false,
          [&r](const std::string&) -> Result<void> {
              r.perDiscFolder = true;
              return {};
          }}},
        {"--on-conflict",
         {true, [&r](const std::string& v) { return parseConflict(v, r.onConflict); }}},
    };
}

OptionTable checkOptions(CheckArguments& c) {
    return {
        {"--device",
         {true,
          [&c](const std::string& v) -> Result<void> {
              c.device = v;
              return {};
          }}},
        {"--job",
         {true,
          [&c](const std::string& v) -> Result<void> {
              // The job is kept as written; whether it exists is only looked up against the job
              // list when the check runs.
              c.job = v;
              return {};
          }}},
    };
}

// Walks the arguments after the subcommand: the common options and the table's go
// anywhere, "--" ends the options, everything else is positional.
Result<std::vector<std::string>> parseOptions(const std::vector<std::string>& arguments,
                                              std::size_t first, OptionTable table,
                                              CommonOptions& common) {
    // The table is a copy, so these additions never reach the caller's. emplace keeps an existing
    // key, so a subcommand table entry with the same name would take precedence; none of the
    // tables here has one.
    table.emplace("--json", OptionSpec{false, [&common](const std::string&) -> Result<void> {
                                           common.json = true;
                                           return {};
                                       }});
    table.emplace("--on-error", OptionSpec{true, [&common](const std::string& v) {
                                               return parseOnError(v, common.onError);
                                           }});
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = first; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" or any word not starting with '-' is positional, and after "--" every word
        // is: "-- --verify" yields the positional "--verify".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // For "--copies=3" the name is "--copies" and the value "3"; without '=' find gives npos
        // and substr keeps the whole argument as the name.
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const auto option = table.find(name);
        if (option == table.end()) {
            return usageError("unknown option: " + name);
        }
        std::string value;
        if (option->second.takesValue) {
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken even if it starts with '-': "--name --verify" makes
                // "--verify" the job name. The ++i keeps it from being read again as an option.
                value = arguments[++i];
            } else {
                return usageError(name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            // A switch given with '=' is refused, e.g. "--verify=yes".
            return usageError(name + " takes no value");
        }
        // The first option that fails to apply ends parsing; later arguments are not examined.
        if (auto applied = option->second.apply(value); !applied) {
            return applied.error();
        }
    }
    return positional;
}

Result<ConsoleAction> finishArchive(ArchiveArguments archive, std::vector<std::string> sources) {
    // The device is checked before the sources, so with both missing only the device is reported.
    if (archive.device.empty()) {
        return usageError("archive: --device is missing");
    }
    if (sources.empty()) {
        return usageError("archive: no SOURCE given");
    }
    archive.sources = std::move(sources);
    return ConsoleAction{std::move(archive)};
}

Result<ConsoleAction> finishRestore(RestoreArguments restore, bool oldPlace, bool to,
                                    const std::vector<std::string>& positional) {
    if (!positional.empty()) {
        return usageError("restore: unexpected argument: " + positional.front());
    }
    if (restore.device.empty()) {
        return usageError("restore: --device is missing");
    }
    // Equal flags cover both cases at once: neither mode given, or both given.
    if (oldPlace == to) {
        return usageError("restore: give either --old-place or --to FOLDER");
    }
    // "--to=" sets the SpecialPath mode with an empty folder, which is caught here.
    if (to && restore.destination.empty()) {
        return usageError("--to: the folder is empty");
    }
    if (oldPlace && restore.perDiscFolder) {
        return usageError("--per-disc-folder goes with --to, not with --old-place");
    }
    return ConsoleAction{std::move(restore)};
}

// The subcommands that take at most (or exactly) one positional argument.
Result<std::string> singleArgument(const std::string& command,
                                   const std::vector<std::string>& positional, bool required,
                                   const std::string& what) {
    // Only the second positional is named in the error, e.g. "jobs a b" reports "b".
    if (positional.size() > 1) {
        return usageError(command + ": unexpected argument: " + positional[1]);
    }
    if (positional.empty()) {
        if (required) {
            return usageError(command + ": " + what + " is missing");
        }
        return std::string();
    }
    return positional.front();
}

Result<ConsoleAction> parseAction(const std::string& command,
                                  const std::vector<std::string>& arguments,
                                  CommonOptions& common) {
    if (command == "archive") {
        ArchiveArguments archive;
        auto rest = parseOptions(arguments, 1, archiveOptions(archive), common);
        if (!rest) {
            return rest.error();
        }
        return finishArchive(std::move(archive), std::move(*rest));
    }
    if (command == "restore") {
        RestoreArguments restore;
        bool oldPlace = false;
        bool to = false;
        auto rest = parseOptions(arguments, 1, restoreOptions(restore, oldPlace, to), common);
        if (!rest) {
            return rest.error();
        }
        return finishRestore(std::move(restore), oldPlace, to, *rest);
    }
    if (command == "check") {
        CheckArguments check;
        auto rest = parseOptions(arguments, 1, checkOptions(check), common);
        if (!rest) {
            return rest.error();
        }
        if (!rest->empty()) {
            return usageError("check: unexpected argument: " + rest->front());
        }
        if (check.device.empty()) {
            return usageError("check: --device is missing");
        }
        return ConsoleAction{std::move(check)};
    }
    // One entry per subcommand that has no options of its own: whether its positional is required,
    // the name the positional is given in errors (empty when none is allowed), and how the action
    // is built from the value.
    struct Single {
        bool required;
        std::string what;
        std::function<ConsoleAction(std::string)> make;
    };
    static const std::map<std::string, Single, std::less<>> kSingles{
        {"devices", {false, "", [](std::string) { return ConsoleAction{DevicesArguments{}}; }}},
        {"jobs", {false, "MASK", [](std::string v) { return ConsoleAction{JobsArguments{v}}; }}},
        {"search",
         {true, "PATTERN", [](std::string v) { return ConsoleAction{SearchArguments{v}}; }}},
        {"report", {true, "JOB", [](std::string v) { return ConsoleAction{ReportArguments{v}}; }}},
    };
    const auto single = kSingles.find(command);
    if (single == kSingles.end()) {
        return usageError("unknown command: " + command);
    }
    // An empty table, so only --json and --on-error are accepted here.
    auto rest = parseOptions(arguments, 1, {}, common);
    if (!rest) {
        return rest.error();
    }
    // Without this test "devices" would accept one positional, since singleArgument allows one
    // when it is not required.
    if (single->second.what.empty() && !rest->empty()) {
        return usageError(command + ": unexpected argument: " + rest->front());
    }
    // An absent optional positional becomes an empty string, so "jobs" alone gives an empty mask.
    auto value = singleArgument(command, *rest, single->second.required, single->second.what);
    if (!value) {
        return value.error();
    }
    return single->second.make(std::move(*value));
}

}  // namespace

Result<ConsoleCommand> parseCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return usageError("no command given");
    }
    const std::string& command = arguments.front();
    // Only the first word is tested, so "archive --help" reaches parseOptions and fails as an
    // unknown option.
    if (command == "--help" || command == "-h" || command == "help") {
        return ConsoleCommand{{}, HelpRequest{}};
    }
    if (command == "--version") {
        // Help and version come back with default common options, since any later --json is never
        // parsed.
        return ConsoleCommand{{}, VersionRequest{}};
    }
    ConsoleCommand parsed;
    // parseAction gets the whole vector with the command still at the front, which is why every
    // parseOptions call starts at index 1.
    auto action = parseAction(command, arguments, parsed.common);
    if (!action) {
        return action.error();
    }
    parsed.action = std::move(*action);
    return parsed;
}

std::string usageText() {
    // This is only text; none of the behaviour it describes is enforced here, so the option tables
    // above and this text must be changed together.
    return "Usage:\n"
           "  lodestack archive --device DEV [--disc CD|DVD|DVD DL|BD|BD DL] [--copies N]\n"
           "                    [--verify] [--no-index-on-disc] [--name JOB] [--note TEXT]\n"
           "                    SOURCE...\n"
           "  lodestack restore --device DEV (--old-place | --to FOLDER [--per-disc-folder])\n"
           "                    [--on-conflict overwrite|rename|skip]\n"
           "  lodestack check --device DEV [--job JOB]\n"
           "  lodestack devices\n"
           "  lodestack jobs [MASK]\n"
           "  lodestack search PATTERN\n"
           "  lodestack report JOB\n"
           "  lodestack --help | --version\n"
           "\n"
           "DEV is a drive (/dev/sr0, sim:NAME) or autoloader:ROBOT-ID.\n"
           "Every command takes --json (one JSON object per event) and\n"
           "--on-error retry|end (how failure dialogs are answered; retry gives up after\n"
           "3 retries of the same disc).\n"
           "Exit status: 0 done, 1 the job failed, 2 bad usage, 130 the job was ended by\n"
           "Ctrl-C (a second Ctrl-C ends it at once, with the tools it started).\n";
}

}  // namespace lodestack::console
