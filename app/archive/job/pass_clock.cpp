/*
 * Estimates a pass's remaining time by scaling its elapsed time by the progress still to come. It
 * estimates the job's end from the mean time per finished disc.
 */
#include "app/archive/job/pass_clock.h"

namespace lodestack::corvath {

std::optional<std::chrono::seconds> PassClock::timeLeft(int percent, TimePoint now) const {
    if (!m_start || percent <= 0 || now <= *m_start) {
        return std::nullopt;
    }
    if (percent >= 100) {
        return std::chrono::seconds(0);
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_start);
    // Example: 60 s elapsed at 25% leaves 60000 ms × 75 / 25 = 180 s.
    const auto left = elapsed * (100 - percent) / percent;
    // Rounded up: "0:00" only when the pass is done.
    return std::chrono::ceil<std::chrono::seconds>(left);
}

std::optional<PassClock::TimePoint> estimatedJobEnd(PassClock::TimePoint writingSince,
                                                    PassClock::TimePoint now, int finished,
                                                    int total) {
    if (finished <= 0 || now < writingSince) {
        return std::nullopt;
    }
    const auto perDisc = (now - writingSince) / finished;
    // One disc done 250 s after writing began, of two, gives now + 250 s. Having more finished
    // than total adds nothing.
    return now + perDisc * std::max(0, total - finished);
}

}  // namespace lodestack::corvath
