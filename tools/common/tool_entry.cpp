/*
 * Gives each console tool one entry point. programName turns the sender text into the lower-case
 * program name, "Kilnwrite.exe" becoming "kilnwrite", and usageText builds the usage lines from
 * the tool's option table. An answered --help or --version ends the run with 0 before the command
 * line is parsed. Otherwise the parsed line and a Reporter aimed at the "--caller" window are
 * handed to the tool's run, whose result is the exit code.
 */
#include "tools/common/tool_entry.h"

#include <cctype>
#include <iostream>
#include <string>

#include "platform/version/program_info.h"

namespace lodestack::tools {

namespace {

// The sender text names the tool as its callers know it ("Tallyman.exe"); the
// program file is its lower-case stem.
std::string programName(std::string_view sender) {
    constexpr std::string_view kSuffix = ".exe";
    if (sender.ends_with(kSuffix)) {
        sender.remove_suffix(kSuffix.size());
    }
    std::string name;
    for (const char c : sender) {
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

std::string usageText(const std::string& program, std::span<const OptionSpec> options) {
    std::string usage = "Usage:\n  " + program;
    for (const OptionSpec& option : options) {
        // {"--caller", true} adds " [--caller VALUE]", and {"--checkdisc", false} adds "
        // [--checkdisc]".
        usage += " [" + std::string(option.name) + (option.takesValue ? " VALUE]" : "]");
    }
    return usage + "\n  " + program + " --help | --version\n";
}

}  // namespace

int enterTool(int argc, const char* const* argv, std::string_view sender,
              std::span<const OptionSpec> options, const ToolRun& run) {
    const std::string program = programName(sender);
    if (version::answerInfoRequest(argc, argv, program, usageText(program, options), std::cout)) {
        return 0;
    }
    const CommandLine line = CommandLine::parse(argc, argv, options);
    // Without "--caller" the reporter gets nullopt and sends nothing.
    Reporter reporter(std::string(sender), line.value("--caller"));
    return run(line, reporter);
}

}  // namespace lodestack::tools
