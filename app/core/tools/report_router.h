#pragma once
// Routing the copy-data a driver window receives: an autoloader report is
// recognised by its echo equal, byte for byte, to the command sent last (the
// primary command, or the secondary one while it is awaited); anything else is a
// tool report recognised by its exact sender, or ignored. Every message is answered 1.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/core/tools/tool_launcher.h"
#include "platform/bus/bus.h"

namespace lodestack::corvath {

inline constexpr std::int64_t kReportTaken = 1;

struct AutoloaderReport {
    std::string echo;
    std::string result;
};

// The report of the console tools: sender, key, item, value and the second text
// that some reports carry.
struct ToolReport {
    Tool tool = Tool::Tallyman;
    std::string key;
    std::string item;
    std::string value;
    std::string value2;
};

struct IgnoredReport {};

using RoutedReport = std::variant<IgnoredReport, AutoloaderReport, ToolReport>;

// The commands a driver has sent to the autoloader tool.
class AutoloaderCommands {
public:
    void sendPrimary(std::string command);
    void sendSecondary(std::string command);
    void clear();

    const std::string& primary() const { return m_primary; }
    const std::string& secondary() const { return m_secondary; }
    bool awaitingSecondary() const { return m_awaitingSecondary; }
    const std::string& awaited() const { return m_awaitingSecondary ? m_secondary : m_primary; }

private:
    std::string m_primary;
    std::string m_secondary;
    bool m_awaitingSecondary = false;
};

std::optional<Tool> toolBySender(std::string_view sender);

// Decides where one message goes; only tools in acceptedTools are routed.
RoutedReport routeReport(const bus::Message& message, const AutoloaderCommands& commands,
                         std::span<const Tool> acceptedTools);

}  // namespace lodestack::corvath
