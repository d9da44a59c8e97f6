// Which part of a received text is the command.
#include <gtest/gtest.h>

#include "traybot/commands/receipt.h"

namespace lodestack::traybot {
namespace {

struct ReceiptCase {
    const char* received;
    const char* command;
};

// The program word matches in any letter case, either alone or as the last part of a path, which
// is quoted when it holds spaces; the spaces after it are dropped. A longer word, or a path that
// ends in another name, is kept whole. A bare program word or path leaves an empty command.
TEST(Receipt, ProgramWordAndOwnPathAreDropped) {
    const ReceiptCase cases[] = {
        {"TRAYBOT --caller 0x42 --close", "--caller 0x42 --close"},
        {"traybot   --caller 0x42 --close", "--caller 0x42 --close"},
        {"/opt/lodestack/traybot --caller 0x42", "--caller 0x42"},
        {"\"/home/ann/my programs/traybot\" --caller 0x42", "--caller 0x42"},
        {"/opt/lodestack/traybot", ""},
        {"--caller 0x42 --close", "--caller 0x42 --close"},
        {"/opt/lodestack/TRAYBOT.bin --caller 0x42", "/opt/lodestack/TRAYBOT.bin --caller 0x42"},
        {"TRAYBOTS --close", "TRAYBOTS --close"},
        {"", ""},
    };
    for (const ReceiptCase& test : cases) {
        EXPECT_EQ(commandTextOf(test.received, "traybot"), test.command) << test.received;
    }
}

}  // namespace
}  // namespace lodestack::traybot
