#pragma once
// Checking one disc on demand: unspool --checksums reads every file of the disc in a
// drive and proves it against the disc's checksum list and the catalogue's hashes of
// the job; its reports are gathered here into good, bad and unreadable files. The
// caller owns the window that receives the reports and hands them to receive(); the
// run ends once, with its result, on the done callback.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/tools/tool_launcher.h"
#include "platform/bus/bus.h"
#include "platform/result.h"

namespace lodestack::catalogue {

struct DiscCheckRequest {
    std::string device;       // the drive holding the disc ("/dev/sr0", "sim:dvd1")
    std::string callerTitle;  // the window that receives unspool's reports
    // The job's kept index database, whose hashes are checked too; none: the disc's list.
    std::optional<std::filesystem::path> keptDatabase;
};

struct DiscCheckResult {
    std::string label;  // the disc's volume label, once read
    std::int64_t good = 0;
    std::vector<std::string> bad;  // paths on the disc whose bytes differ or that nothing lists
    std::vector<std::string> unreadable;  // paths on the disc that could not be read or are gone
    // Why the check could not be made: unspool's error word ("No checksums", "No disc",
    // "Database unsuited", ...) or what went wrong with unspool itself. Empty when made.
    std::string failure;

    bool made() const { return failure.empty(); }
    bool everyFileGood() const { return made() && bad.empty() && unreadable.empty(); }
};

class DiscCheckRun {
public:
    using Done = std::function<void(const DiscCheckResult&)>;
    using Progress = std::function<void(int percent)>;

    DiscCheckRun(corvath::ToolLauncher& launcher, Done done, Progress progress = {});
    ~DiscCheckRun();
    DiscCheckRun(const DiscCheckRun&) = delete;
    DiscCheckRun& operator=(const DiscCheckRun&) = delete;

    // An error when unspool cannot be started (done is not called then).
    Result<void> start(const DiscCheckRequest& request);
    bool running() const;
    // Every copy-data message of the caller's window; always answered 1.
    std::int64_t receive(const bus::Message& message);

    // unspool's parameter text for the request.
    static std::string parameters(const DiscCheckRequest& request);

private:
    struct State;
    corvath::ToolLauncher& m_launcher;
    std::shared_ptr<State> m_state;  // shared with the exit notice, which may come late
};

}  // namespace lodestack::catalogue
