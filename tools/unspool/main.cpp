// unspool: restores the files of the disc in a drive.
#include "tools/common/tool_entry.h"
#include "tools/unspool/unspool_run.h"

namespace {

using namespace lodestack;

// The run's reports go through the tool's reporter.
class ToolReportChannel : public unspool::ReportChannel {
public:
    // Only a reference is kept, so the reporter must outlive the channel.
    explicit ToolReportChannel(tools::Reporter& reporter) : m_reporter(reporter) {}
    void setKey(std::string key) override { m_reporter.setKey(std::move(key)); }
    void setValue(std::string value) override { m_reporter.setValue(std::move(value)); }
    void report(std::optional<std::string> key, std::optional<std::string> item,
                std::optional<std::string> value, std::optional<std::string> value2) override {
        m_reporter.report(std::move(key), std::move(item), std::move(value), std::move(value2));
    }

private:
    tools::Reporter& m_reporter;
};

// The free space, console and channel live on the stack for the whole run, and openDiscDrive is
// handed over as the factory that turns a device id into a drive.
int restore(const tools::CommandLine& line, tools::Reporter& reporter) {
    ToolReportChannel channel(reporter);
    unspool::StatvfsFreeSpace freeSpace;
    unspool::StandardConsole console;
    const unspool::UnspoolPorts ports{unspool::openDiscDrive, freeSpace, channel, console};
    return unspool::runUnspool(line, ports);
}

}  // namespace

// restore is handed to enterTool together with unspool's sender and option table, and whatever
// enterTool returns is the exit status.
int main(int argc, char** argv) {
    return tools::enterTool(argc, argv, tools::kUnspoolSender, unspool::kOptions, restore);
}
