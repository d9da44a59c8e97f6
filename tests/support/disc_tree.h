#pragma once
// What a written disc holds, read through discfs, and split files put together
// again: for comparing discs and images with the sources they were made from.

#include <map>
#include <string>

#include "discfs/disc_file_system.h"

namespace lodestack::test_support {

using FileBytes = std::map<std::string, std::string>;  // "a/b" -> content

// Every file on the disc as "folder/name" -> content; a read that fails fails the
// running test.
FileBytes readDiscTree(discfs::DiscFileSystem& disc);

// The files below rootOnDisc ("home/ann/src/"), paths cut to below it, with the
// segments of split files ("x.001" ... "x.003.end") joined into "x".
FileBytes rejoinSegments(const FileBytes& onDiscs, const std::string& rootOnDisc);

}  // namespace lodestack::test_support
