#pragma once
// What the three console tools share: their command line, the report message and
// its sending rule, and their text input files.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lodestack::tools {

struct OptionSpec {
    std::string_view name;  // lower case, "--caller"
    bool takesValue;
};

class CommandLine {
public:
    // argv[0] is skipped; option words are matched case-insensitively; a value word
    // is taken verbatim; an option without a value at the end is ignored.
    static CommandLine parse(int argc, const char* const* argv,
                             std::span<const OptionSpec> options);
    static CommandLine parse(const std::vector<std::string>& words,
                             std::span<const OptionSpec> options);

    // The first value given (later occurrences are ignored).
    std::optional<std::string> value(std::string_view option) const;
    // Every value given, in order (for options whose every occurrence counts).
    std::vector<std::string> values(std::string_view option) const;
    bool flag(std::string_view option) const;

private:
    std::map<std::string, std::vector<std::string>, std::less<>> m_values;
    std::map<std::string, bool, std::less<>> m_flags;
};

// The report record of one tool process. sender is rewritten at every report; key,
// item, value and value2 only when passed, else they keep the previous text.
class Reporter {
public:
    Reporter(std::string sender, std::optional<std::string> callerTitle);

    void report(std::optional<std::string> key, std::optional<std::string> item,
                std::optional<std::string> value = std::nullopt,
                std::optional<std::string> value2 = std::nullopt);

    // Writes a persistent field without sending (the next report carries it).
    void setKey(std::string key) { m_key = std::move(key); }
    void setValue(std::string value) { m_value = std::move(value); }

private:
    std::string m_sender;
    std::optional<std::string> m_caller;
    std::optional<std::uint32_t> m_window;  // the bus handle the last report went to: tried first
    std::string m_key, m_item, m_value, m_value2;
};

inline constexpr int kMaxReportAttempts = 5;

// The sender texts the receiver dispatches on; wire constants, not file names.
inline constexpr std::string_view kTallymanSender = "Tallyman.exe";
inline constexpr std::string_view kKilnwriteSender = "Kilnwrite.exe";
inline constexpr std::string_view kUnspoolSender = "Unspool.exe";

// Kilnwrite and Unspool tell their outcome only by reports and always exit with this.
inline constexpr int kReportOnlyExitCode = 0;

}  // namespace lodestack::tools
