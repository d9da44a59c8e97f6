#pragma once
// The message text handed to the SMTP server: headers (Date, Message-ID, an RFC 2047
// subject), CR LF lines and base64 parts, so no line ever exceeds SMTP's limit and
// every byte of the attachment arrives unchanged.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/mail/mail.h"

namespace lodestack::mail {

// Base64 in lines of 76 characters, each ended by CR LF.
std::string encodeBase64Lines(std::string_view bytes);

// A header value: plain when it is short printable ASCII, else RFC 2047 UTF-8
// encoded-words of at most 75 characters, folded onto continuation lines. A
// multibyte character is never split between two words.
std::string encodeHeaderText(std::string_view utf8);

// "Sun, 13 Dec 2026 06:00:44 +0100", in local time with its offset.
std::string formatDateHeader(std::chrono::system_clock::time_point when);

// A fresh "<...@domain>" for each message; the domain is taken from the sender.
std::string makeMessageId(std::string_view fromAddress);

// A bare address that can go into MAIL FROM / RCPT TO and a header unchanged.
Result<void> checkAddress(std::string_view address);

struct MessageStamp {
    std::string date;       // Date: value
    std::string messageId;  // Message-ID: value
    std::string boundary;   // multipart boundary, used when there is an attachment
};

MessageStamp stampNow(std::string_view fromAddress);

// The whole message (headers and body) with CR LF line ends.
std::string composeMessage(const Message& message, const MessageStamp& stamp);

}  // namespace lodestack::mail
