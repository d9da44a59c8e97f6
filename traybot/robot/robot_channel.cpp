/*
 * Runs one command exchange at a time over the robot link. Pending input is drained, the block is
 * written, and chunks are read and assembled until the reply ends. A final reply is then logged
 * and checked for error codes. The mutex covers the whole exchange, so close waits for a running
 * one.
 */
#include "traybot/robot/robot_channel.h"

#include "traybot/robot/reply_assembler.h"

namespace lodestack::traybot {

namespace {

constexpr int kMaxEmptyReads = 30;

bool containsText(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

RobotChannel::RobotChannel(std::unique_ptr<RobotLink> link, ReplyEffects& effects)
    : m_link(std::move(link)), m_effects(effects) {}

ExchangeReply RobotChannel::exchange(const CommandBytes& block, std::size_t capacity) {
    std::lock_guard guard(m_lock);
    // A missing link, a failed drain or a failed write gives the default reply without reading.
    if (!m_link || !drain() || !m_link->write(block)) {
        return {};
    }
    return readReply(block, capacity);
}

void RobotChannel::close() {
    std::lock_guard guard(m_lock);
    m_link.reset();
}

// Whatever the robot sent outside an exchange belongs to no one.
bool RobotChannel::drain() {
    for (;;) {
        // A read failure fails the drain; an empty chunk means nothing more is pending.
        auto chunk = m_link->read();
        if (!chunk) {
            return false;
        }
        if (chunk->empty()) {
            return true;
        }
    }
}

ExchangeReply RobotChannel::readReply(const CommandBytes& block, std::size_t capacity) {
    ReplyAssembler assembler(block, capacity);
    int emptyReads = 0;
    for (;;) {
        auto chunk = m_link->read();
        if (!chunk) {
            return {false, assembler.text()};
        }
        if (chunk->empty()) {
            // The count is not reset by chunks in between, so 30 empty reads over the whole reply
            // end it unfinished.
            if (++emptyReads >= kMaxEmptyReads) {
                return {false, assembler.text()};
            }
            continue;
        }
        const std::string_view text = chunkText(*chunk);
        switch (assembler.add(text)) {
            case ReplyAssembler::Step::More:
                break;
            case ReplyAssembler::Step::Final:
                applyFinalChunk(block, assembler.text(), text);
                return {true, assembler.text()};
            case ReplyAssembler::Step::WriteTaken:
                return {true, assembler.text()};
            case ReplyAssembler::Step::Overflow:
                return {false, assembler.text()};
        }
    }
}

void RobotChannel::applyFinalChunk(const CommandBytes& block, const std::string& reply,
                                   std::string_view finalChunk) {
    if (const auto robotId = m_effects.identifiedRobotId()) {
        m_effects.logLine("[" + *robotId + "] " + blockLogName(block) + " = " + reply);
    }
    // Only the final chunk is searched: E02 or E03 mark the unit full, and any other AT+E code
    // marks a motor error.
    if (containsText(finalChunk, "AT+E02") || containsText(finalChunk, "AT+E03")) {
        m_effects.setFull();
    } else if (containsText(finalChunk, "AT+E")) {
        m_effects.setMotorError();
    }
}

}  // namespace lodestack::traybot
