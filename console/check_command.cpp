#include "console/check_command.h"

#include <QJsonObject>

#include "app/catalogue/check/disc_check_run.h"
#include "console/catalogue_commands.h"

namespace lodestack::console {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The job's kept index database; none without --job.
Result<std::optional<std::filesystem::path>> keptDatabase(const CheckArguments& arguments,
                                                          const ConsoleContext& context) {
    if (!arguments.job) {
        return std::optional<std::filesystem::path>();
    }
    const catalogue::JobList jobs = listJobs(context, "");
    const catalogue::TJobInfo* job = jobs.find(*arguments.job);
    if (!job) {
        return makeError(*arguments.job + ": no such job in " + databaseFolder(context).string(),
                         kExitUsage);
    }
    return std::optional(job->databasePath);
}

void printFiles(ConsoleOutput& output, const char* kind, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        output.event(kind, {{"path", qs(path)}}, std::string(kind) + ": " + path);
    }
}

int reportResult(const catalogue::DiscCheckResult& result, ConsoleContext& context) {
    ConsoleOutput& output = context.output;
    printFiles(output, "bad", result.bad);
    printFiles(output, "unreadable", result.unreadable);
    if (!result.made()) {
        output.error("check: the disc could not be checked: " + result.failure);
    } else {
        output.notice("Disc " + result.label + ": " + std::to_string(result.good) + " good, " +
                      std::to_string(result.bad.size()) + " bad, " +
                      std::to_string(result.unreadable.size()) + " unreadable");
    }
    const bool good = result.everyFileGood();
    const int status = good ? kExitDone : kExitFailed;
    output.end(good ? "S" : "F", status,
               {{"label", qs(result.label)},
                {"good", static_cast<qint64>(result.good)},
                {"bad", static_cast<int>(result.bad.size())},
                {"unreadable", static_cast<int>(result.unreadable.size())},
                {"failure", qs(result.failure)}});
    return status;
}

}  // namespace

int runCheck(const CheckArguments& arguments, ConsoleContext& context) {
    auto device = findDevice(arguments.device, context.deviceLookup());
    auto database = keptDatabase(arguments, context);
    const Error* failure = !device ? &device.error() : !database ? &database.error() : nullptr;
    if (failure) {
        context.output.error("check: " + failure->message);
        return failure->code == kExitUsage ? kExitUsage : kExitFailed;
    }
    if ((*device)->drive.empty()) {
        context.output.error("check: " + arguments.device + " names no drive to read a disc in");
        return kExitUsage;
    }
    auto session = JobSession::open(context, "check");
    if (!session) {
        context.output.error("check: " + session.error().message);
        return kExitFailed;
    }
    JobSession& s = **session;
    catalogue::DiscCheckResult outcome;
    catalogue::DiscCheckRun run(
        context.launcher,
        [&](const catalogue::DiscCheckResult& result) {
            outcome = result;
            s.finish();
        },
        [&context](int percent) { context.output.progress(percent); });
    s.window().setCopyDataReceiver(
        [&run](const bus::Message& message) { return run.receive(message); });
    const catalogue::DiscCheckRequest request{(*device)->drive, s.window().title(), *database};
    s.run([&] {
        if (auto started = run.start(request); !started) {
            outcome.failure = started.error().message;
            s.finish();
        }
    });
    context.output.progress(std::nullopt);
    return reportResult(outcome, context);
}

}  // namespace lodestack::console
