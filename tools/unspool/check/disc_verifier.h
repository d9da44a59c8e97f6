#pragma once
// Proves the files of a disc against the digests known for them (the disc's own
// checksum list, the catalogue's hashes), reading each file whole and copying
// nothing. A file is good only when some digest lists it and every digest that
// lists it matches; each other file is reported with the reason it is not good.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "discfs/disc_file_system.h"
#include "platform/checksums/checksums.h"
#include "tools/unspool/check/digest_references.h"
#include "tools/unspool/copy/copy_list.h"
#include "tools/unspool/disc/disc_drive.h"
#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {

// Why a file is not good: the second text of its "CopyError" report.
namespace check_word {
inline constexpr std::string_view kDiffers = "Differs";        // bad: its bytes changed
inline constexpr std::string_view kUnlisted = "Unlisted";      // bad: no digest knows it
inline constexpr std::string_view kUnreadable = "Unreadable";  // a read failed
inline constexpr std::string_view kMissing = "Missing";        // listed, not on the disc
}  // namespace check_word

struct CheckCounters {
    Tally good;
    Tally bad;
    Tally unreadable;
};

class DiscVerifier {
public:
    DiscVerifier(discfs::DiscFileSystem& disc, std::string_view deviceId, UnspoolReports& reports,
                 DigestReferences references);

    void checkAll(const CopyList& list, DiscDrive& drive);
    // An entry of the disc that could not serve as a reference (a damaged checksum list).
    void reportUnreadable(const std::string& pathOnDisc, std::uint64_t size);
    const CheckCounters& counters() const { return m_counters; }

private:
    void checkRecord(const COPYINFO& record);
    Result<checksums::Sha256Digest> hashOf(const COPYINFO& record);
    // The reason the file is not good, or empty when it is.
    std::string_view verdict(const std::string& pathOnDisc,
                             const checksums::Sha256Digest& digest) const;
    void reportMissing(const std::unordered_set<std::string>& seen);
    void fail(std::uint64_t size, const std::string& pathOnDisc, std::string_view word);
    void reportProgress(std::uint64_t bytesOfCurrentFile);

    discfs::DiscFileSystem& m_disc;
    std::string m_deviceId;
    UnspoolReports& m_reports;
    DigestReferences m_references;
    std::vector<std::byte> m_buffer;
    CheckCounters m_counters;
    std::uint64_t m_doneBytes = 0;
    std::uint64_t m_totalBytes = 0;
};

}  // namespace lodestack::unspool
