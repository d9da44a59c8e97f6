#pragma once
// The command line of lodestack: a subcommand and its options. Bad usage is a value
// whose message names the argument at fault; the program shows it and exits 2.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/core/settings/settings.h"
#include "platform/result.h"

namespace lodestack::console {

// What a dialog that reports a failure is answered with.
enum class OnError { Retry, End };

struct CommonOptions {
    bool json = false;
    OnError onError = OnError::Retry;
};

struct ArchiveArguments {
    std::string device;
    std::optional<corvath::DiscType> discType;  // the settings' when not given
    int copies = 1;
    bool verify = false;
    bool writeIndex = true;
    std::optional<std::string> jobName;
    std::vector<std::string> noteLines;
    std::vector<std::string> sources;
};

struct RestoreArguments {
    std::string device;
    corvath::RestoreMode mode = corvath::RestoreMode::OldPath;
    std::string destination;  // --to
    bool perDiscFolder = false;
    std::optional<corvath::FileSetting> onConflict;  // the settings' when not given
};

// Proves every file of the disc in a drive against its checksums (and the job's, with --job).
struct CheckArguments {
    std::string device;
    std::optional<std::string> job;  // a job ID of the database folder
};

struct DevicesArguments {};
struct JobsArguments {
    std::string mask;  // empty: every job
};
struct SearchArguments {
    std::string pattern;
};
struct ReportArguments {
    std::string job;
};
struct HelpRequest {};
struct VersionRequest {};

using ConsoleAction =
    std::variant<ArchiveArguments, RestoreArguments, CheckArguments, DevicesArguments,
                 JobsArguments, SearchArguments, ReportArguments, HelpRequest, VersionRequest>;

struct ConsoleCommand {
    CommonOptions common;
    ConsoleAction action;
};

// arguments: without the program name.
Result<ConsoleCommand> parseCommandLine(const std::vector<std::string>& arguments);

// The usage text printed by --help and after a usage error.
std::string usageText();

}  // namespace lodestack::console
