#pragma once
// Names a Joliet tree holds as they are. libisofs replaces what Joliet cannot hold with
// "_" and cuts long names without a word; where a list must name every file as it is on
// the disc (the checksum list), such a name is refused instead.

#include <cstddef>

#include "platform/result.h"
#include "recorder/image/disc_tree.h"

namespace lodestack::image::iso {

// With libisofs's long Joliet names switched on; 64 without.
inline constexpr std::size_t kLongestJolietName = 103;

// An error naming the first path with a name Joliet would change: a character below
// U+0020, one of * / : ; ? \, one above U+FFFF, or more than kLongestJolietName characters.
Result<void> checkJolietNames(const DiscTree& tree);

}  // namespace lodestack::image::iso
