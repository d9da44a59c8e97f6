#include "tools/kilnwrite/kilnwrite_run.h"

#include <array>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/text/text.h"
#include "recorder/recorder.h"
#include "tools/common/tool_common.h"
#include "tools/kilnwrite/disc_check.h"
#include "tools/kilnwrite/disc_writer.h"

namespace lodestack::kilnwrite {

namespace {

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

// The named file goes with the report, so the job ends with it in the memo instead
// of rewriting the disc forever.
void reportSourceProblem(const std::optional<SourceProblem>& problem, const std::string& discList,
                         Console& console, tools::Reporter& reporter) {
    const std::string named = problem ? problem->path : discList;
    if (problem) {
        console.error(problem->path + ": " + problem->reason);
    }
    reporter.report("", "Error", "Source", named);
}

// The disc's checksum list, kept beside the disc list for the catalogue. A disc whose
// list could not be kept fails: its job would otherwise lack the promised hashes.
bool keepHashes(WriterSession& session, const std::string& discList) {
    const DiscListSettings& settings = session.settings();
    if (!writesChecksumList(settings) || !settings.burn) {
        return true;
    }
    const std::filesystem::path hashes = hashesFileOf(discList);
    auto text = session.checksums.listText();
    auto saved = text ? fs::writeFileAtomically(hashes, *text) : Result<void>(text.error());
    if (!saved) {
        session.console.error(hashes.string() + ": " + saved.error().message);
        return false;
    }
    session.reporter.report("", "Hashes", hashes.string());
    return true;
}

// Last of all, once nothing can fail the disc any more: an image file takes the
// disc's name only now. A test write alone records nothing to name.
bool finishDisc(WriterSession& session) {
    if (!session.settings().burn) {
        return true;
    }
    auto finished = session.recorder.finishDisc();
    if (!finished) {
        session.console.error(finished.error().message);
    }
    return finished.ok();
}

Outcome checkAndWrite(WriterSession& session, const std::string& discList) {
    const CheckResult check = checkDisc(session);
    if (check == CheckResult::FailedSystem) {
        return {"Error", "System"};
    }
    if (check == CheckResult::Failed) {
        return {"Error", checkFailureWord(session.disc, session.settings().selectedType)};
    }
    return writeDisc(session) && keepHashes(session, discList) && finishDisc(session)
               ? Outcome{"OK", ""}
               : Outcome{"Error", "System"};
}

}  // namespace

int runKilnwrite(const tools::CommandLine& line, tools::Reporter& reporter) {
    Console console;

    const std::string source = line.value("--source").value_or("");
    auto discList = readDiscList(source);
    if (!discList || discList->tree.empty() || discList->tree.problem()) {
        reportSourceProblem(discList ? discList->tree.problem() : std::nullopt, source, console,
                            reporter);
        return tools::kReportOnlyExitCode;
    }

    recorder::RecorderLibrary library;
    ProgressRelay relay;
    const std::string target = line.value("--target").value_or("");
    auto recorder = openRecorder(library, target, console, relay);
    if (!recorder) {
        library.shutdown();
        reporter.report("", "Error", "Target", console.firstError());
        return tools::kReportOnlyExitCode;
    }

    const DiscListSettings& settings = discList->settings;
    WriterSession session{*discList,
                          settings.speedText.value_or(line.value("--speed").value_or("MAX")),
                          settings.label.value_or("MyDisc"),
                          *recorder,
                          console,
                          reporter,
                          {},
                          {}};
    relay.attach(&session);
    const Outcome outcome = checkAndWrite(session, source);
    relay.attach(nullptr);

    if (endTrayOpenAsked(line)) {
        reporter.report("", "TrayOpen", "");
        if (auto ejected = recorder->eject(); !ejected) {
            console.failure(Call::Eject, ejected.error(), recorder->lastStatus());
        }
    }
    recorder.reset();
    library.shutdown();
    // The cause goes with a failure, so the job can say it without the recorder's log.
    reporter.report("", outcome.item, outcome.value,
                    outcome.item == "Error" ? console.firstError() : std::string());
    return tools::kReportOnlyExitCode;
}

}  // namespace lodestack::kilnwrite
