// The status window: its layout, the grid following the units, and closing that
// only hides unless the program is ending.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <thread>

#include "traybot/view/main_form.h"

namespace lodestack::traybot {
namespace {

// The form counts shutdown requests instead of ending the program.
class MainFormTest : public ::testing::Test {
protected:
    StatusGrid grid;
    int shutdowns = 0;
    TForm1 form{grid, [this] { ++shutdowns; }};
};

// The form starts hidden. The grid has no rows yet, because its titles are in the header.
TEST_F(MainFormTest, HasTheCaptionSizeAndGridOfTheForm) {
    EXPECT_EQ(form.windowTitle(), "TRAYBOT:");
    EXPECT_EQ(form.width(), 400);
    EXPECT_GE(form.height(), 166);
    EXPECT_FALSE(form.windowIcon().isNull());
    QTableWidget* view = form.grid();
    EXPECT_EQ(view->objectName(), "sgViewInfo");
    EXPECT_EQ(view->geometry().topLeft(), QPoint(16, 16));
    EXPECT_EQ(view->width(), 350);
    EXPECT_EQ(view->columnWidth(1), 124);
    // The titles are a fixed header, not a row that scrolls away.
    EXPECT_EQ(view->rowCount(), 0);
    EXPECT_EQ(view->horizontalHeaderItem(2)->text(), "Occupied by");
    EXPECT_FALSE(form.isVisible());
}

// Updates come from another thread. The listener queues refreshGrid onto the form's thread, and
// processEvents runs those queued calls. After six rows, the grid is 365 wide instead of 350.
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
    EXPECT_EQ(form.grid()->rowCount(), 6);
    EXPECT_EQ(form.grid()->item(5, 0)->text(), "6");
}

// Six units fit below the titles; a seventh scrolls, and every row stays whole.
TEST_F(MainFormTest, SixUnitsShowWithoutScrollBarASeventhScrolls) {
    // The form is shown first, so the layout and scroll range are worked out for real.
    form.restore();
    for (int i = 1; i <= 7; ++i) {
        grid.updateRow(UnitRow{std::to_string(i), 0, "Carrow 1200", "", "READY"});
        form.refreshGrid();
        QApplication::processEvents();
        QTableWidget* view = form.grid();
        EXPECT_EQ(view->verticalScrollBar()->maximum() > 0, i > 6) << i << " units";
        EXPECT_GE(view->rowHeight(0), view->fontMetrics().height()) << i << " units";
        // A row is never shorter than the font, and never taller than 16 or the font height,
        // whichever is larger.
        EXPECT_LE(view->rowHeight(0), std::max(16, view->fontMetrics().height()));
    }
}

TEST_F(MainFormTest, LongIdsAreElidedInTheMiddleAndWholeInTheTooltip) {
    // The two ids share a long start and differ only at the end. Only middle elision keeps both
    // ends in view, so the two can be told apart. Room is the column width less the 8 pixels of
    // cell margin.
    const std::string prefix = "20261213093000000";
    const std::string model = "Simulated autoloader with a long model name";
    grid.updateRow(UnitRow{prefix + "0001", 0, model, "", "READY"});
    grid.updateRow(UnitRow{prefix + "0002", 0, model, "", "READY"});
    form.refreshGrid();
    QTableWidget* view = form.grid();
    const int room = view->columnWidth(0) - 8;  // the cell's margins
    QStringList shown;
    for (int row = 0; row < 2; ++row) {
        const QTableWidgetItem* id = view->item(row, 0);
        ASSERT_GT(view->fontMetrics().horizontalAdvance(id->text()), room) << "not long enough";
        shown << view->fontMetrics().elidedText(id->text(), view->textElideMode(), room);
        EXPECT_TRUE(id->toolTip().contains(id->text()));
        EXPECT_TRUE(id->toolTip().contains(QString::fromStdString(model)));
        EXPECT_EQ(view->item(row, 1)->toolTip(), id->toolTip());
    }
    EXPECT_EQ(view->textElideMode(), Qt::ElideMiddle);
    EXPECT_NE(shown[0], shown[1]);  // the units can be told apart
}

// close() returns false because the close is ignored. The form only hides and shutdown is never
// called.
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

// The tray menu's "Close1" action is the way to end the program: it marks the form as closing and
// calls shutdown once.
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
