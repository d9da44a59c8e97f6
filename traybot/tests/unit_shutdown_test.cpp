// At the end every identified unit is published as offline and free.
#include <gtest/gtest.h>

#include "platform/fs/file_io.h"
#include "platform/ini/ini.h"
#include "traybot/tests/unit_fixtures.h"
#include "traybot/units/status_file.h"
#include "traybot/units/unit_shutdown.h"

namespace lodestack::traybot {
namespace {

// An existing key is replaced, and an empty value is written as one space. A missing key is
// inserted at the end of its section (Status after Online, Model1 after No1). A missing section is
// appended with its header.
TEST(StatusKeys, SetKeyReplacesInsertsAtSectionEndOrAppends) {
    std::vector<std::string> lines{"[1]", "Model=X", "Online=online", "[Writer]", "No1=sim:a"};
    setStatusKey(lines, "1", "Online", "");
    setStatusKey(lines, "1", "Status", "READY");
    setStatusKey(lines, "Writer", "Model1", "Drive");
    setStatusKey(lines, "Printer", "PRN_Status", "READY");
    EXPECT_EQ(lines, (std::vector<std::string>{"[1]", "Model=X", "Online= ", "Status=READY",
                                               "[Writer]", "No1=sim:a", "Model1=Drive", "[Printer]",
                                               "PRN_Status=READY"}));
}

// Only the identified unit is written. Its saved status lines go to <robotId>.ini with Online and
// Application blanked to one space, and both registry values become empty, Application included
// though it was never set. The unidentified unit, with an empty ID, leaves no ".ini" file.
TEST(UnitShutdown, IdentifiedUnitsAreBlankedInRegistryAndStatusFile) {
    const auto folder = std::filesystem::path(std::getenv("LODESTACK_HOME"));
    const auto registry = folder / "TRAYBOT.reg";
    AutoloaderList units;
    auto held = testing::makeUnit("20240101000000");
    held->statusLines = {"[20240101000000]", "Model=Carrow 1200", "Online=online", "Status=READY",
                         "Application=0x00000042"};
    units.add(held);
    auto unidentified = testing::makeUnit("");
    unidentified->identified = false;
    units.add(unidentified);
    // Seeds Online in the registry so the test shows that it is overwritten, not just absent.
    ASSERT_TRUE(ini::writeString(registry, "20240101000000", "Online", "online"));

    blankUnitsAtExit(units, registry, folder);

    EXPECT_EQ(*fs::readFileBytes(folder / "20240101000000.ini"),
              "[20240101000000]\nModel=Carrow 1200\nOnline= \nStatus=READY\nApplication= \n");
    EXPECT_EQ(ini::find(registry, "20240101000000", "Online"), std::optional<std::string>(""));
    EXPECT_EQ(ini::find(registry, "20240101000000", "Application"), std::optional<std::string>(""));
    EXPECT_FALSE(std::filesystem::exists(folder / ".ini"));
}

}  // namespace
}  // namespace lodestack::traybot
