#pragma once
// Paths of files on a disc in a drive: "<device id>:/<path on the disc>", such as
// "/dev/sr0:/home/ann/a.txt" or "sim:dvd1:/20240131235959-Tax papers.db"; the disc
// root is "<device id>:/". The device id ends at the first ":/" after its first
// character past the "sim:" prefix: a virtual drive's name may hold ":" but never
// "/", so a name such as "sim:a:b" stays whole, while the path on the disc may hold
// ":/" freely.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace lodestack::discfs {

struct DiscPath {
    std::string deviceId;
    std::string pathOnDisc;  // "/"-separated, without a leading "/"; empty for the root
};

Result<DiscPath> parseDiscPath(std::string_view text);
std::string formatDiscPath(std::string_view deviceId, std::string_view pathOnDisc);
std::string discRoot(std::string_view deviceId);

}  // namespace lodestack::discfs
