/*
 * Tests parseWhole, which accepts text only when all of it is one number in the given base that
 * the target type can hold. Signs, blanks, base prefixes, trailing characters and out-of-range
 * values all yield std::nullopt.
 */
#include "platform/text/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lodestack::text {
namespace {

// std::uint8_t marks the edge: 255 fits and 256 does not. "0xff" is rejected even in base 16,
// because the prefix is not a digit.
TEST(WholeNumber, TakesOnlyTextThatIsOneNumberTheTypeCanHold) {
    struct Case {
        const char* text;
        int base;
        std::optional<std::uint8_t> value;
    };
    const Case cases[] = {
        {"0", 10, 0},
        {"255", 10, 255},
        {"256", 10, std::nullopt},
        {"", 10, std::nullopt},
        {"-1", 10, std::nullopt},
        {"+1", 10, std::nullopt},
        {" 1", 10, std::nullopt},
        {"1 ", 10, std::nullopt},
        {"12a", 10, std::nullopt},
        {"ff", 16, 255},
        {"0xff", 16, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseWhole<std::uint8_t>(c.text, c.base), c.value) << '"' << c.text << '"';
    }
}

// Checks a negative value for a signed type and the exact 64-bit maximum against one past it.
TEST(WholeNumber, ReadsSignedAndSixtyFourBitValues) {
    EXPECT_EQ(parseWhole<long long>("-1"), -1);
    EXPECT_EQ(parseWhole<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parseWhole<std::uint64_t>("18446744073709551616"), std::nullopt);
}

}  // namespace
}  // namespace lodestack::text
