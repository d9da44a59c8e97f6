#pragma once
// unspool --checksums: reads every file of the disc in the drive and proves it against
// the disc's checksum list and, with --catalogue, the hashes the catalogue keeps for
// the disc; copies nothing. Each file that is not good is a "CopyError" whose second
// text says why (check_word), the good ones are counted in "Verified", then "End".
// A disc with nothing to check against ends with the "Error" "No checksums".

#include <optional>
#include <string>
#include <string_view>

#include "tools/unspool/disc/disc_check.h"
#include "tools/unspool/disc/disc_drive.h"
#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {

// catalogue: the path of the job's kept index database, when given.
void checkDiscFiles(CheckedDisc& disc, DiscDrive& drive, std::string_view deviceId,
                    const std::optional<std::string>& catalogue, UnspoolReports& reports);

}  // namespace lodestack::unspool
