#include "platform/bus/bus.h"
#include "tools/common/tool_common.h"

namespace lodestack::tools {

// An empty title names no window the tool could mean, so it counts as no caller.
Reporter::Reporter(std::string sender, std::optional<std::string> callerTitle)
    : m_sender(std::move(sender)),
      m_caller(callerTitle && !callerTitle->empty() ? std::move(callerTitle) : std::nullopt) {}

void Reporter::report(std::optional<std::string> key, std::optional<std::string> item,
                      std::optional<std::string> value, std::optional<std::string> value2) {
    if (!m_caller) {
        return;
    }
    const auto keep = [](std::string& field, std::optional<std::string>& given) {
        if (given) {
            field = std::move(*given);
        }
    };
    keep(m_key, key);
    keep(m_item, item);
    keep(m_value, value);
    keep(m_value2, value2);
    const bus::Message message = bus::copyData({m_sender, m_key, m_item, m_value, m_value2});
    // The window is looked up afresh at every attempt: it may have been replaced.
    for (int attempt = 0; attempt < kMaxReportAttempts; ++attempt) {
        m_window = bus::findWindow(*m_caller, m_window);
        if (!m_window) {
            return;
        }
        if (bus::send(*m_window, message) != 0) {
            return;
        }
    }
}

}  // namespace lodestack::tools
