/*
 * Checks that parseRestoreDescription turns "Key = Value" lines into RestoreSettings: the restore
 * mode, the restore and temporary folders, the combine flag and the conflict policy. The cases
 * cover a full description, keys and values whose case does not matter, paths escaped into
 * line-safe form, and an empty input that leaves every setting unset.
 */
#include "tools/unspool/description/restore_description.h"

#include <gtest/gtest.h>

#include "platform/text/text.h"

namespace lodestack::unspool {
namespace {

TEST(RestoreDescription, TheMainProgramsLinesGiveEverySetting) {
    const RestoreSettings settings = parseRestoreDescription({
        "RestoreItem = SpecialPath",
        "RestorePath = /home/ann/Restore/",
        "Combine = Yes",
        "TempPath = /home/ann/.local/share/Lodestack/Temp",
        "RestoreOption = AutoIncrement",
    });
    EXPECT_EQ(settings.mode, RestoreMode::SpecialPath);
    // The trailing slash given on RestorePath is gone from the parsed folder, while TempPath,
    // given without one, comes back unchanged.
    EXPECT_EQ(settings.restoreFolder, "/home/ann/Restore");
    EXPECT_TRUE(settings.combine);
    EXPECT_EQ(settings.temporaryFolder, "/home/ann/.local/share/Lodestack/Temp");
    EXPECT_EQ(settings.policy, ConflictPolicy::AutoIncrement);
}

TEST(RestoreDescription, CaseIsIgnoredLaterLinesWinAndUnknownWordsArePassedOver) {
    // "RestoreItem = Elsewhere", "Combine = maybe" and the other unknown values are skipped, so
    // the last recognised line of each key decides: OldPath, Abandoned, and "no" for combine;
    // "RestorePath =" leaves the folder empty.
    const RestoreSettings settings = parseRestoreDescription({
        "restoreitem = oldpath",
        "RestoreItem = Elsewhere",
        "RESTOREOPTION = overwrite",
        "RestoreOption = abandoned",
        "Combine = Yes",
        "Combine = no",
        "Combine = maybe",
        "Colour = blue",
        "RestorePath =",
        "noise",
    });
    EXPECT_EQ(settings.mode, RestoreMode::OldPath);
    EXPECT_EQ(settings.policy, ConflictPolicy::Abandoned);
    EXPECT_FALSE(settings.combine);
    EXPECT_TRUE(settings.restoreFolder.empty());
}

TEST(RestoreDescription, PathsAreDecodedFromTheirLineSafeForm) {
    const std::string folder = "/srv/odd<name>%\n";
    const RestoreSettings settings = parseRestoreDescription(
        {"RestorePath = " + text::escapeLineSafePath(folder), "TempPath = /"});
    EXPECT_EQ(settings.restoreFolder, folder);
    // Removing a trailing slash does not empty the root: "/" stays "/".
    EXPECT_EQ(settings.temporaryFolder, "/");
}

TEST(RestoreDescription, NothingSetGivesTheDefaults) {
    const RestoreSettings settings = parseRestoreDescription({});
    // Mode and policy read as false when no line sets them, so they are unset rather than holding
    // some enum value.
    EXPECT_FALSE(settings.mode);
    EXPECT_FALSE(settings.policy);
    EXPECT_FALSE(settings.combine);
}

}  // namespace
}  // namespace lodestack::unspool
