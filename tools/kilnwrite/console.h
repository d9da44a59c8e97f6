#pragma once
// The writer's console lines, for a person running it by hand, and the failure
// lines of recorder calls.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "recorder/recorder.h"

namespace lodestack::kilnwrite {

// printf into a string of whatever length the text needs.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// The recorder calls whose failures are printed, with the names and numbers the
// failure lines carry.
enum class Call {
    Start,
    Open,
    UsedSpace,
    FreeSpace,
    IsBlank,
    DiscInformation,
    WriteModes,
    Eject,
    TestUnitReady,
    GetUnderrunProtection,
    SetUnderrunProtection,
    SetSpeeds,
    GetSpeeds,
    PowerCalibration,
    TrackAtOnce,
    CloseSession,
    Verify,
    UdfImage,
    IsoImage,
};

class Console {
public:
    explicit Console(std::FILE* out = stdout) : m_out(out) {}

    void print(std::string_view text);
    // "error: <text>\r\n".
    void error(std::string_view text);
    // "error: <call> failed. exception %ld, status %ld\r\n" (the numbers each call
    // prints), then the recorder's own words on the next line.
    void failure(Call call, const Error& error, const recorder::CallStatus& status);

    // The first error of the run, in the recorder's own words when it gave some: the
    // cause the job's "Error" report carries. Later errors follow from it.
    const std::string& firstError() const { return m_firstError; }

private:
    void keepFirst(std::string_view text);

    std::FILE* m_out;
    std::string m_firstError;
};

}  // namespace lodestack::kilnwrite
