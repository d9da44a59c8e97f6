#include "console/check_command.h"

#include <QJsonObject>
#include <QTimer>

#include "app/catalogue/check/disc_check_run.h"
#include "console/catalogue_commands.h"
#include "console/image_device.h"
#include "console/image_discs.h"

namespace lodestack::console {

namespace {

constexpr std::int64_t kReportTaken = 1;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// One disc of the device: what unspool reads it from, and for image files the
// image's name, which tells a script (and a person) which disc a file is on.
struct DiscToCheck {
    std::string target;
    std::string image;  // empty for a drive
};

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

// The disc in a drive, or every image of an image device (every copy: each is a
// disc whose health matters), which unspool reads by its absolute path.
Result<std::vector<DiscToCheck>> discsOf(const Result<corvath::DeviceRecord>& device) {
    if (!device) {
        return device.error();
    }
    const std::string& drive = (*device)->drive;
    if (!isImageDevice(drive)) {
        return std::vector<DiscToCheck>{{drive, {}}};
    }
    auto images = imagesOf(imageDevicePath(drive), isImageFolder(drive), ImageCopies::Every);
    if (!images) {
        return makeError("--device: " + images.error().message, kExitUsage);
    }
    std::vector<DiscToCheck> discs;
    for (const auto& image : *images) {
        discs.push_back({image.string(), image.filename().string()});
    }
    return discs;
}

// What the whole run found, over every disc checked.
struct CheckTotals {
    std::size_t discs = 0;
    std::size_t checked = 0;  // discs whose check could be made
    std::int64_t good = 0;
    std::size_t bad = 0;
    std::size_t unreadable = 0;
    catalogue::DiscCheckResult last;

    void add(const catalogue::DiscCheckResult& result) {
        checked += result.made() ? 1 : 0;
        good += result.good;
        bad += result.bad.size();
        unreadable += result.unreadable.size();
        last = result;
    }
    bool everyFileGood() const { return checked == discs && bad == 0 && unreadable == 0; }
};

void printFiles(ConsoleOutput& output, const char* kind, const std::vector<std::string>& paths,
                const std::string& image) {
    for (const std::string& path : paths) {
        QJsonObject fields{{"path", qs(path)}};
        std::string text = std::string(kind) + ": " + path;
        if (!image.empty()) {
            fields["image"] = qs(image);
            text += " (" + image + ")";
        }
        output.event(kind, fields, text);
    }
}

void reportDisc(const catalogue::DiscCheckResult& result, const DiscToCheck& disc,
                ConsoleOutput& output) {
    printFiles(output, "bad", result.bad, disc.image);
    printFiles(output, "unreadable", result.unreadable, disc.image);
    const std::string in = disc.image.empty() ? "" : " in " + disc.image;
    if (!result.made()) {
        output.error("check: the disc" + in + " could not be checked: " + result.failure);
        return;
    }
    output.notice("Disc " + result.label + in + ": " + std::to_string(result.good) + " good, " +
                  std::to_string(result.bad.size()) + " bad, " +
                  std::to_string(result.unreadable.size()) + " unreadable");
}

// One end event for the run. A single disc keeps its label and its failure; image
// files add how many images there were and how many could not be checked.
QJsonObject endFields(const CheckTotals& totals, bool imageFiles) {
    QJsonObject fields{{"good", static_cast<qint64>(totals.good)},
                       {"bad", static_cast<qint64>(totals.bad)},
                       {"unreadable", static_cast<qint64>(totals.unreadable)}};
    const std::size_t unchecked = totals.discs - totals.checked;
    if (totals.discs == 1) {
        fields["label"] = qs(totals.last.label);
        fields["failure"] = qs(totals.last.failure);
    } else {
        fields["failure"] = unchecked == 0
                                ? QString()
                                : qs(std::to_string(unchecked) + " of " +
                                     std::to_string(totals.discs) + " images were not checked");
    }
    if (imageFiles) {
        fields["images"] = static_cast<qint64>(totals.discs);
        fields["unchecked"] = static_cast<qint64>(unchecked);
    }
    return fields;
}

// The discs checked one after the other, each by a run of its own: a finished
// run's late exit notice then cannot end the next disc's check. Ctrl-C ends the
// run after the disc being checked.
class DiscChecks {
public:
    DiscChecks(ConsoleContext& context, JobSession& session, std::vector<DiscToCheck> discs,
               std::optional<std::filesystem::path> database)
        : m_context(context),
          m_session(session),
          m_discs(std::move(discs)),
          m_database(std::move(database)) {
        m_totals.discs = m_discs.size();
    }

    std::int64_t receive(const bus::Message& message) {
        return m_run ? m_run->receive(message) : kReportTaken;
    }
    void end() { m_ending = true; }
    const CheckTotals& totals() const { return m_totals; }
    // Ctrl-C came before every disc was checked.
    bool endedEarly() const { return m_ending && m_next < m_discs.size(); }

    void startNext() {
        if (m_ending || m_next == m_discs.size()) {
            m_session.finish();
            return;
        }
        const DiscToCheck& disc = m_discs[m_next++];
        m_run = std::make_unique<catalogue::DiscCheckRun>(
            m_context.launcher,
            [this, &disc](const catalogue::DiscCheckResult& result) { checked(disc, result); },
            [this](int percent) { showProgress(percent); });
        const catalogue::DiscCheckRequest request{disc.target, m_session.window().title(),
                                                  m_database};
        if (auto started = m_run->start(request); !started) {
            catalogue::DiscCheckResult failed;
            failed.failure = started.error().message;
            checked(disc, failed);
        }
    }

private:
    void checked(const DiscToCheck& disc, const catalogue::DiscCheckResult& result) {
        m_context.output.progress(std::nullopt);
        reportDisc(result, disc, m_context.output);
        m_totals.add(result);
        // The run that reports this is replaced only once it has returned.
        QTimer::singleShot(0, [this] { startNext(); });
    }

    // The whole run's share done: the discs before this one and this one's part.
    void showProgress(int percent) {
        const std::size_t done = (m_next - 1) * 100 + static_cast<std::size_t>(percent);
        m_context.output.progress(static_cast<int>(done / m_discs.size()));
    }

    ConsoleContext& m_context;
    JobSession& m_session;
    std::vector<DiscToCheck> m_discs;
    std::optional<std::filesystem::path> m_database;
    std::unique_ptr<catalogue::DiscCheckRun> m_run;
    std::size_t m_next = 0;
    bool m_ending = false;
    CheckTotals m_totals;
};

}  // namespace

int runCheck(const CheckArguments& arguments, ConsoleContext& context) {
    auto device = findDevice(arguments.device, context.deviceLookup());
    auto discs = discsOf(device);
    auto database = keptDatabase(arguments, context);
    const Error* failure = !discs ? &discs.error() : !database ? &database.error() : nullptr;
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
    DiscChecks checks(context, s, std::move(*discs), std::move(*database));
    s.window().setCopyDataReceiver(
        [&checks](const bus::Message& message) { return checks.receive(message); });
    s.ui().setEndButton([&checks] { checks.end(); });
    s.run([&checks] { checks.startNext(); });

    const CheckTotals& totals = checks.totals();
    const bool good = totals.everyFileGood();
    const int status = good ? kExitDone : checks.endedEarly() ? kExitInterrupted : kExitFailed;
    context.output.end(good ? "S" : "F", status,
                       endFields(totals, isImageDevice((*device)->drive)));
    return status;
}

}  // namespace lodestack::console
