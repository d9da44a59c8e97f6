/*
 * Reads a job description line by line. Each trimmed, non-empty line is tested against kLineRules
 * in table order, and the first rule that matches either sets a field of JobSettings or passes a
 * source path to the sink. A line that matches no rule is kept untrimmed as a pass-through line
 * and may also set the checksum switch. Numbers go through parseDecimal64, which holds an
 * out-of-range value at the nearest limit instead of overflowing.
 */
#include "tools/tallyman/job_description.h"

#include <cctype>
#include <limits>

#include "platform/text/text.h"
#include "tools/common/disc_checksums.h"

namespace lodestack::tallyman {
namespace {

bool matches(const LineRule& rule, std::string_view line) {
    if (rule.match == LineMatch::BeginsWith) {
        return line.starts_with(rule.text);
    }
    return line.find(rule.text) != std::string_view::npos;
}

// The value is the rest of the line after as many characters as the tested text has,
// counted from the line's start, wherever the text was found.
std::string valueAfter(const LineRule& rule, std::string_view line) {
    // Take "DiscSize = " (11 characters). The line "DiscSize = 4700" gives "4700". The line "X
    // DiscSize = 4700" gives "= 4700", which parseDecimal64 reads as 0.
    return std::string(line.substr(rule.text.size()));
}

void addArchivePath(const LineRule& rule, std::string_view line, const SourceSink& addSource) {
    if (line.ends_with('/')) {
        line.remove_suffix(1);
    }
    // substr past the line's end would throw; this returns without a path instead.
    if (line.size() < rule.text.size()) {
        return;
    }
    addSource(text::decodeLineSafePath(valueAfter(rule, line)));
}

void apply(const LineRule& rule, std::string_view line, JobSettings& job,
           const SourceSink& addSource) {
    switch (rule.effect) {
        case LineEffect::Title:
            job.title = valueAfter(rule, line);
            break;
        case LineEffect::LabelLine:
            // The label keeps the whole line, rule text included, since only its start was tested.
            job.labelLine = std::string(line);
            break;
        case LineEffect::DiscSize:
            job.discSize = parseDecimal64(valueAfter(rule, line));
            break;
        case LineEffect::FileSplitThreshold:
            job.fileSplitThreshold = parseDecimal64(valueAfter(rule, line));
            break;
        case LineEffect::FreeSpaceSplitThreshold:
            job.freeSpaceSplitThreshold = parseDecimal64(valueAfter(rule, line));
            break;
        case LineEffect::IndexFileName:
            job.indexFileName = valueAfter(rule, line);
            break;
        case LineEffect::ArchivePath:
            addArchivePath(rule, line, addSource);
            break;
        case LineEffect::SplitOn:
            job.splitOn = true;
            break;
        case LineEffect::SplitOff:
            job.splitOn = false;
            break;
        case LineEffect::IndexOn:
            job.indexOn = true;
            break;
        case LineEffect::IndexOff:
            job.indexOn = false;
            break;
        case LineEffect::AddIndexOn:
            job.addIndexOn = true;
            break;
        case LineEffect::AddIndexOff:
            job.addIndexOn = false;
            break;
    }
}

}  // namespace

JobSettings readJobDescription(const std::vector<std::string>& lines, const SourceSink& addSource) {
    JobSettings job;
    for (const std::string& rawLine : lines) {
        const std::string_view line = text::trimControl(rawLine);
        if (line.empty()) {
            continue;
        }
        const LineRule* rule = nullptr;
        // The first match wins, so order matters. "LabelDiscSize = 5" sets the label, not the disc
        // size, because "Label" is tested first.
        for (const LineRule& candidate : kLineRules) {
            if (matches(candidate, line)) {
                rule = &candidate;
                break;
            }
        }
        if (rule == nullptr) {
            // The writer reads the checksum switch from the disc list, so it passes through too.
            job.checksumsOn = tools::checksumsSwitch(line).value_or(job.checksumsOn);
            job.passThroughLines.push_back(rawLine);
        } else {
            apply(*rule, line, job, addSource);
        }
    }
    return job;
}

std::int64_t parseDecimal64(std::string_view text) {
    std::size_t pos = 0;
    // The cast keeps bytes above 127 from reaching isspace as negative values.
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate towards the sign so that the most negative value is reachable.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const int digit = text[pos] - '0';
        if (negative) {
            // Division truncates toward zero, which rounds these negative quotients up. The test
            // is therefore exact: value * 10 - digit stays at or above kMin exactly when value is
            // not below the quotient.
            if (value < (kMin + digit) / 10) {
                return kMin;
            }
            value = value * 10 - digit;
        } else {
            // With value 922337203685477580, digit 7 gives (kMax - 7) / 10 = 922337203685477580,
            // which is not exceeded, so 9223372036854775807 is stored. Digit 8 gives
            // 922337203685477579, so the result is held at kMax.
            if (value > (kMax - digit) / 10) {
                return kMax;
            }
            value = value * 10 + digit;
        }
    }
    // Digits stop at the first other character, so "12MB" gives 12 and "MB" gives 0.
    return value;
}

}  // namespace lodestack::tallyman
