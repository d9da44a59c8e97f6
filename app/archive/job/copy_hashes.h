#pragma once
// The SHA-256 of every file that kilnwrite kept for a written copy ("<disc list>.sha256",
// sha256sum's format). The first good copy of a disc goes into the kept database; every
// further copy of that disc must carry the same bytes in every file, else a source
// changed while the job ran and the copies would silently hold different versions.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/checksums/checksums.h"
#include "platform/result.h"

namespace lodestack::corvath {

class CopyHashes {
public:
    // A new job: no disc has a good copy yet.
    void clear();

    // The hashes of the copy of `disc` just written; read before the copy is judged.
    Result<void> take(const std::filesystem::path& hashesFile, int disc);
    // The first file (path on the disc) in which the copy just taken differs from the
    // disc's first good copy; nothing without an earlier good copy.
    std::optional<std::string> changedFile() const;
    // The copy just taken is good: the first good copy of its disc is imported.
    Result<void> keepGood(const std::filesystem::path& keptDatabase);
    // The copy just taken failed: its hashes count for nothing.
    void dropTaken() { m_taken.reset(); }

private:
    struct DiscFiles {
        int disc = 0;
        std::vector<checksums::SumsEntry> files;  // sorted by path
    };

    std::optional<DiscFiles> m_taken;
    DiscFiles m_firstGood;  // disc 0: none yet
};

}  // namespace lodestack::corvath
