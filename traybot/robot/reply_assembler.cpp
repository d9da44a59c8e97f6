/*
 * Appends each chunk to the reply text by the mode rules in the header, checking room before every
 * append so the text plus its terminator never exceeds the capacity.
 */
#include "traybot/robot/reply_assembler.h"

namespace lodestack::traybot {

namespace {

constexpr std::string_view kFinalMarker = "AT+";
constexpr std::string_view kOk = "OK";

}  // namespace

ReplyAssembler::ReplyAssembler(const CommandBytes& block, std::size_t capacity)
    : m_isWriteCommand(block[2] == 'W' && block[3] == 0),
      m_isIdRead(block[2] == 'I' && block[3] == 1),
      m_capacity(capacity) {}

ReplyAssembler::Step ReplyAssembler::add(std::string_view chunk) {
    const bool final = chunk.find(kFinalMarker) != std::string_view::npos;
    const std::size_t separator = m_multiPart && final ? 1 : 0;
    // The + 1 keeps room for the terminator, and the separator counts the ';' put before a final
    // chunk in multi-part mode.
    if (!fits(chunk.size() + separator + 1)) {
        return Step::Overflow;
    }
    if (final) {
        if (m_multiPart) {
            m_text += ';';
        }
        m_text += chunk;
        return Step::Final;
    }
    if (m_isWriteCommand && chunk == kOk) {
        return Step::WriteTaken;
    }
    if (m_multiPart) {
        m_text += chunk;
        return Step::More;
    }
    // Outside multi-part mode a chunk needs room for itself, its ';' and the terminator: with
    // capacity 10 and 5 bytes held, a 3-byte chunk fits exactly and a 4-byte one overflows.
    if (!fits(chunk.size() + 2)) {
        return Step::Overflow;
    }
    m_text += chunk;
    m_text += ';';
    if (m_isIdRead && chunk.find(kOk) != std::string_view::npos) {
        m_multiPart = true;
    }
    return Step::More;
}

std::string_view chunkText(std::string_view chunk) {
    return chunk.substr(0, chunk.find('\0'));
}

}  // namespace lodestack::traybot
