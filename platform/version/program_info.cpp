/*
 * Maps a command line to one of three info requests and answers it. infoRequest classifies the
 * arguments, and answerInfoRequest prints either the usage or versionLine's text, returning
 * whether it printed anything so that the caller runs normally otherwise.
 */
#include "platform/version/program_info.h"

#include "platform/version/version.h"

namespace lodestack::version {

InfoRequest infoRequest(int argc, const char* const* argv) {
    // Any other argument count, such as "prog --help extra", is no request.
    if (argc != 2) {
        return InfoRequest::None;
    }
    const std::string_view word = argv[1];
    if (word == "--help") {
        return InfoRequest::Help;
    }
    return word == "--version" ? InfoRequest::Version : InfoRequest::None;
}

std::string versionLine(std::string_view program) {
    return std::string(program) + " " + std::string(kVersion) + "\n";
}

bool answerInfoRequest(int argc, const char* const* argv, std::string_view program,
                       std::string_view usage, std::ostream& out) {
    switch (infoRequest(argc, argv)) {
        case InfoRequest::Help:
            out << usage;
            return true;
        case InfoRequest::Version:
            out << versionLine(program);
            return true;
        case InfoRequest::None:
            break;
    }
    return false;
}

}  // namespace lodestack::version
