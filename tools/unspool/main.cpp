#include <string>
#include <vector>

#include "tools/common/tool_common.h"
#include "tools/unspool/unspool_run.h"

namespace {

using namespace lodestack;

class ToolReportChannel : public unspool::ReportChannel {
public:
    explicit ToolReportChannel(std::optional<std::string> caller)
        : m_reporter(std::string(tools::kUnspoolSender), std::move(caller)) {}
    void setKey(std::string key) override { m_reporter.setKey(std::move(key)); }
    void setValue(std::string value) override { m_reporter.setValue(std::move(value)); }
    void report(std::optional<std::string> key, std::optional<std::string> item,
                std::optional<std::string> value, std::optional<std::string> value2) override {
        m_reporter.report(std::move(key), std::move(item), std::move(value), std::move(value2));
    }

private:
    tools::Reporter m_reporter;
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv, argv + argc);
    unspool::installSimReadFaults();
    ToolReportChannel channel(unspool::callerOf(words));
    unspool::StatvfsFreeSpace freeSpace;
    unspool::StandardConsole console;
    const unspool::UnspoolPorts ports{unspool::openDiscDrive, freeSpace, channel, console};
    return unspool::runUnspool(words, ports);
}
