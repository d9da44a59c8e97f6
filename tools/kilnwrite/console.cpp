/*
 * Prints the writer's console lines and keeps the run's first error. print writes each text to the
 * stream and flushes it at once. error and failure add the "error: " prefix and a CRLF ending, and
 * record the first error text. failure looks up the recorder call's function name and which
 * numbers to show in kCallTexts, indexed by the Call value; a compile-time check keeps that table
 * in enum order. format sizes its buffer with a measuring vsnprintf pass before writing.
 */
#include "tools/kilnwrite/console.h"

#include <array>
#include <cstdarg>
#include <vector>

namespace lodestack::kilnwrite {

namespace {

// Selects which numbers a failure line shows for a call.
enum class Numbers { ExceptionAndStatus, ExceptionOnly, StatusOnly };

struct CallText {
    Call call;
    std::string_view name;
    Numbers numbers;
};

// One entry per Call enumerator, where entry i must hold the Call whose value is i. A new Call
// needs its entry at the same position.
constexpr std::array<CallText, 19> kCallTexts{{
    {Call::Start, "StarBurn_UpStartExEx", Numbers::ExceptionOnly},
    {Call::Open, "StarBurn_CdvdBurnerGrabber_CreateEx", Numbers::ExceptionAndStatus},
    {Call::UsedSpace, "StarBurn_CdvdBurnerGrabber_GetDiscUsedSpace", Numbers::ExceptionAndStatus},
    {Call::FreeSpace, "StarBurn_CdvdBurnerGrabber_GetDiscFreeSpace", Numbers::ExceptionOnly},
    {Call::IsBlank, "StarBurn_CdvdBurnerGrabber_IsDiscBlank", Numbers::ExceptionAndStatus},
    {Call::DiscInformation, "StarBurn_CdvdBurnerGrabber_GetDiscInformation",
     Numbers::ExceptionAndStatus},
    {Call::WriteModes, "StarBurn_CdvdBurnerGrabber_ProbeSupportedWriteModes",
     Numbers::ExceptionAndStatus},
    {Call::Eject, "StarBurn_CdvdBurnerGrabber_Eject", Numbers::ExceptionAndStatus},
    {Call::TestUnitReady, "StarBurn_CdvdBurnerGrabber_TestUnitReady", Numbers::ExceptionAndStatus},
    {Call::GetUnderrunProtection, "StarBurn_CdvdBurnerGrabber_GetBUP", Numbers::ExceptionAndStatus},
    {Call::SetUnderrunProtection, "StarBurn_CdvdBurnerGrabber_SetBUP", Numbers::ExceptionAndStatus},
    {Call::SetSpeeds, "StarBurn_CdvdBurnerGrabber_SetSpeeds", Numbers::ExceptionAndStatus},
    {Call::GetSpeeds, "StarBurn_CdvdBurnerGrabber_GetSpeeds", Numbers::ExceptionAndStatus},
    {Call::PowerCalibration, "StarBurn_CdvdBurnerGrabber_SendOPC", Numbers::ExceptionAndStatus},
    {Call::TrackAtOnce, "StarBurn_CdvdBurnerGrabber_TrackAtOnceFromTree",
     Numbers::ExceptionAndStatus},
    {Call::CloseSession, "StarBurn_CdvdBurnerGrabber_CloseSession", Numbers::ExceptionAndStatus},
    {Call::Verify, "StarBurn_CdvdBurnerGrabber_VerifyTree", Numbers::ExceptionAndStatus},
    {Call::UdfImage, "StarBurn_UDF2_ISO9660FileTreeCreate", Numbers::StatusOnly},
    {Call::IsoImage, "StarBurn_ISO2_ISO9660FileTreeCreate", Numbers::StatusOnly},
}};

// Evaluated at compile time through the static_assert, so a table entry out of enum order stops
// the build.
constexpr bool tableFollowsTheEnum() {
    for (std::size_t i = 0; i < kCallTexts.size(); ++i) {
        if (static_cast<std::size_t>(kCallTexts[i].call) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableFollowsTheEnum());

// Indexes directly by the enum value, relying on the order checked above.
const CallText& textOf(Call call) {
    return kCallTexts[static_cast<std::size_t>(call)];
}

}  // namespace

// The first vsnprintf, with a null buffer and size 0, only returns the length needed. A va_list
// can be consumed once, so that pass uses a copy and the writing pass uses args. A negative length
// leaves a one-byte buffer and an empty result. Example: "%d" with 42 measures 2, allocates 3 and
// returns "42" without the terminator.
std::string format(const char* pattern, ...) {
    std::va_list args;
    va_start(args, pattern);
    std::va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::vector<char> buffer(static_cast<std::size_t>(length < 0 ? 0 : length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
    va_end(args);
    return std::string(buffer.data(), buffer.size() - 1);
}

void Console::print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fflush(m_out);
}

// The first error is kept without its "error: " prefix.
void Console::error(std::string_view text) {
    keepFirst(text);
    print("error: " + std::string(text) + "\r\n");
}

void Console::failure(Call call, const Error& error, const recorder::CallStatus& status) {
    const CallText& text = textOf(call);
    const std::string name(text.name);
    const long exception = recorder::exceptionNumber(error);
    std::string line;
    switch (text.numbers) {
        case Numbers::ExceptionAndStatus:
            line = format("%s failed. exception %ld, status %ld", name.c_str(), exception,
                          status.status);
            break;
        case Numbers::ExceptionOnly:
            line = format("%s failed. exception %ld", name.c_str(), exception);
            break;
        case Numbers::StatusOnly:
            // Status-only calls, the two image builders, show error.code as their status, not the
            // recorder's CallStatus.
            line = format("%s failed. status %ld", name.c_str(), static_cast<long>(error.code));
            break;
    }
    // The recorder's own message is preferred as the first error; without one, the formatted line
    // is kept.
    keepFirst(error.message.empty() ? line : error.message);
    print("error: " + line + "\r\n");
    if (!error.message.empty()) {
        print("  " + error.message + "\r\n");
    }
}

// An empty kept text leaves m_firstError empty, so a later error still gets recorded.
void Console::keepFirst(std::string_view text) {
    if (m_firstError.empty()) {
        m_firstError = text;
    }
}

}  // namespace lodestack::kilnwrite
