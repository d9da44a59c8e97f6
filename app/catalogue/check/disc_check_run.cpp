/*
 * Runs one unspool disc check and collects its reports into a DiscCheckResult. start() launches
 * the tool with parameters() and marks the shared State as running. receive() routes each bus
 * message, keeps only unspool reports and passes them to State::onReport, which records the label,
 * per-file errors, the good count and progress. The run ends through State::finish on an "End" or
 * "Error" report or when the process exits; finish acts only while running, so done fires at most
 * once per start. The exit callback holds a weak_ptr and does nothing once the run object is gone.
 */
#include "app/catalogue/check/disc_check_run.h"

#include <array>
#include <charconv>

#include "app/core/tools/report_router.h"

namespace lodestack::catalogue {
namespace {

// receive() returns this for every message, including when no run is active or the message is not
// unspool's.
constexpr std::int64_t kReportTaken = 1;

// The second text of unspool's "CopyError" in a check: why the file is not good.
// Bytes that differ and files nothing lists are bad; any other reason means the
// disc could not give the file back.
bool isBadFile(const std::string& reason) {
    // Any other reason is filed as unreadable.
    return reason == "Differs" || reason == "Unlisted";
}

// "<device id>:/<path on the disc>" -> "<path on the disc>"
std::string pathOnDisc(const std::string& discPath, const std::string& device) {
    const std::string prefix = device + ":/";
    // Example: with device "sim:dvd1", "sim:dvd1:/a/b.txt" becomes "a/b.txt". Paths without the
    // prefix are kept whole.
    return discPath.starts_with(prefix) ? discPath.substr(prefix.size()) : discPath;
}

}  // namespace

struct DiscCheckRun::State {
    Done done;
    Progress progress;
    std::string device;
    DiscCheckResult result;
    bool running = false;

    void finish(std::string failure = {}) {
        // Makes finish a no-op on the second call, since both the "End" report and the exit notice
        // lead here.
        if (!running) {
            return;
        }
        running = false;
        result.failure = std::move(failure);
        done(result);
    }

    void onReport(const corvath::ToolReport& report) {
        if (report.item == "Label") {
            result.label = report.value;
        } else if (report.item == "CopyError") {
            (isBadFile(report.value2) ? result.bad : result.unreadable)
                .push_back(pathOnDisc(report.value, device));
        } else if (report.item == "Verified") {
            // The verified count comes in the key field. If it does not parse, from_chars leaves
            // good unchanged.
            std::from_chars(report.key.data(), report.key.data() + report.key.size(), result.good);
        } else if (report.item == "Progress") {
            int percent = 0;
            // Stays 0 when the value is not a number.
            std::from_chars(report.value.data(), report.value.data() + report.value.size(),
                            percent);
            if (progress) {
                progress(percent);
            }
        } else if (report.item == "Error") {
            // An empty error text becomes "Error" so that failure is non-empty and made() reports
            // false.
            finish(report.value.empty() ? std::string("Error") : report.value);
        } else if (report.item == "End") {
            finish();
        }
    }
};

DiscCheckRun::DiscCheckRun(corvath::ToolLauncher& launcher, Done done, Progress progress)
    : m_launcher(launcher), m_state(std::make_shared<State>()) {
    m_state->done = std::move(done);
    m_state->progress = std::move(progress);
}

DiscCheckRun::~DiscCheckRun() = default;

std::string DiscCheckRun::parameters(const DiscCheckRequest& request) {
    std::string text = corvath::callerParameter(request.callerTitle) + " --target " +
                       corvath::quoteArgument(request.device) + " --checksums";
    if (request.keptDatabase) {
        text += " --catalogue " + corvath::quoteArgument(request.keptDatabase->string());
    }
    return text;
}

Result<void> DiscCheckRun::start(const DiscCheckRequest& request) {
    if (m_state->running) {
        return makeError("a check is running");
    }
    m_state->device = request.device;
    // Clears the label, lists and failure left by any earlier run.
    m_state->result = {};
    // The exit notice ends a run whose tool ended without its last report.
    const std::weak_ptr<State> weak = m_state;
    // Must be true before the launcher can deliver the exit notice, or finish() would ignore that
    // notice.
    m_state->running = true;
    auto started = m_launcher.start(corvath::Tool::Unspool, parameters(request),
                                    [weak](const launch::ChildExit&) {
                                        if (const auto state = weak.lock()) {
                                            state->finish("unspool ended before the check did");
                                        }
                                    });
    if (!started) {
        // Resets running without calling finish, so done is not called when the launch fails.
        m_state->running = false;
        return started.error();
    }
    return {};
}

bool DiscCheckRun::running() const {
    return m_state->running;
}

std::int64_t DiscCheckRun::receive(const bus::Message& message) {
    if (!m_state->running) {
        return kReportTaken;
    }
    static constexpr std::array<corvath::Tool, 1> kAccepted{corvath::Tool::Unspool};
    // Only unspool reports are accepted; the empty AutoloaderCommands set lets no autoloader
    // command through. Other routed variants are ignored below.
    const auto routed = corvath::routeReport(message, corvath::AutoloaderCommands{}, kAccepted);
    if (const auto* report = std::get_if<corvath::ToolReport>(&routed)) {
        m_state->onReport(*report);
    }
    return kReportTaken;
}

}  // namespace lodestack::catalogue
