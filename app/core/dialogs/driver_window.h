#pragma once
// The window of a job driver: it receives the reports of the tools it started,
// routes them (autoloader report by echo, tool report by sender) and ignores its
// close box: a job ends only through its end button.

#include <QDialog>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "app/core/tools/report_router.h"
#include "platform/bus/bus.h"
#include "platform/result.h"

namespace lodestack::bus {
class QtEndpoint;
}

namespace lodestack::corvath {

class DriverWindow : public QDialog {
    Q_OBJECT
public:
    DriverWindow(std::initializer_list<Tool> acceptedTools, QWidget* parent = nullptr);
    ~DriverWindow() override;

    // Opens the window's endpoint under its caption; the console tools find the
    // window by this title, so it must not change while a tool runs.
    Result<void> openEndpoint(std::string_view title);
    std::optional<bus::Handle> handle() const;

    AutoloaderCommands& autoloaderCommands() { return m_commands; }

    // Routes one copy-data message; the answer is always 1.
    std::int64_t receive(const bus::Message& message);

public slots:
    void reject() override;  // Escape does not end a job either

protected:
    void closeEvent(QCloseEvent* event) override;
    virtual void onAutoloaderReport(const AutoloaderReport& report) = 0;
    virtual void onToolReport(const ToolReport& report) = 0;

private:
    std::vector<Tool> m_acceptedTools;
    AutoloaderCommands m_commands;
    std::unique_ptr<bus::QtEndpoint> m_endpoint;
};

}  // namespace lodestack::corvath
