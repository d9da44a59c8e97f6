/*
 * Checks that WildcardMask matches a whole text without regard to case, one case per parameter,
 * and that searchMaskFor turns search words into such a mask.
 */
#include "app/catalogue/model/wildcard.h"

#include <gtest/gtest.h>

namespace lodestack::catalogue {
namespace {

struct WildcardCase {
    const char* mask;
    const char* text;
    bool matches;
};

class WildcardTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardTest, MatchesWithoutRegardToCase) {
    EXPECT_EQ(WildcardMask(GetParam().mask).matches(GetParam().text), GetParam().matches)
        << GetParam().mask << " on " << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, WildcardTest,
    ::testing::Values(
        WildcardCase{"*.pdf", "Report.PDF", true}, WildcardCase{"*.pdf", "report.pdf.bak", false},
        WildcardCase{"?.txt", "a.txt", true}, WildcardCase{"?.txt", "ab.txt", false},
        WildcardCase{"?.txt", ".txt", false}, WildcardCase{"*a*b*c", "xxaxxbxxbxxc", true},
        WildcardCase{"*a*b*c", "xxaxxbxxbxxcx", false}, WildcardCase{"*", "", true},
        WildcardCase{"", "", true}, WildcardCase{"", "x", false}, WildcardCase{"**x", "x", true},
        WildcardCase{"ÜBER*", "überweisung", true}, WildcardCase{"σ*", "Σίσυφος", true},
        WildcardCase{"?", "é", true},  // one character, two bytes
        WildcardCase{"[a]", "a", false}));

TEST(SearchMaskTest, BlanksBecomeStarsAndTheWholeIsWrapped) {
    // Every blank becomes a star and a star is added at each end, so two blanks give two stars and
    // an empty search gives "**", which matches any text.
    EXPECT_EQ(searchMaskFor("tax 2024"), "*tax*2024*");
    EXPECT_EQ(searchMaskFor(""), "**");
    EXPECT_EQ(searchMaskFor("a  b"), "*a**b*");
}

}  // namespace
}  // namespace lodestack::catalogue
