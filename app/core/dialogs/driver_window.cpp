/*
 * A job driver's dialog that owns a bus endpoint. It passes copy-data messages through routeReport
 * with its autoloader commands and accepted tools, and hands the result to the subclass hooks. Its
 * close box and Escape do nothing.
 */
#include "app/core/dialogs/driver_window.h"

#include <QCloseEvent>

#include "platform/bus/qt/qt_endpoint.h"

namespace lodestack::corvath {

DriverWindow::DriverWindow(std::initializer_list<Tool> acceptedTools, QWidget* parent)
    : QDialog(parent), m_acceptedTools(acceptedTools) {}

// Defined here, where QtEndpoint is complete, because the unique_ptr member needs the full type to
// delete it.
DriverWindow::~DriverWindow() = default;

Result<void> DriverWindow::openEndpoint(std::string_view title) {
    // A second call retitles the existing endpoint instead of opening another.
    if (m_endpoint) {
        return m_endpoint->setTitle(title);
    }
    auto opened = bus::QtEndpoint::open(title, nullptr);
    if (!opened) {
        return opened.error();
    }
    m_endpoint = std::move(opened.value());
    m_endpoint->setHandler([this](const bus::Message& message) -> std::int64_t {
        // Only copy-data is taken; a close request does not end a job.
        return message.kind == bus::Kind::CopyData ? receive(message) : 0;
    });
    return {};
}

std::optional<bus::Handle> DriverWindow::handle() const {
    return m_endpoint ? std::optional(m_endpoint->handle()) : std::nullopt;
}

std::int64_t DriverWindow::receive(const bus::Message& message) {
    const RoutedReport routed = routeReport(message, m_commands, m_acceptedTools);
    if (const auto* report = std::get_if<AutoloaderReport>(&routed)) {
        onAutoloaderReport(*report);
    } else if (const auto* report = std::get_if<ToolReport>(&routed)) {
        onToolReport(*report);
    }
    // The same answer is returned whether the message reached a hook or matched neither.
    return kReportTaken;
}

void DriverWindow::reject() {}

void DriverWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace lodestack::corvath
