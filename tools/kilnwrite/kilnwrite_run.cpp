#include "tools/kilnwrite/kilnwrite_run.h"

#include <array>

#include "platform/fs/folders.h"
#include "platform/text/text.h"
#include "recorder/recorder.h"
#include "tools/common/tool_common.h"
#include "tools/kilnwrite/disc_check.h"
#include "tools/kilnwrite/disc_writer.h"

namespace lodestack::kilnwrite {

namespace {

constexpr std::array<tools::OptionSpec, 6> kOptions{{
    {"--caller", true},
    {"--action", true},
    {"--source", true},
    {"--target", true},
    {"--speed", true},
    {"--endtrayopen", true},
}};

struct Outcome {
    std::string item;
    std::string value;
};

// Every "--endtrayopen" counts; "true" or "yes" in any case switches it on.
bool endTrayOpenAsked(const tools::CommandLine& line) {
    for (const std::string& value : line.values("--endtrayopen")) {
        const std::string lowered = text::toLowerAscii(value);
        if (lowered == "true" || lowered == "yes") {
            return true;
        }
    }
    return false;
}

std::filesystem::path recorderLogFile() {
    return fs::dataFolder() / "Log" / "StarBurn.txt";
}

// A device id that is no recorder gives no recorder, without a word on the console.
std::unique_ptr<recorder::Recorder> openRecorder(recorder::RecorderLibrary& library,
                                                 const std::string& target, Console& console,
                                                 ProgressRelay& relay) {
    if (!recorder::isRecorderDevice(target)) {
        return nullptr;
    }
    if (auto started = library.start(recorderLogFile()); !started) {
        console.failure(Call::Start, started.error(), {});
    }
    auto opened = library.open(target, [&relay](recorder::ProgressEvent event, std::uint64_t a,
                                                std::uint64_t b) { relay(event, a, b); });
    if (!opened) {
        console.failure(Call::Open, opened.error(), {});
        return nullptr;
    }
    return std::move(*opened);
}

Outcome checkAndWrite(WriterSession& session) {
    const CheckResult check = checkDisc(session);
    if (check == CheckResult::FailedSystem) {
        return {"Error", "System"};
    }
    if (check == CheckResult::Failed) {
        return {"Error", checkFailureWord(session.disc, session.settings().selectedType)};
    }
    return writeDisc(session) ? Outcome{"OK", ""} : Outcome{"Error", "System"};
}

}  // namespace

int runKilnwrite(const std::vector<std::string>& words) {
    const tools::CommandLine line = tools::CommandLine::parse(words, kOptions);
    tools::Reporter reporter(kSender, line.value("--caller"));
    Console console;

    auto discList = readDiscList(line.value("--source").value_or(""));
    if (!discList || discList->tree.empty()) {
        reporter.report("", "Error", "Source");
        return 0;
    }

    recorder::RecorderLibrary library;
    ProgressRelay relay;
    const std::string target = line.value("--target").value_or("");
    auto recorder = openRecorder(library, target, console, relay);
    if (!recorder) {
        library.shutdown();
        reporter.report("", "Error", "Target");
        return 0;
    }

    const DiscListSettings& settings = discList->settings;
    WriterSession session{*discList,
                          settings.speedText.value_or(line.value("--speed").value_or("MAX")),
                          settings.label.value_or("MyDisc"),
                          *recorder,
                          console,
                          reporter,
                          {}};
    relay.attach(&session);
    const Outcome outcome = checkAndWrite(session);
    relay.attach(nullptr);

    if (endTrayOpenAsked(line)) {
        reporter.report("", "TrayOpen", "");
        if (auto ejected = recorder->eject(); !ejected) {
            console.failure(Call::Eject, ejected.error(), recorder->lastStatus());
        }
    }
    recorder.reset();
    library.shutdown();
    reporter.report("", outcome.item, outcome.value);
    return 0;
}

}  // namespace lodestack::kilnwrite
