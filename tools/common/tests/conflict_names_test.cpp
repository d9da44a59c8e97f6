/*
 * Checks how conflicting names are varied: copyVariantName puts " - Copy", or " - Copy (n)" from 2
 * on, before the last extension, and leaves the name unchanged for copy 0. firstFreeName and
 * firstFreeMarkedName return the first variant that the taken predicate does not reject.
 */
#include "tools/common/conflict_names.h"

#include <gtest/gtest.h>

namespace lodestack::tools {
namespace {

TEST(ConflictNames, CopyMarksGoBeforeTheExtension) {
    struct Case {
        const char* name;
        int copy;
        bool keepExtension;
        const char* expected;
    };
    // Only the last dot starts the extension ("archive.tar.gz"), a leading dot starts none
    // (".bashrc"), and keepExtension false puts the mark after the whole name.
    const Case cases[] = {
        {"report.txt", 0, true, "report.txt"},
        {"report.txt", 1, true, "report - Copy.txt"},
        {"report.txt", 2, true, "report - Copy (2).txt"},
        {"archive.tar.gz", 3, true, "archive.tar - Copy (3).gz"},
        {"README", 1, true, "README - Copy"},
        {".bashrc", 1, true, ".bashrc - Copy"},
        {"LABEL.V2", 2, false, "LABEL.V2 - Copy (2)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(copyVariantName(c.name, c.copy, c.keepExtension), c.expected) << c.name;
    }
    const auto taken = [](const std::string& name) {
        return name == "report.txt" || name == "report - Copy.txt";
    };
    // "report.txt" and copy 1 are both taken, so copy 2 is the first free name.
    EXPECT_EQ(firstFreeName("report.txt", true, taken), "report - Copy (2).txt");
}

TEST(ConflictNames, AMarkedNameIsNeverTheNameItself) {
    const auto taken = [](const std::string& name) { return name == "a - Unverified.txt"; };
    const auto nothingTaken = [](const std::string&) { return false; };
    // With nothing taken the marked name is still returned, never "a.txt" itself.
    EXPECT_EQ(firstFreeMarkedName("a.txt", "Unverified", true, nothingTaken), "a - Unverified.txt");
    EXPECT_EQ(firstFreeMarkedName("a.txt", "Unverified", true, taken), "a - Unverified (2).txt");
}

}  // namespace
}  // namespace lodestack::tools
