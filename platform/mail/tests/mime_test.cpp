/*
 * Unit tests for the mail formatting helpers: Base64 body lines, RFC 2047 header words, address
 * checks, the Date header, Message-ID and the composed message. Each test calls one helper with
 * fixed input and compares against literal text or against another helper's output, so the helpers
 * are checked against each other as well as against the standards. crlfLines is the shared tool
 * that splits any produced text back into lines.
 */
#include "platform/mail/mime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace lodestack::mail {
namespace {

using testing::HasSubstr;
using testing::Not;

// Splits on CRLF only; a bare LF stays inside a line. A trailing CRLF adds no empty last line, so
// "Zg==\r\n" gives one line and "" gives none.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

struct Base64Case {
    std::string bytes;
    std::string encoded;
};

// Covers one, two and zero leftover input bytes, and bytes above 0x7F. Even the final short line
// must end in CRLF, while empty input yields nothing at all.
TEST(MailBase64, EncodesEveryPaddingCase) {
    const std::vector<Base64Case> cases{
        {"", ""},
        {"f", "Zg==\r\n"},
        {"fo", "Zm8=\r\n"},
        {"foo", "Zm9v\r\n"},
        {"foobar", "Zm9vYmFy\r\n"},
        {std::string("\xff\x00\x80", 3), "/wCA\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeBase64Lines(c.bytes), c.encoded) << c.bytes;
    }
}

// 100 bytes encode to ceil(100/3)*4 = 136 characters, so the lines must be exactly 76 and 60 long.
TEST(MailBase64, BreaksLinesAfter76Characters) {
    const auto lines = crlfLines(encodeBase64Lines(std::string(100, 'x')));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 76u);
    EXPECT_EQ(lines[1].size(), 136u - 76u);
}

TEST(MailHeaderText, ShortPlainAsciiStaysReadable) {
    EXPECT_EQ(encodeHeaderText("Lodestack archive job Tax: OK"), "Lodestack archive job Tax: OK");
}

TEST(MailHeaderText, EncodedWordsNeverSplitACharacterNorExceed75) {
    // 40 three-byte characters: 120 bytes, more than two words' worth.
    std::string subject;
    for (int i = 0; i < 40; ++i) {
        subject += "\xE2\x82\xAC";  // €
    }
    // 120 bytes at 45 per word gives words of 45, 45 and 30 bytes, so at least three lines.
    const std::string encoded = encodeHeaderText(subject);
    const auto words = crlfLines(encoded);
    ASSERT_GE(words.size(), 3u);
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Continuation lines are folded with a single leading blank, which is stripped before
        // measuring.
        std::string word = i == 0 ? words[i] : words[i].substr(1);  // folded with one blank
        EXPECT_LE(word.size(), 75u);
        EXPECT_TRUE(word.starts_with("=?UTF-8?B?") && word.ends_with("?=")) << word;
        // 45 bytes per word is a whole number of three-byte characters.
        EXPECT_EQ((word.size() - 12) % 4, 0u);
    }
    // Ties the first word to the Base64 of exactly the first 45 bytes, so a split inside a
    // three-byte character would fail here.
    EXPECT_EQ(words[0],
              "=?UTF-8?B?" + crlfLines(encodeBase64Lines(subject.substr(0, 45)))[0] + "?=");
}

// The CRLF in the subject must not survive as a line break that a mail reader would take as a new
// header line. Every output line must start an encoded word instead.
TEST(MailHeaderText, LineBreaksInASubjectCannotStartANewHeader) {
    const std::string encoded = encodeHeaderText("Job\r\nBcc: someone@example.org");
    EXPECT_THAT(encoded, Not(HasSubstr("Bcc")));
    for (const auto& line : crlfLines(encoded)) {
        EXPECT_TRUE(line.starts_with("=?") || line.starts_with(" =?")) << line;
    }
}

// Rejected cases include blanks, angle brackets and an embedded CRLF with a second SMTP command.
// Every rejection must map to Failure::InvalidSetting.
TEST(MailAddress, AcceptsPlainAddressesAndRefusesWhatCouldChangeTheEnvelope) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"ann@example.org", true},
        {"ann.o'neil+jobs@mail.example.org", true},
        {"", false},
        {"ann", false},
        {"@example.org", false},
        {"ann@", false},
        {"ann smith@example.org", false},
        {"ann@example.org>\r\nRCPT TO:<eve@example.org", false},
        {"<ann@example.org>", false},
    };
    for (const auto& [address, valid] : cases) {
        const auto checked = checkAddress(address);
        EXPECT_EQ(checked.ok(), valid) << address;
        if (!checked.ok()) {
            EXPECT_EQ(failureOf(checked.error()), Failure::InvalidSetting);
        }
    }
}

TEST(MailDate, IsRfc5322WithTheLocalOffset) {
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    // "UTC0" and "CET-1" are POSIX TZ strings. The sign is inverted there, so "CET-1" is one hour
    // east of UTC and prints +0100. tzset makes the C library reread TZ.
    setenv("TZ", "UTC0", 1);
    tzset();
    const auto when = std::chrono::system_clock::from_time_t(1797138044);  // 2026-12-13 05:00:44
    EXPECT_EQ(formatDateHeader(when), "Sun, 13 Dec 2026 05:00:44 +0000");
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(formatDateHeader(when), "Sun, 13 Dec 2026 06:00:44 +0100");
    // Checks use EXPECT rather than ASSERT, so this restore runs even when a check fails and later
    // tests see the old zone.
    if (oldTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(MailMessageId, IsFreshForEveryMessageAndUsesTheSendersDomain) {
    const std::string first = makeMessageId("ann@example.org");
    EXPECT_NE(first, makeMessageId("ann@example.org"));
    EXPECT_TRUE(std::regex_match(first, std::regex("<[0-9]+\\.[0-9a-f]{16}@example\\.org>")))
        << first;
    // An address whose domain part is not usable falls back to the lodestack.invalid domain.
    EXPECT_THAT(makeMessageId("ann@exa mple>"), HasSubstr("@lodestack.invalid>"));
}

TEST(MailCompose, EveryLineEndsWithCrLfAndStaysWithinTheSmtpLimit) {
    // The body uses bare LF and the attachment is over 5000 bytes. The composer must turn both
    // into CRLF lines no longer than SMTP's 998-character limit.
    Message message{"ann@example.org", "bob@example.org", "Tax: OK", "Line one\nLine two",
                    Attachment{"report.txt", std::string(5000, 'r') + "\n"}};
    const std::string text = composeMessage(message, stampNow(message.from));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    for (const auto& line : crlfLines(text)) {
        EXPECT_LE(line.size(), 998u);
    }
    EXPECT_THAT(text, HasSubstr("\r\nMessage-ID: <"));
    EXPECT_TRUE(text.starts_with("Date: "));
    EXPECT_THAT(text, HasSubstr("Content-Disposition: attachment; filename=\"report.txt\"\r\n"));
}

TEST(MailCompose, ANonAsciiFileNameIsEncodedAsAParameterValue) {
    Message message{"a@b.c", "a@b.c", "s", "b", Attachment{"Steuer \xE2\x82\xAC.txt", "x"}};
    // A non-ASCII file name goes in the RFC 2231 percent-encoded form, with the space becoming
    // %20.
    EXPECT_THAT(composeMessage(message, stampNow(message.from)),
                HasSubstr("filename*=UTF-8''Steuer%20%E2%82%AC.txt\r\n"));
}

}  // namespace
}  // namespace lodestack::mail
