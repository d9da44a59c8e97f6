#pragma once
// Local time and waiting, apart so that tests neither wait nor depend on the hour.

#include <chrono>
#include <ctime>
#include <thread>

namespace lodestack::traybot {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::tm localNow() const = 0;
    virtual void sleepFor(std::chrono::milliseconds pause) = 0;
};

class SystemClock final : public Clock {
public:
    std::tm localNow() const override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    }
    void sleepFor(std::chrono::milliseconds pause) override { std::this_thread::sleep_for(pause); }
};

}  // namespace lodestack::traybot
