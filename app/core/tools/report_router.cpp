/*
 * Keeps the autoloader commands a driver has sent and sorts one incoming copy-data message into an
 * autoloader report, a tool report or nothing, checking the autoloader echo before the sender.
 */
#include "app/core/tools/report_router.h"

#include <algorithm>

namespace lodestack::corvath {

namespace {
constexpr std::size_t kSenderField = 0;
constexpr std::size_t kToolReportFields = 4;
}  // namespace

void AutoloaderCommands::sendPrimary(std::string command) {
    m_primary = std::move(command);
    // Clearing the flag makes awaited() return the primary command again.
    m_awaitingSecondary = false;
}

void AutoloaderCommands::sendSecondary(std::string command) {
    m_secondary = std::move(command);
    m_awaitingSecondary = true;
}

void AutoloaderCommands::clear() {
    *this = AutoloaderCommands{};
}

std::optional<Tool> toolBySender(std::string_view sender) {
    for (const auto& info : kTools) {
        // Traybot's sender is empty, so without this check an empty first field would name
        // traybot.
        if (!info.sender.empty() && info.sender == sender) {
            return info.tool;
        }
    }
    return std::nullopt;
}

RoutedReport routeReport(const bus::Message& message, const AutoloaderCommands& commands,
                         std::span<const Tool> acceptedTools) {
    if (message.kind != bus::Kind::CopyData) {
        return IgnoredReport{};
    }
    const auto fields = bus::decodeStrings(message.payload);
    if (!fields || fields->empty()) {
        return IgnoredReport{};
    }
    const auto& f = *fields;
    // An empty awaited command would match an empty echo: nothing was sent yet.
    if (!commands.awaited().empty() && f[0] == commands.awaited()) {
        // The result is the second field, or empty when the echo came alone.
        return AutoloaderReport{f[0], f.size() > 1 ? f[1] : std::string()};
    }
    const auto tool = toolBySender(f[kSenderField]);
    // A tool report needs sender, key, item and value: {"Tallyman.exe","k","i","v"} gives a
    // Tallyman report with empty value2 if Tallyman is accepted; three fields are ignored.
    if (!tool || f.size() < kToolReportFields ||
        std::find(acceptedTools.begin(), acceptedTools.end(), *tool) == acceptedTools.end()) {
        return IgnoredReport{};
    }
    return ToolReport{*tool, f[1], f[2], f[3], f.size() > 4 ? f[4] : std::string()};
}

}  // namespace lodestack::corvath
