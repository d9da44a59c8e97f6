#pragma once
// Builds one reply text from the chunks that answer a command block, within the
// caller's buffer capacity (its terminator included).
//
// A chunk that contains "AT+" is the final one. Before it, chunks are joined with
// ';' after each; a chunk containing "OK" in answer to 'I' with byte 3 = 1 switches
// to multi-part mode, where further chunks are joined without separator and the
// final chunk gets a ';' in front. A chunk that is exactly "OK" completes the
// write command ('W' with byte 3 = 0).

#include <cstddef>
#include <string>
#include <string_view>

#include "traybot/robot/command_block.h"

namespace lodestack::traybot {

class ReplyAssembler {
public:
    enum class Step { More, Final, WriteTaken, Overflow };

    ReplyAssembler(const CommandBytes& block, std::size_t capacity);

    // `chunk` is the chunk's text (up to its first zero byte).
    Step add(std::string_view chunk);

    // As far as it was assembled; after an overflow the part that fitted.
    const std::string& text() const { return m_text; }

private:
    bool fits(std::size_t bytes) const { return bytes <= m_capacity - m_text.size(); }

    bool m_isWriteCommand;
    bool m_isIdRead;
    std::size_t m_capacity;
    bool m_multiPart = false;
    std::string m_text;
};

// A chunk taken as zero-terminated text.
std::string_view chunkText(std::string_view chunk);

}  // namespace lodestack::traybot
