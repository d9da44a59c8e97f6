// The wire layout is the contract between programs: checked byte for byte.
#include <gtest/gtest.h>

#include "platform/bus/bus.h"
#include "platform/bus/wire.h"

namespace lodestack::bus {
namespace {

using namespace std::string_literals;

// Each count and length takes 4 bytes, lowest byte first. {"ab", ""} gives count 2, length 2,
// "ab", then length 0 with no bytes after it, and an empty list is a bare zero count.
TEST(BusCodec, StringListLayoutIsCountThenLengthPrefixedBytes) {
    EXPECT_EQ(encodeStrings({"ab", ""}), "\x02\0\0\0\x02\0\0\0ab\0\0\0\0"s);
    EXPECT_EQ(encodeStrings({}), "\0\0\0\0"s);
}

TEST(BusCodec, StringListsSurviveARoundTrip) {
    // The cases include an empty list, an empty string, an embedded NUL, CR LF, non-UTF-8 bytes,
    // and a 70000-byte string, which is longer than a 16-bit length could hold.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"Tallyman.exe", "Burning", "Progress", "57", ""},
        {"nul\0inside"s, "line\r\nbreak", "\xff\xfe not UTF-8"},
        {std::string(70000, 'p')},  // far beyond any fixed Windows field
    };
    for (const auto& strings : cases) {
        EXPECT_EQ(decodeStrings(encodeStrings(strings)), strings);
    }
}

TEST(BusCodec, BrokenStringListsAreRejected) {
    // Decoding must use up the payload exactly: too few bytes and trailing bytes both give
    // nullopt. A count of 0xFFFFFFFF in a 4-byte payload must be refused before any string is
    // read.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"count cut short", "\x01\0\0"s},
        {"fewer strings than counted", "\x02\0\0\0\x01\0\0\0a"s},
        {"length beyond the end", "\x01\0\0\0\x05\0\0\0abc"s},
        {"bytes after the last string", "\x01\0\0\0\x01\0\0\0ab"s},
        {"huge count in a tiny payload", "\xff\xff\xff\xff"s},
    };
    for (const auto& [name, payload] : cases) {
        EXPECT_EQ(decodeStrings(payload), std::nullopt) << name;
    }
}

TEST(BusCodec, RequestAndReplyFramesAreLittleEndian) {
    const Message message{Kind::SysCommand, kScRestore, 0x0102030405060708ull, "xy"};
    // The request frame is the four magic bytes, the kind in 4 bytes, wParam and tag in 8 bytes
    // each, the payload length in 4 bytes, then the payload. The tag 0x0102030405060708 appears
    // lowest byte first.
    EXPECT_EQ(detail::encodeRequest(message),
              "LSM1"
              "\x12\x01\0\0"
              "\x20\xf1\0\0\0\0\0\0"
              "\x08\x07\x06\x05\x04\x03\x02\x01"
              "\x02\0\0\0"
              "xy"s);
    // A reply is the magic followed by the signed 8-byte result, so -2 gives 0xfe followed by
    // seven 0xff bytes.
    const auto reply = detail::encodeReply(-2);
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "LSM1\xfe\xff\xff\xff\xff\xff\xff\xff"s);
    EXPECT_EQ(detail::decodeReply(reply), -2);
}

TEST(BusCodec, HandlesPrintAndParseAsTheWindowsHandleFormat) {
    EXPECT_EQ(formatHandle(0x00AB12CD), "0x00AB12CD");
    // Parsing accepts 0x with hex digits in either case, or plain decimal. It refuses an empty
    // digit part, decimal digits mixed with letters, and values above 32 bits; formatting pads to
    // 8 upper-case digits.
    const std::vector<std::pair<std::string, std::optional<Handle>>> cases = {
        {"0x00AB12CD", 0x00AB12CD},    {"0xab12cd", 0xAB12CD}, {"1234", 1234u},
        {"0x", std::nullopt},          {"", std::nullopt},     {"12ab", std::nullopt},
        {"0x1FFFFFFFF", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parseHandle(text), expected) << text;
    }
}

}  // namespace
}  // namespace lodestack::bus
