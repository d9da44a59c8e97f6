// Where the main window opens on screens of every size.
#include <gtest/gtest.h>

#include "app/core/mainwindow/placement.h"

namespace lodestack::corvath {
namespace {

TEST(Placement, CentresInTheAvailableAreaAndNeverOffItsTopOrLeft) {
    struct Case {
        const char* name;
        QRect available;
        QSize window;
        QPoint expected;
    };
    const Case cases[] = {
        {"FitsCentred", {0, 0, 1280, 800}, {780, 569}, {250, 115}},
        {"PanelsAtTopAndLeft", {64, 32, 1216, 768}, {780, 569}, {282, 131}},
        // 1280x800 at scale factor 2: 640x400 logical pixels for a 780x569 window.
        {"LargerThanTheScreen", {0, 0, 640, 400}, {780, 569}, {0, 0}},
        {"WiderOnly", {10, 20, 640, 1000}, {780, 500}, {10, 270}},
        {"SecondScreenRightOfTheFirst", {1280, 0, 1920, 1080}, {780, 569}, {1850, 255}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(centredPlacement(test.available, test.window), test.expected) << test.name;
    }
}

}  // namespace
}  // namespace lodestack::corvath
