// The status window: its layout, the grid following the units, and closing that
// only hides unless the program is ending.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>

#include "traybot/view/main_form.h"

namespace lodestack::traybot {
namespace {

class MainFormTest : public ::testing::Test {
protected:
    StatusGrid grid;
    int shutdowns = 0;
    TForm1 form{grid, [this] { ++shutdowns; }};
};

TEST_F(MainFormTest, HasTheCaptionSizeAndGridOfTheForm) {
    EXPECT_EQ(form.windowTitle(), "TRAYBOT:");
    EXPECT_EQ(form.size(), QSize(400, 166));
    QTableWidget* view = form.grid();
    EXPECT_EQ(view->objectName(), "sgViewInfo");
    EXPECT_EQ(view->geometry(), QRect(16, 16, 350, 106));
    EXPECT_EQ(view->rowCount(), 6);
    EXPECT_EQ(view->columnWidth(1), 124);
    EXPECT_EQ(view->item(0, 2)->text(), "Occupied by");
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainFormTest, GridFollowsUnitsChangedFromAnotherThread) {
    grid.setChangeListener(
        [this] { QMetaObject::invokeMethod(&form, &TForm1::refreshGrid, Qt::QueuedConnection); });
    std::thread discovery([this] {
        for (int i = 1; i <= 6; ++i) {
            grid.updateRow(UnitRow{std::to_string(i), 0, "Carrow 1200", "", "READY"});
        }
    });
    discovery.join();
    QApplication::processEvents();
    EXPECT_EQ(form.grid()->width(), 365);
    EXPECT_EQ(form.grid()->rowCount(), 7);
    EXPECT_EQ(form.grid()->item(6, 0)->text(), "6");
}

TEST_F(MainFormTest, CloseBoxOnlyHidesAndRestoreShowsAgain) {
    form.restore();
    EXPECT_TRUE(form.isVisible());
    form.hideToTray();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.close());
    EXPECT_EQ(shutdowns, 0);
    form.restore();
    EXPECT_TRUE(form.isVisible());
}

TEST_F(MainFormTest, TrayMenuCloseEndsTheProgram) {
    QAction* close1 = form.findChild<QAction*>("Close1");
    ASSERT_NE(close1, nullptr);
    EXPECT_EQ(close1->text(), "Close");
    close1->trigger();
    EXPECT_TRUE(form.closing());
    EXPECT_EQ(shutdowns, 1);
}

}  // namespace
}  // namespace lodestack::traybot
