/*
 * Builds the text of one mail message for the SMTP upload. composeMessage writes the top headers,
 * encodes the subject through encodeHeaderText, and base64-encodes the body and any attachment
 * into CR LF lines through encodeBase64Lines. stampNow makes the per-message Date, Message-ID and
 * multipart boundary, and composeMessage only copies them from the stamp it is given. checkAddress
 * stands apart from composing: composeMessage never calls it and uses the addresses as given.
 */
#include "platform/mail/mime.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <random>

namespace lodestack::mail {

namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kBase64LineLength = 76;
// "=?UTF-8?B?" + 60 base64 characters + "?=" is 72, under the 75 allowed per word.
constexpr std::size_t kBytesPerEncodedWord = 45;
constexpr std::size_t kPlainHeaderLimit = 70;
constexpr std::string_view kCrLf = "\r\n";

// Packs up to three bytes into a 24-bit group, with zeros for missing bytes, and emits count+1
// alphabet characters and '=' for the rest. Two bytes give three characters and one '='; one byte
// gives two characters and '=='.
std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto byte = k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u;
            group = (group << 8) | byte;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= count ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return out;
}

bool isPlainHeaderByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
}

// Encoding is forced by more than 70 bytes, by "=?" (which could be read as the start of an
// encoded-word), or by any byte outside printable ASCII. The empty string stays plain.
bool needsEncoding(std::string_view text) {
    if (text.size() > kPlainHeaderLimit || text.find("=?") != std::string_view::npos) {
        return true;
    }
    for (char c : text) {
        if (!isPlainHeaderByte(c)) {
            return true;
        }
    }
    return false;
}

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest prefix of at most `limit` bytes that ends on a character boundary.
std::size_t wholeCharacterPrefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    // With limit 45 and a two-byte character in bytes 44 and 45, text[45] is a continuation byte,
    // so end steps back to 44 and the whole character starts the next word.
    std::size_t end = limit;
    while (end > 0 && isContinuationByte(text[end])) {
        --end;
    }
    return end == 0 ? limit : end;  // invalid UTF-8: cut anywhere rather than loop
}

// A quote or backslash would end or escape the quoted filename. An empty name is refused too, so
// it goes out percent-encoded.
bool isAttributeSafe(std::string_view text) {
    for (char c : text) {
        if (!isPlainHeaderByte(c) || c == '"' || c == '\\') {
            return false;
        }
    }
    return !text.empty();
}

// RFC 2231: filename*=UTF-8''%E2%82%AC.txt
std::string percentEncoded(std::string_view utf8) {
    std::string out;
    // Only letters, digits, '.', '-' and '_' pass unchanged. Every other byte, including space and
    // each byte of a UTF-8 character, becomes %XX in upper-case hex.
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || c == '.' || c == '-' || c == '_') {
            out += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::string fileNameParameter(std::string_view name) {
    if (isAttributeSafe(name)) {
        return "filename=\"" + std::string(name) + "\"";
    }
    return "filename*=UTF-8''" + percentEncoded(name);
}

// Text parts travel with CR LF line ends, their canonical form.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR is added only before an LF that lacks one, so input that already uses CR LF is not
        // doubled.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out += '\r';
        }
        out += text[i];
    }
    return out;
}

// Each call seeds a fresh generator from random_device, and each digit is the low four bits of one
// 64-bit draw.
std::string randomHex(std::size_t digits) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::random_device seed;
    std::mt19937_64 generator(seed());
    std::string out;
    for (std::size_t i = 0; i < digits; ++i) {
        out += kHex[generator() & 0xF];
    }
    return out;
}

bool isDomainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

std::string header(std::string_view name, std::string_view value) {
    std::string line(name);
    line += ": ";
    line += value;
    line += kCrLf;
    return line;
}

std::string textPartHeaders() {
    return header("Content-Type", "text/plain; charset=UTF-8") +
           header("Content-Transfer-Encoding", "base64");
}

// Same content headers as the text part, plus the disposition. Then comes the blank line that ends
// the part's headers, followed by the base64 lines.
std::string attachmentPart(const Attachment& attachment) {
    return textPartHeaders() +
           header("Content-Disposition", "attachment; " + fileNameParameter(attachment.fileName)) +
           std::string(kCrLf) + encodeBase64Lines(attachment.content);
}

}  // namespace

