#pragma once
// Robot links for tests: a scripted controller and recorded effects.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "traybot/robot/robot_channel.h"

namespace lodestack::traybot::testing {

// Before the command block arrives the link gives `stale` chunks, then empty reads;
// after it, the `reply` entries in order ("" is an empty read), then empty reads.
class ScriptedLink final : public RobotLink {
public:
    struct Log {
        std::vector<CommandBytes> writes;
        int readsAfterWrite = 0;
    };

    ScriptedLink(Log& log, std::vector<std::string> reply, std::vector<std::string> stale = {})
        : m_log(log), m_reply(reply.begin(), reply.end()), m_stale(stale.begin(), stale.end()) {}

    bool failWrite = false;
    std::optional<std::size_t> failReadAfterWrite;  // this read after the write fails

    Result<void> write(const CommandBytes& block) override {
        if (failWrite) {
            return makeError("write refused");
        }
        m_log.writes.push_back(block);
        m_written = true;
        return {};
    }

    Result<std::string> read() override {
        if (!m_written) {
            return take(m_stale);
        }
        if (failReadAfterWrite &&
            *failReadAfterWrite == static_cast<std::size_t>(m_log.readsAfterWrite)) {
            return makeError("read failed");
        }
        ++m_log.readsAfterWrite;
        return take(m_reply);
    }

private:
    static std::string take(std::deque<std::string>& queue) {
        if (queue.empty()) {
            return {};
        }
        std::string chunk = std::move(queue.front());
        queue.pop_front();
        return chunk;
    }

    Log& m_log;
    std::deque<std::string> m_reply;
    std::deque<std::string> m_stale;
    bool m_written = false;
};

struct RecordedEffects final : ReplyEffects {
    std::optional<std::string> robotId;
    std::vector<std::string> lines;
    bool full = false;
    bool motorError = false;

    std::optional<std::string> identifiedRobotId() const override { return robotId; }
    void logLine(std::string_view line) override { lines.emplace_back(line); }
    void setFull() override { full = true; }
    void setMotorError() override { motorError = true; }
};

}  // namespace lodestack::traybot::testing
