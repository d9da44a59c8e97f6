/*
 * Parses the fault settings of a virtual drive. parseRanges and formatRanges turn OFFSET:LENGTH
 * lists into ByteRange values and back. applyFaultSetting routes one key to its parser and stores
 * the result in DriveFaults; on failure it returns an error text that names the key and the bad
 * value.
 */
#include "platform/virtual/drive_faults.h"

#include "platform/text/whole_number.h"

namespace lodestack::simdev {

namespace {

bool isYes(std::string_view value) {
    return value == "yes" || value == "true" || value == "1";
}
bool isNo(std::string_view value) {
    return value == "no" || value == "false" || value == "0";
}

// A value turns the switch on when it is the key's own word or a yes word, and off when it is a no
// word, "pass" or empty; anything else is an error. For verify, both "fail" and "1" give true, and
// "pass" gives false.
Result<bool> parseSwitch(std::string_view key, std::string_view value, std::string_view onWord) {
    if (value == onWord || isYes(value)) {
        return true;
    }
    if (isNo(value) || value == "pass" || value.empty()) {
        return false;
    }
    return makeError("fault " + std::string(key) + ": \"" + std::string(value) + "\" is not " +
                     std::string(onWord) + " or no");
}

}  // namespace

Result<std::vector<ByteRange>> parseRanges(std::string_view text) {
    std::vector<ByteRange> ranges;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // With no comma left, the rest of the text is consumed. A trailing comma, as in "0:2048,",
        // therefore ends the loop with nothing more to parse and is accepted.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const std::size_t colon = item.find(':');
        const auto offset = text::parseWhole<std::uint64_t>(item.substr(0, colon));
        // Without a colon the length stays nullopt, so "4096" alone is rejected below, as is
        // "4096:0".
        const auto length = colon == std::string_view::npos
                                ? std::nullopt
                                : text::parseWhole<std::uint64_t>(item.substr(colon + 1));
        if (!offset || !length || *length == 0) {
            return makeError("\"" + std::string(item) +
                             "\" is not OFFSET:LENGTH in bytes with a length above 0");
        }
        ranges.push_back({*offset, *length});
    }
    return ranges;
}

std::string formatRanges(const std::vector<ByteRange>& ranges) {
    std::string text;
    for (const ByteRange& range : ranges) {
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(range.offset) + ':' + std::to_string(range.length);
    }
    return text;
}

Result<void> applyFaultSetting(DriveFaults& faults, std::string_view key, std::string_view value) {
    if (key == kFaultWriteFailAt) {
        const auto percent = text::parseWhole<std::uint64_t>(value);
        // The tests show parseWhole refusing "-1" and "3x", and this check refusing 101; both 0
        // and 100 are accepted.
        if (!percent || *percent > 100) {
            return makeError("fault write-fail-at: \"" + std::string(value) +
                             "\" is not a percentage from 0 to 100");
        }
        faults.writeFailAtPercent = static_cast<int>(*percent);
        return {};
    }
    if (key == kFaultVerify || key == kFaultTypeFlaps) {
        // verify turns on with "fail" and type-flaps with "yes". The ternary after the check picks
        // which member receives the value, so one branch serves both keys.
        auto on = parseSwitch(key, value, key == kFaultVerify ? "fail" : "yes");
        if (!on) {
            return on.error();
        }
        (key == kFaultVerify ? faults.verifyFails : faults.typeFlaps) = *on;
        return {};
    }
    if (key == kFaultStallMs) {
        const auto ms = text::parseWhole<std::uint64_t>(value);
        // The cap of one day, 86,400,000 ms, keeps the value inside the uint32_t it is cast to.
        if (!ms || *ms > 24ull * 3600 * 1000) {
            return makeError("fault stall-ms: \"" + std::string(value) +
                             "\" is not a number of milliseconds");
        }
        faults.stallMs = static_cast<std::uint32_t>(*ms);
        return {};
    }
    if (key == kFaultStall || key == kFaultUnreadable) {
        auto ranges = parseRanges(value);
        if (!ranges) {
            return makeError("fault " + std::string(key) + ": " + ranges.error().message);
        }
        auto& target = key == kFaultStall ? faults.stalled : faults.unreadable;
        // The new ranges are appended rather than replacing the old ones. Setting "unreadable" to
        // "0:2048" and then to "4096:1" leaves both ranges.
        target.insert(target.end(), ranges->begin(), ranges->end());
        return {};
    }
    return makeError("unknown fault \"" + std::string(key) +
                     "\" (known: write-fail-at, verify, stall, stall-ms, unreadable, type-flaps)");
}

}  // namespace lodestack::simdev
