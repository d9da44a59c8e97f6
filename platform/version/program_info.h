#pragma once
// --help and --version, recognised only as a program's sole argument so that every
// other command line keeps its meaning. Answering them starts nothing: no window,
// no bus, no data folder.

#include <ostream>
#include <string>
#include <string_view>

namespace lodestack::version {

enum class InfoRequest { None, Help, Version };

InfoRequest infoRequest(int argc, const char* const* argv);

// "<program> <version>" and a line end.
std::string versionLine(std::string_view program);

// Prints the usage or the version line when the command line asks for one of them;
// true then, and the program ends with status 0.
bool answerInfoRequest(int argc, const char* const* argv, std::string_view program,
                       std::string_view usage, std::ostream& out);

}  // namespace lodestack::version
