/*
 * Implements the console mode of the search tools. It parses command-line words into a search
 * request, runs the folder search and prints the hits either as tab-separated lines or as an
 * indented JSON array. runConsole ties these steps together, writes parse errors and per-job
 * errors to the error stream and chooses the exit code from the outcome. parseSize and isDate
 * check the filter values before any database is opened.
 */
#include "siblings/quarry/search/console_search.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <ostream>

namespace lodestack::quarry {
namespace {

constexpr const char* kUsage =
    "usage: --query MASK [--min-size N[K|M|G]] [--max-size N[K|M|G]] [--from yyyy-mm-dd] "
    "[--to yyyy-mm-dd] [--json] LOCATION";

// Tabs and line breaks inside a name would break the line format.
std::string tabbedField(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            // The backslash itself is escaped, so an escaped tab, written as a backslash followed
            // by t, can be told apart from a name that really contains a backslash followed by t.
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

bool wantsConsole(const std::vector<std::string>& arguments) {
    // Any word equal to --query switches to console mode, even when it stands where another
    // option's value would go.
    return std::find(arguments.begin(), arguments.end(), "--query") != arguments.end();
}

std::optional<std::uint64_t> parseSize(std::string_view text) {
    std::uint64_t value = 0;
    // For an unsigned target, from_chars accepts no sign and no leading space; it stops at the
    // first non-digit, which leaves the unit suffix in the rest of the text.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    // Whatever follows the digits must be exactly one unit letter or nothing, so 12X and 12KB give
    // no value.
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    int shift = 0;
    if (unit == "K" || unit == "k") {
        shift = 10;
    } else if (unit == "M" || unit == "m") {
        shift = 20;
    } else if (unit == "G" || unit == "g") {
        shift = 30;
    } else if (!unit.empty()) {
        return std::nullopt;
    }
    // The value must still fit after the shift, or high bits would be lost; with G the largest
    // accepted number is 2^34-1.
    if (shift > 0 && value > (UINT64_MAX >> shift)) {
        return std::nullopt;
    }
    // For example, 2K gives 2 << 10 = 2048 and 1G gives 1 << 30 = 1073741824.
    return value << shift;
}

Result<ConsoleRequest> parseConsoleRequest(const std::vector<std::string>& arguments) {
    ConsoleRequest request;
    bool hasQuery = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const bool takesValue = word == "--query" || word == "--min-size" || word == "--max-size" ||
                                word == "--from" || word == "--to";
        // An option that takes a value is refused when it is the last word, before the ++i below
        // could read past the end.
        if (takesValue && i + 1 >= arguments.size()) {
            return makeError(word + " needs a value");
        }
        if (word == "--json") {
            request.json = true;
        } else if (word == "--query") {
            // When --query or a size or date option is repeated, the last value wins.
            request.query.nameMask = arguments[++i];
            hasQuery = true;
        } else if (word == "--min-size" || word == "--max-size") {
            const auto size = parseSize(arguments[++i]);
            if (!size) {
                return makeError(word + ": not a size: " + arguments[i]);
            }
            (word == "--min-size" ? request.query.minSize : request.query.maxSize) = *size;
        } else if (word == "--from" || word == "--to") {
            if (!isDate(arguments[++i])) {
                return makeError(word + ": not a date (yyyy-mm-dd): " + arguments[i]);
            }
            (word == "--from" ? request.query.fromDate : request.query.toDate) = arguments[i];
        } else if (word.starts_with("--")) {
            return makeError("unknown option " + word);
        } else if (request.location.empty()) {
            request.location = word;
        } else {
            return makeError("more than one location: " + word);
        }
    }
    // Both a query and a location are required; when either is missing, the usage text becomes the
    // error message.
    if (!hasQuery || request.location.empty()) {
        return makeError(kUsage);
    }
    return request;
}

void writeTabbed(std::ostream& out, const std::vector<SearchHit>& hits) {
    for (const auto& hit : hits) {
        // The size is printed as a plain number and needs no escaping; the job ID, disc index and
        // database path appear only in the JSON form.
        out << tabbedField(hit.jobName) << '\t' << tabbedField(hit.discTitle) << '\t'
            << tabbedField(hit.folder) << '\t' << tabbedField(hit.name) << '\t' << hit.size << '\t'
            << tabbedField(hit.date) << '\n';
    }
}

void writeJson(std::ostream& out, const std::vector<SearchHit>& hits) {
    QJsonArray array;
    for (const auto& hit : hits) {
        array.append(QJsonObject{{"job", qs(hit.jobName)},
                                 {"jobId", qs(hit.jobId)},
                                 {"disc", qs(hit.discTitle)},
                                 {"discIndex", static_cast<qint64>(hit.discIndex)},
                                 {"folder", qs(hit.folder)},
                                 {"name", qs(hit.name)},
                                 {"size", static_cast<qint64>(hit.size)},
                                 {"date", qs(hit.date)},
                                 {"database", qs(hit.database.string())}});
    }
    out << QJsonDocument(array).toJson(QJsonDocument::Indented).toStdString();
}

int runConsole(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const auto request = parseConsoleRequest(arguments);
    // A bad command line returns 2 before any database is opened.
    if (!request) {
        err << request.error().message << '\n';
        return 2;
    }
    const auto search = searchFolder(request->location, request->query);
    for (const auto& error : search.errors) {
        err << error << '\n';
    }
    // A location without any job database is reported, and then the output is empty and the exit
    // code is 1, as for a search with no hits.
    if (search.jobsSearched == 0) {
        err << "no job database in " << request->location << '\n';
    }
    if (request->json) {
        writeJson(out, search.hits);
    } else {
        writeTabbed(out, search.hits);
    }
    // Per-job read errors do not affect the exit code, so hits from the other jobs still give 0.
    return search.hits.empty() ? 1 : 0;
}

}  // namespace lodestack::quarry
