/*
 * Backs the console's jobs, search and report commands. All three read the database folder named
 * in Setting.ini, which databaseFolder loads afresh on each call. runJobs lists jobs matching a
 * wildcard mask, runSearch passes a name mask to quarry's folder search, and runReport finds one
 * job in the full list and prints its summary, notes and written discs. Each output is an event
 * carrying JSON fields plus a one-line text.
 */
#include "console/catalogue_commands.h"

#include <QJsonObject>

#include "app/archive/screen/archive_report.h"
#include "app/catalogue/model/job_list.h"
#include "app/catalogue/model/job_summary.h"
#include "siblings/quarry/search/file_search.h"

namespace lodestack::console {

// Setting.ini is loaded on every call; runJobs may call this twice.
std::filesystem::path databaseFolder(const ConsoleContext& context) {
    return context.settings.load().system.databasePath;
}

catalogue::JobList listJobs(const ConsoleContext& context, const std::string& mask) {
    catalogue::JobList jobs;
    // An empty mask lists every job.
    jobs.list(databaseFolder(context), catalogue::WildcardMask(mask.empty() ? "*" : mask));
    return jobs;
}

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A result code with a known list text is shown translated; any other is shown as it is.
std::string resultText(const ConsoleContext& context, const std::string& result) {
    const auto key = catalogue::listResultKey(result);
    return key.empty() ? result : context.text(key);
}

}  // namespace

int runJobs(const JobsArguments& arguments, ConsoleContext& context) {
    const catalogue::JobList jobs = listJobs(context, arguments.mask);
    for (const auto& job : jobs.jobs()) {
        context.output.event("job",
                             {{"job", qs(job.jobId)},
                              {"name", qs(job.jobName)},
                              {"created", qs(job.createTime)},
                              {"result", qs(job.result)},
                              {"discType", qs(job.discType)},
                              {"discs", job.discs},
                              {"copies", qs(job.copies)},
                              {"files", job.dataQty},
                              {"sizeMb", job.dataSize},
                              {"comments", qs(job.comments)},
                              {"database", qs(job.databasePath.string())}},
                             job.jobId + "  " + job.createTime + "  " + job.discType + "  " +
                                 std::to_string(job.discs) + " disc(s) x " + job.copies + "  " +
                                 resultText(context, job.result));
    }
    // Finding no job still exits kExitDone, with a notice naming the folder searched.
    if (jobs.jobs().empty()) {
        context.output.notice("No job found in " + databaseFolder(context).string());
    }
    return kExitDone;
}

int runSearch(const SearchArguments& arguments, ConsoleContext& context) {
    quarry::SearchQuery query;
    query.nameMask = arguments.pattern;
    // Errors are printed first, and the hits that were found are still listed after them.
    const quarry::FolderSearch found = quarry::searchFolder(databaseFolder(context), query);
    for (const auto& error : found.errors) {
        context.output.error("search: " + error);
    }
    for (const auto& hit : found.hits) {
        // A file at the disc root has no folder and is shown by its name alone.
        const std::string path = hit.folder.empty() ? hit.name : hit.folder + "/" + hit.name;
        context.output.event(
            "hit",
            {{"job", qs(hit.jobId)},
             {"disc", qs(hit.discTitle)},
             {"path", qs(path)},
             {"size", static_cast<qint64>(hit.size)},
             {"date", qs(hit.date)}},
            hit.discTitle + "\t" + path + "\t" + std::to_string(hit.size) + "\t" + hit.date);
    }
    // No match returns kExitFailed rather than success.
    if (found.hits.empty()) {
        context.output.notice("No archived file matches " + arguments.pattern);
        return kExitFailed;
    }
    return kExitDone;
}

int runReport(const ReportArguments& arguments, ConsoleContext& context) {
    // Lists every job, then looks up the given id in that list.
    const catalogue::JobList jobs = listJobs(context, "");
    const catalogue::TJobInfo* job = jobs.find(arguments.job);
    if (!job) {
        context.output.error("report: " + arguments.job + ": no such job in " +
                             databaseFolder(context).string());
        // An unknown job counts as bad usage.
        return kExitUsage;
    }
    std::vector<std::string> lines{
        "Job: " + job->jobId,
        "Name: " + job->jobName,
        "Created: " + job->createTime,
        "Result: " + resultText(context, job->result),
        "Disc type: " + job->discType,
        "Discs: " + std::to_string(job->discs) + ", copies: " + job->copies,
        "Files: " + std::to_string(job->dataQty) + ", " + std::to_string(job->dataSize) + " MB",
    };
    for (const auto& comment : catalogue::commentLines(job->comments)) {
        lines.push_back("Note: " + comment);
    }
    // Disc lines are read from the job's own database file.
    for (const auto& disc : corvath::discInfoLines(job->databasePath)) {
        lines.push_back("Disc written: " + disc);
    }
    for (const auto& line : lines) {
        // Each line becomes its own report event, with the same text in both the JSON field and
        // the plain line.
        context.output.event("report", {{"text", qs(line)}}, line);
    }
    return kExitDone;
}

}  // namespace lodestack::console