// Empty input gives an empty string. Otherwise every line ends in CR LF, including a shorter last
// one; for example, 45 bytes give one 60-character line.
std::string encodeBase64Lines(std::string_view bytes) {
    const std::string encoded = base64(bytes);
    std::string out;
    out.reserve(encoded.size() + encoded.size() / kBase64LineLength * 2 + 2);
    for (std::size_t i = 0; i < encoded.size(); i += kBase64LineLength) {
        out.append(encoded, i, kBase64LineLength);
        out += kCrLf;
    }
    return out;
}

std::string encodeHeaderText(std::string_view utf8) {
    if (!needsEncoding(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    // Each pass puts up to 45 bytes, ending on a character boundary, into one encoded-word. Every
    // word after the first goes on a folded line that starts with a space.
    while (!utf8.empty()) {
        const std::size_t take = wholeCharacterPrefix(utf8, kBytesPerEncodedWord);
        if (!out.empty()) {
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + base64(utf8.substr(0, take)) + "?=";
        utf8.remove_prefix(take);
    }
    return out;
}

std::string formatDateHeader(std::chrono::system_clock::time_point when) {
    static constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed",
                                                      "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC. The sign is printed on its own so both number fields
    // stay non-negative: -16200 s gives -270 minutes and "-0430".
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long absolute = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[static_cast<std::size_t>(local.tm_wday)], local.tm_mday,
                  kMonths[static_cast<std::size_t>(local.tm_mon)], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offsetMinutes < 0 ? '-' : '+',
                  absolute / 60, absolute % 60);
    return text;
}

std::string makeMessageId(std::string_view fromAddress) {
    std::string domain;
    // The domain is whatever follows the last '@'. If it is empty or holds anything but letters,
    // digits, '.' and '-', lodestack.invalid is used instead. Microseconds since the epoch plus 16
    // random hex digits keep the ids apart.
    if (const auto at = fromAddress.rfind('@'); at != std::string_view::npos) {
        domain = std::string(fromAddress.substr(at + 1));
    }
    const bool usable =
        !domain.empty() && std::all_of(domain.begin(), domain.end(), isDomainCharacter);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return "<" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
           "." + randomHex(16) + "@" + (usable ? domain : "lodestack.invalid") + ">";
}

Result<void> checkAddress(std::string_view address) {
    const auto at = address.rfind('@');
    // The last '@' needs at least one character on each side: "a@b" passes, while "@b" and "a@"
    // fail.
    bool valid =
        !address.empty() && at != std::string_view::npos && at > 0 && at + 1 < address.size();
    for (char c : address) {
        // Bytes from 0x80 up pass, so UTF-8 addresses survive. Only ASCII controls and DEL fail
        // here.
        if (!isPlainHeaderByte(c) && static_cast<unsigned char>(c) < 0x80) {
            valid = false;  // blanks, line breaks and other controls
        }
        if (std::string_view("<>(),;:\" ").find(c) != std::string_view::npos) {
            valid = false;
        }
    }
    if (!valid) {
        return makeError("the e-mail address \"" + std::string(address) + "\" is not valid",
                         static_cast<int>(Failure::InvalidSetting));
    }
    return {};
}

MessageStamp stampNow(std::string_view fromAddress) {
    return {formatDateHeader(std::chrono::system_clock::now()), makeMessageId(fromAddress),
            "=_lodestack_" + randomHex(24)};
}

std::string composeMessage(const Message& message, const MessageStamp& stamp) {
    // From and To go in angle brackets exactly as given; send runs checkAddress on both before
    // composing.
    std::string out =
        header("Date", stamp.date) + header("Message-ID", stamp.messageId) +
        header("From", "<" + message.from + ">") + header("To", "<" + message.to + ">") +
        header("Subject", encodeHeaderText(message.subject)) + header("MIME-Version", "1.0");
    const std::string body = encodeBase64Lines(withCrLf(message.body));
    if (!message.attachment) {
        return out + textPartHeaders() + std::string(kCrLf) + body;
    }
    // Base64 lines never contain '-', so no line of an encoded part can be mistaken for this
    // delimiter.
    const std::string delimiter = "--" + stamp.boundary;
    out += header("Content-Type", "multipart/mixed; boundary=\"" + stamp.boundary + "\"");
    out += kCrLf;
    out += delimiter + std::string(kCrLf) + textPartHeaders() + std::string(kCrLf) + body;
    out += delimiter + std::string(kCrLf) + attachmentPart(*message.attachment);
    // The closing delimiter adds "--". Every part before it ends in CR LF, from its last base64
    // line or from the blank line when a body is empty, so each delimiter starts a line.
    out += delimiter + "--" + std::string(kCrLf);
    return out;
}

}  // namespace lodestack::mail
