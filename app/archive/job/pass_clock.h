#pragma once
// The time left of a write or verify pass, from the rate its progress has come at
// so far, and the job's end from the time its finished discs took.

#include <chrono>
#include <optional>

namespace lodestack::corvath {

class PassClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    void start(TimePoint now) { m_start = now; }
    void stop() { m_start.reset(); }
    bool running() const { return m_start.has_value(); }

    // nullopt until the pass has made measurable progress.
    std::optional<std::chrono::seconds> timeLeft(int percent, TimePoint now) const;

private:
    std::optional<TimePoint> m_start;
};

// When the job will end: the discs still to write at the mean time of those written.
std::optional<PassClock::TimePoint> estimatedJobEnd(PassClock::TimePoint writingSince,
                                                    PassClock::TimePoint now, int finished,
                                                    int total);

}  // namespace lodestack::corvath
