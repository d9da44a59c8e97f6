#pragma once
// Everything unspool tells its caller and the person at the console: the report
// items in one place, numbers written into the persistent fields just before the
// report that carries them, and the console lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lodestack::unspool {

// The report record as the tool sees it; the real one sends through tools::Reporter,
// tests record what was sent.
class ReportChannel {
public:
    virtual ~ReportChannel() = default;
    // Persistent fields: written now, carried by the next report that omits them.
    virtual void setKey(std::string key) = 0;
    virtual void setValue(std::string value) = 0;
    virtual void report(std::optional<std::string> key, std::optional<std::string> item,
                        std::optional<std::string> value, std::optional<std::string> value2) = 0;
};

class Console {
public:
    virtual ~Console() = default;
    virtual void print(std::string_view text) = 0;
};

// Console lines go to standard output at once: the person watching wants each percent.
class StandardConsole : public Console {
public:
    void print(std::string_view text) override;
};

// The words of the "Error" report, one per failed check.
namespace error_word {
inline constexpr std::string_view kTarget = "Target";
inline constexpr std::string_view kBlank = "blank";
inline constexpr std::string_view kNoDisc = "No disc";
inline constexpr std::string_view kSource = "Source";
inline constexpr std::string_view kRestoreItem = "RestoreItem";
inline constexpr std::string_view kRestorePath = "RestorePath";
inline constexpr std::string_view kTempPath = "TempPath";
inline constexpr std::string_view kRestoreOption = "RestoreOption";
inline constexpr std::string_view kNoIndex = "No index";
inline constexpr std::string_view kDatabaseUnsuited = "Database unsuited";
inline constexpr std::string_view kDirectory = "Directory";
inline constexpr std::string_view kNoChecksums = "No checksums";  // nothing to check a disc against
}  // namespace error_word

struct Tally {
    std::int64_t files = 0;
    std::uint64_t bytes = 0;
    void add(std::uint64_t size) {
        ++files;
        bytes += size;
    }
};

class UnspoolReports {
public:
    UnspoolReports(ReportChannel& channel, Console& console)
        : m_channel(channel), m_console(console) {}

    Console& console() { return m_console; }

    void label(std::uint64_t totalMiB, const std::string& label);
    // The cause, when there is more to say than the word, is the second text (callers
    // that know only the word read past it) and a console line.
    void error(std::string_view word, const std::string& cause = {});
    void database(const std::string& createTime, const std::string& databasePath);
    void disc(std::int64_t largestDiscIndex, const std::string& jobName);
    void quantityAndSize(std::int64_t dataQty, std::int64_t dataSize);
    void checkEnd();
    void restorePath(const std::string& folder);
    void checkedFiles(const Tally& found);
    // phase: "Restoring", or "Checking" when files are only read and proven.
    void start(std::string_view phase = "Restoring");
    void split(const std::string& discPath, const std::string& temporaryPath);
    // Sends only when the whole percent differs from the last one sent.
    void progress(int percent);
    // With a cause, a "Cause" report follows: the second text is the destination's, and
    // a caller that does not know the item ignores it.
    void copyError(std::uint64_t size, const std::string& discPath, const std::string& destination,
                   const std::string& cause = {});
    void diskNoExist(const std::string& destination);
    void combine(const std::string& segmentName);
    void assembly(std::uint64_t size, const std::string& path);
    // A file whose bytes could not be proven, restored under a marked name beside its
    // destination instead of its own.
    void unverified(const std::string& discPath, const std::string& restoredPath);
    void restoredFiles(const Tally& restored);
    // The files proven equal to their listed digests.
    void verified(std::int64_t count);
    void diskFull();
    void end();

    // Console lines of the run.
    void printEnumerating();
    void printTotals(const Tally& found);
    void printEndLines(const Tally& copied, const std::optional<Tally>& abandoned,
                       const Tally& notCopied);
    // Only for a disc that carries a checksum list; with the reason it could not be used.
    void printVerified(std::int64_t verified, const std::optional<std::string>& listProblem);
    void printCheckedFiles(const Tally& good, const Tally& bad, const Tally& unreadable);

private:
    void send(std::string_view item, std::optional<std::string> value = std::string());

    ReportChannel& m_channel;
    Console& m_console;
    int m_lastPercent = 0;
};

}  // namespace lodestack::unspool
