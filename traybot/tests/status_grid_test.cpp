// The status window's grid: rows per unit, the widening at the sixth unit, and what
// column 2 shows.
#include <gtest/gtest.h>

#include "traybot/view/status_grid.h"

namespace lodestack::traybot {
namespace {

// Builds a kind 0 row with model "Carrow 1200" and no holder; only the ID and the status vary.
UnitRow unit(std::string id, std::string status = "READY") {
    return UnitRow{std::move(id), 0, "Carrow 1200", "", std::move(status)};
}

// An empty grid already has the header row plus five blank unit rows, at width 350.
TEST(StatusGrid, StartsWithHeadersAndSixRows) {
    const StatusGrid grid;
    const auto picture = grid.picture();
    EXPECT_EQ(picture.cells.size(), 6u);
    EXPECT_EQ(picture.cells[0], (std::array<std::string, 3>{"Robots ID", "Model", "Occupied by"}));
    EXPECT_EQ(picture.width, 350);
}

// With up to five units there are six rows at width 350. From the sixth unit there is one row per
// unit plus the header, at width 365. Removing a unit moves the rows below it up, and going back
// to five units restores width 350.
TEST(StatusGrid, SixthUnitWidensByFifteenAndRemovalNarrowsAgain) {
    StatusGrid grid;
    for (int i = 1; i <= 5; ++i) {
        grid.updateRow(unit("unit" + std::to_string(i)));
    }
    EXPECT_EQ(grid.picture().width, 350);
    EXPECT_EQ(grid.picture().cells.size(), 6u);

    grid.updateRow(unit("unit6"));
    EXPECT_EQ(grid.picture().width, 365);
    EXPECT_EQ(grid.picture().cells.size(), 7u);
    grid.updateRow(unit("unit7"));
    EXPECT_EQ(grid.picture().width, 365);
    EXPECT_EQ(grid.picture().cells.size(), 8u);

    grid.removeRow("unit2");
    auto picture = grid.picture();
    EXPECT_EQ(picture.width, 365);
    EXPECT_EQ(picture.cells.size(), 7u);
    EXPECT_EQ(picture.cells[2][0], "unit3");  // the rows below moved up
    EXPECT_EQ(picture.cells[6][0], "unit7");

    grid.removeRow("unit7");
    picture = grid.picture();
    EXPECT_EQ(picture.width, 350);
    EXPECT_EQ(picture.cells.size(), 6u);
    // unitRows counts real units, not the blank padding rows.
    EXPECT_EQ(picture.unitRows, 5);

    grid.removeRow("unit1");
    grid.removeRow("unit3");
    EXPECT_EQ(grid.picture().cells.size(), 6u);  // never fewer than six rows
}

// A second update with the same ID rewrites that row instead of adding one.
TEST(StatusGrid, UpdatingAKnownUnitRewritesItsRow) {
    StatusGrid grid;
    grid.updateRow(unit("11111111111111"));
    grid.updateRow(unit("11111111111111", "FULL"));
    const auto picture = grid.picture();
    EXPECT_EQ(picture.unitRows, 1);
    EXPECT_EQ(picture.cells[1][2], "FULL");
}

// Column 2 shows the holder when there is one. Otherwise an error status, in any letter case, is
// cut to "ERROR" and a WARN status to "WARN". A slave without a holder, or an empty status, leaves
// the cell as it was.
TEST(StatusGrid, ColumnTwoShowsHolderOrCondensedState) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        const char* application;
        const char* status;
        const char* shown;
    };
    const Case cases[] = {
        {"ErrorCondensed", 0, "", "ERROR 007: One RW drive offline", "ERROR"},
        {"HolderWins", 0, "0x00000042", "ERROR 007: One RW drive offline", "0x00000042"},
        {"WarnCondensed", 0, "", "WARN: One RW drive offline", "WARN"},
        {"ErrorIgnoringCase", 0, "", "error somewhere", "ERROR"},
        {"PlainState", 0, "", "READY", "READY"},
        {"SlaveWithoutHolderKeepsCell", kKindSlave, "", "READY", "previous"},
        {"NoStateKeepsCell", 0, "", "", "previous"},
    };
    for (const Case& test : cases) {
        StatusGrid grid;
        // Seeds column 2 through the holder field, so "previous" is what an unchanged cell shows.
        grid.updateRow(UnitRow{"1", 0, "", "previous", ""});
        grid.updateRow(UnitRow{"1", test.kind, "", test.application, test.status});
        EXPECT_EQ(grid.picture().cells[1][2], test.shown) << test.name;
    }
}

// Kind 0 shows the model text given in the row; kinds 5 and 7 show a fixed name in its place.
TEST(StatusGrid, ModelColumnNamesTheKind) {
    StatusGrid grid;
    grid.updateRow(UnitRow{"1", 0, "Disc Publisher", "", "READY"});
    grid.updateRow(UnitRow{"2", 5, "Disc Publisher", "", "READY"});
    grid.updateRow(UnitRow{"3", 7, "Disc Publisher", "", "READY"});
    const auto picture = grid.picture();
    EXPECT_EQ(picture.cells[1][1], "Disc Publisher");
    EXPECT_EQ(picture.cells[2][1], "Carrow Twin R1B");
    EXPECT_EQ(picture.cells[3][1], "Carrow Twin R1D");
}

}  // namespace
}  // namespace lodestack::traybot
