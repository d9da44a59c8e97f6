// The look rules themselves: each fault they exist for is found in a small window
// made to show it, and a window made right passes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "tests/look/look_rules.h"

namespace lodestack::look {
namespace {

// One case of the table. build adds controls to a dialog that already has a layout, and fault is
// looked for inside the joined lines that lookFaults returns.
struct Fixture {
    const char* name;
    const char* fault;  // a piece of the expected fault line; empty: no fault
    void (*build)(QDialog& dialog);
};

// A list whose first column is too narrow for its row; the tooltip may hold it whole.
void addNarrowList(QDialog& dialog, const QString& tooltip) {
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName("lvJobs");
    list->setHeaderLabels({"#", "Name"});
    auto* row = new QTreeWidgetItem(list, {"20240131235959-Tax papers 2024", "Tax"});
    row->setToolTip(0, tooltip);
    // At 30 px the first column is too narrow for the row's text. The second column is the
    // stretched last section, so it is not measured, and the tooltip alone decides whether the cut
    // cell counts as a fault.
    list->setColumnWidth(0, 30);
    dialog.layout()->addWidget(list);
}

QPushButton* addOk(QDialog& dialog, const char* text = "&OK") {
    auto* ok = new QPushButton(text, &dialog);
    ok->setObjectName("btnOK");
    // Marking the button default and giving it a mnemonic lets the dialog pass checkDefaultButton
    // and checkMnemonics.
    ok->setDefault(true);
    dialog.layout()->addWidget(ok);
    return ok;
}

TEST(LookRules, FindTheFaultEachFixtureShows) {
    const Fixture fixtures[] = {
        {"RightAsBuilt", "", [](QDialog& d) { addOk(d); }},
        {"CutLabel", "text \"Wiederherstellen abbrechen\" is cut",
         [](QDialog& d) {
             auto* label = new QLabel("Wiederherstellen abbrechen", &d);
             label->setObjectName("stComment");
             label->setFixedWidth(40);
             d.layout()->addWidget(label);
             addOk(d);
         }},
        {"CutButton", "button text \"&Wiederholen\" is cut",
         [](QDialog& d) { addOk(d, "&Wiederholen")->setFixedWidth(30); }},
        {"NoDefaultButton", "no default button",
         [](QDialog& d) {
             QPushButton* ok = addOk(d);
             ok->setDefault(false);
             // Both flags are cleared: a QPushButton inside a QDialog is auto-default unless told
             // otherwise, and enterButton would accept it when focused.
             ok->setAutoDefault(false);
         }},
        {"NoMnemonic", "has no mnemonic", [](QDialog& d) { addOk(d, "OK"); }},
        {"CutCell", "cell \"20240131235959-Tax papers 2024\" is cut without a tooltip",
         [](QDialog& d) {
             addNarrowList(d, "");
             addOk(d);
         }},
        {"CutCellWithTooltip", "",
         [](QDialog& d) {
             addNarrowList(d, "20240131235959-Tax papers 2024");
             addOk(d);
         }},
        {"OffScreen", "lies off the available screen",
         [](QDialog& d) {
             addOk(d);
             // Moved up and left past the screen's corner, so the frame leaves the available area.
             d.move(-140, -140);
         }},
    };
    for (const Fixture& fixture : fixtures) {
        QDialog dialog;
        dialog.setObjectName(fixture.name);
        // The layout must exist before build runs, because every build adds its controls through
        // dialog.layout().
        new QHBoxLayout(&dialog);
        // The other cases are placed inside the available area, so checkOnScreen reports nothing
        // for them.
        dialog.move(QApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(50, 50));
        fixture.build(dialog);
        dialog.show();
        // The dialog is shown and its events are processed so that its controls have the sizes the
        // checks measure.
        QApplication::processEvents();
        const QString faults = lookFaults(&dialog).join("\n");
        // An empty fault piece means no fault line at all is expected.
        if (*fixture.fault == '\0') {
            EXPECT_TRUE(faults.isEmpty()) << fixture.name << ": " << faults.toStdString();
        } else {
            EXPECT_TRUE(faults.contains(fixture.fault))
                << fixture.name << ": " << faults.toStdString();
        }
    }
}

}  // namespace
}  // namespace lodestack::look
