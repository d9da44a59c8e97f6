/*
 * Turns each step of a run into a report on the channel and, for some steps, a line on the
 * console. Reports that carry numbers set them first through setKey or setValue and then report
 * with that field left as nullopt; the rest pass an empty key. Console lines end in CR LF, except
 * the percent line, which ends in a bare CR so that each new percent overwrites it.
 */
#include "tools/unspool/reports/unspool_reports.h"

#include <cstdio>

namespace lodestack::unspool {
namespace {

// For example, heading "Total Files" with 3 files of 1024 bytes gives "Total Files: 3    File
// Sizes: 1024" followed by CR LF.
std::string tallyLine(std::string_view heading, const Tally& tally) {
    return std::string(heading) + ": " + std::to_string(tally.files) +
           "    File Sizes: " + std::to_string(tally.bytes) + "\r\n";
}

std::string percentLine(int percent) {
    return "Percent: " + std::to_string(percent) + " %\r";
}

}  // namespace

void StandardConsole::print(std::string_view text) {
    // Flushed at once so that each percent line shows while copying goes on.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Every report rewrites value2 so that the second text of a "Split" or "CopyError"
// never rides along on a later report.
void UnspoolReports::send(std::string_view item, std::optional<std::string> value) {
    m_channel.report(std::string(), std::string(item), std::move(value), std::string());
}

void UnspoolReports::label(std::uint64_t totalMiB, const std::string& label) {
    m_channel.setKey(std::to_string(totalMiB));
    m_channel.report(std::nullopt, "Label", label, std::string());
}

void UnspoolReports::error(std::string_view word, const std::string& cause) {
    // The console line appears only when there is a cause; the report always goes out, with the
    // cause as its second value, even when it is empty.
    if (!cause.empty()) {
        m_console.print("Error: " + std::string(word) + ": " + cause + "\r\n");
    }
    m_channel.report(std::string(), "Error", std::string(word), cause);
}

void UnspoolReports::database(const std::string& createTime, const std::string& databasePath) {
    m_channel.report(createTime, "Database", databasePath, std::string());
}

void UnspoolReports::disc(std::int64_t largestDiscIndex, const std::string& jobName) {
    m_channel.setKey(std::to_string(largestDiscIndex));
    m_channel.report(std::nullopt, "Disc", jobName, std::string());
}

void UnspoolReports::quantityAndSize(std::int64_t dataQty, std::int64_t dataSize) {
    m_channel.setKey(std::to_string(dataQty));
    m_channel.setValue(std::to_string(dataSize));
    m_channel.report(std::nullopt, "QtySize", std::nullopt, std::string());
}

void UnspoolReports::checkEnd() {
    send("CheckEnd");
}

void UnspoolReports::restorePath(const std::string& folder) {
    send("RestorePath", folder);
}

void UnspoolReports::checkedFiles(const Tally& found) {
    m_channel.setKey(std::to_string(found.files));
    m_channel.setValue(std::to_string(found.bytes));
    m_channel.report(std::nullopt, "ChkEnd", std::nullopt, std::string());
}

void UnspoolReports::start(std::string_view phase) {
    // Resetting to 0 means the first progress call after a start is printed unless it also says 0.
    m_lastPercent = 0;
    m_console.print(percentLine(0));
    // The phase name rides as the key of the Start report, with an empty value and value2.
    m_channel.report(std::string(phase), "Start", std::string(), std::string());
}

void UnspoolReports::split(const std::string& discPath, const std::string& temporaryPath) {
    m_channel.report(std::string(), "Split", discPath, temporaryPath);
}

void UnspoolReports::progress(int percent) {
    // Repeated percentages are dropped, so a caller may call progress as often as it likes.
    if (percent == m_lastPercent) {
        return;
    }
    m_lastPercent = percent;
    m_console.print(percentLine(percent));
    m_channel.setValue(std::to_string(percent));
    m_channel.report(std::string(), "Progress", std::nullopt, std::string());
}

void UnspoolReports::copyError(std::uint64_t size, const std::string& discPath,
                               const std::string& destination, const std::string& cause) {
    m_channel.setKey(std::to_string(size));
    m_channel.report(std::nullopt, "CopyError", discPath, destination);
    // The CopyError report always goes first, with the size as its key and the disc path and
    // destination as its two values; the console line and the Cause report follow only when there
    // is a cause.
    if (!cause.empty()) {
        m_console.print("Not copied: " + discPath + ": " + cause + "\r\n");
        send("Cause", cause);
    }
}

void UnspoolReports::diskNoExist(const std::string& destination) {
    send("DiskNoExist", destination);
}

void UnspoolReports::combine(const std::string& segmentName) {
    // The name gets a leading "/": "big.iso" is sent as "/big.iso".
    send("Combine", "/" + segmentName);
}

void UnspoolReports::assembly(std::uint64_t size, const std::string& path) {
    m_channel.setKey(std::to_string(size));
    m_channel.report(std::nullopt, "Assembly", path, std::string());
}

void UnspoolReports::unverified(const std::string& discPath, const std::string& restoredPath) {
    // Printed on the console as well as reported on the channel.
    m_console.print("Unverified: " + discPath + " restored as " + restoredPath + "\r\n");
    m_channel.report(std::string(), "Unverified", discPath, restoredPath);
}

void UnspoolReports::restoredFiles(const Tally& restored) {
    m_channel.setKey(std::to_string(restored.files));
    m_channel.setValue(std::to_string(restored.bytes));
    m_channel.report(std::nullopt, "File", std::nullopt, std::string());
}

void UnspoolReports::verified(std::int64_t count) {
    m_channel.setKey(std::to_string(count));
    m_channel.report(std::nullopt, "Verified", std::string(), std::string());
}

void UnspoolReports::diskFull() {
    send("DiskFull");
}

void UnspoolReports::end() {
    send("End");
}

void UnspoolReports::printEnumerating() {
    m_console.print("Calculate Files and File Sizes. Please wait...\r\n");
}

void UnspoolReports::printTotals(const Tally& found) {
    m_console.print(tallyLine("Total Files", found));
}

void UnspoolReports::printEndLines(const Tally& copied, const std::optional<Tally>& abandoned,
                                   const Tally& notCopied) {
    m_console.print(tallyLine("Copy Files", copied));
    // The abandoned line appears only when the caller counted abandoned files.
    if (abandoned) {
        m_console.print(tallyLine("Abandoned Files", *abandoned));
    }
    m_console.print(tallyLine("NoCopy Files", notCopied));
}

void UnspoolReports::printVerified(std::int64_t verified,
                                   const std::optional<std::string>& listProblem) {
    // When the checksum list cannot be used, the reason is printed before the count.
    if (listProblem) {
        m_console.print("Checksum list unusable: " + *listProblem + "\r\n");
    }
    m_console.print("Verified Files: " + std::to_string(verified) + "\r\n");
}

void UnspoolReports::printCheckedFiles(const Tally& good, const Tally& bad,
                                       const Tally& unreadable) {
    m_console.print(tallyLine("Good Files", good));
    m_console.print(tallyLine("Bad Files", bad));
    m_console.print(tallyLine("Unreadable Files", unreadable));
}

}  // namespace lodestack::unspool
