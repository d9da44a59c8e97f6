/*
 * Builds the status window and keeps it in step with a StatusGrid. The constructor lays out hidden
 * icon and title labels, about labels, a fixed three-column table and a tray icon, then draws
 * once. refreshGrid copies one Picture from the grid and rebuilds the table's rows from it; it is
 * a public slot, so the owner decides when it runs. Closing is steered by m_closing: closeForReal
 * and the tray menu's Close set it, and the accepted close hides the tray icon and calls the
 * shutdown callback, while any other close only hides the window.
 */
#include "traybot/view/main_form.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

#include "platform/icon/app_icon.h"
#include "platform/version/version.h"

namespace lodestack::traybot {

namespace {

constexpr int kGridLeft = 16;
constexpr int kGridTop = 16;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Every label spans the grid's base width of 350 px from the grid's left edge, in one 16 px
    // line.
    label->setGeometry(kGridLeft, top, StatusGrid::kBaseWidth, 16);
    return label;
}

}  // namespace

// The window flags give a title bar, system menu, minimize and close buttons but leave out
// maximize; the size is fixed below in any case.
TForm1::TForm1(StatusGrid& grid, std::function<void()> onShutdown, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_model(grid),
      m_onShutdown(std::move(onShutdown)) {
    setObjectName("TForm1");
    setWindowTitle("TRAYBOT:");
    setWindowIcon(icon::applicationIcon());
    createLabels();
    createGrid();
    createTrayIcon();
    // Fills the table and sets its position and width from the grid's current picture before the
    // window is sized.
    refreshGrid();
    // Room for the grid and its margin below, should the font need taller rows.
    setFixedSize(kClientWidth, std::max(kClientHeight, 2 * kGridTop + gridHeight()));
}

void TForm1::createLabels() {
    m_imgIcon = new QLabel(this);
    m_imgIcon->setObjectName("ImgIcon");
    m_imgIcon->setPixmap(icon::applicationIcon().pixmap(32, 32));
    // The icon and the title label are created but stay hidden; the title occupies the same top
    // line as the grid.
    m_imgIcon->hide();
    QLabel* title = makeLabel(this, "Label1", "TRAYBOT", kGridTop);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->hide();
    // The about text lies under the grid, as the form was laid out.
    makeLabel(this, "Label2",
              "TRAYBOT " + QString::fromUtf8(version::kVersion.data(),
                                             static_cast<qsizetype>(version::kVersion.size())),
              40);
    makeLabel(this, "Label3", "Lodestack autoloader tool", 60);
    makeLabel(this, "Label4", "All rights reserved", 80);
}

void TForm1::createGrid() {
    m_sgViewInfo = new QTableWidget(0, StatusGrid::kColumns, this);
    m_sgViewInfo->setObjectName("sgViewInfo");
    // Row numbers are hidden, but the vertical header still sets each row's height below.
    m_sgViewInfo->verticalHeader()->hide();
    // The titles stay put while the units scroll, and never show a selection.
    QHeaderView* titles = m_sgViewInfo->horizontalHeader();
    titles->setSectionsClickable(false);
    titles->setHighlightSections(false);
    // Fixed sections keep the widths set from kColumnWidths; the user cannot drag them.
    titles->setSectionResizeMode(QHeaderView::Fixed);
    titles->setMinimumSectionSize(1);
    // The title row takes the same height as a unit row, so gridHeight can count it as one more
    // row.
    titles->setFixedHeight(rowHeight());
    QHeaderView* rows = m_sgViewInfo->verticalHeader();
    rows->setMinimumSectionSize(1);  // else the style's minimum (18 px) wins over 16
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight());
    m_sgViewInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The columns add up to 342 px (94 + 124 + 124), inside the 350 px base width; the picture
    // gains kScrollBarRoom once it reaches kMinRows unit rows, leaving space for the vertical bar.
    m_sgViewInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cells are read-only views of the model; each refresh rebuilds every item, so an edit would
    // not last anyway.
    m_sgViewInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sgViewInfo->setTextElideMode(Qt::ElideMiddle);  // ids differ at their ends
    m_sgViewInfo->setWordWrap(false);
    for (int column = 0; column < StatusGrid::kColumns; ++column) {
        m_sgViewInfo->setColumnWidth(column, StatusGrid::kColumnWidths[column]);
    }
}

// 16 px, or the font's real height where that is taller.
int TForm1::rowHeight() const {
    return std::max(StatusGrid::kRowHeight, fontMetrics().height());
}

int TForm1::gridHeight() const {
    // The frame counts on both sides, plus the title row and six unit rows. With a frame width of
    // 1 and 16 px rows that is 2 + 7 × 16 = 114 px, and the window keeps its 166 px height. With
    // 20 px rows it is 142 px, and the window grows to 2 × 16 + 142 = 174 px.
    return 2 * m_sgViewInfo->frameWidth() + (1 + kVisibleUnits) * rowHeight();
}

void TForm1::createTrayIcon() {
    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName("PopupMenu1");
    QAction* close1 = m_popupMenu1->addAction("Close");
    close1->setObjectName("Close1");
    // The tray menu's Close ends the program, unlike the window's close box.
    connect(close1, &QAction::triggered, this, &TForm1::Close1Click);

    m_trayIcon = new QSystemTrayIcon(icon::applicationIcon(), this);
    m_trayIcon->setToolTip("TRAYBOT");
    m_trayIcon->setContextMenu(m_popupMenu1);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only a double click restores the window; other activation reasons are ignored
                // here.
                if (reason == QSystemTrayIcon::DoubleClick) {
                    restore();
                }
            });
    // Without a system tray the window is reached through a restore message.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon->show();
    }
}

void TForm1::Close1Click() {
    closeForReal();
}

void TForm1::closeForReal() {
    // The flag must be set before close() because closeEvent reads it to choose between hiding and
    // ending.
    m_closing = true;
    close();
}

void TForm1::hideToTray() {
    // Clearing the flag turns the following close into a hide in closeEvent.
    m_closing = false;
    close();
}

void TForm1::restore() {
    // showNormal also undoes a minimize; raise and activateWindow bring the window to the front
    // and give it focus.
    showNormal();
    raise();
    activateWindow();
}

void TForm1::refreshGrid() {
    // The picture is a copy taken under the grid's lock, so the rows drawn below stay consistent
    // even while another thread changes the grid.
    const StatusGrid::Picture picture = m_model.picture();
    // The width follows the picture (350, or 365 with scroll-bar room), while the height stays the
    // six-row gridHeight; further rows scroll.
    m_sgViewInfo->setGeometry(kGridLeft, kGridTop, picture.width, gridHeight());
    QStringList titles;
    for (const std::string& title : picture.cells.front()) {
        titles << QString::fromStdString(title);
    }
    m_sgViewInfo->setHorizontalHeaderLabels(titles);
    // setRowCount drops table rows beyond the unit count, so removed units disappear; cells holds
    // at least unitRows + 1 rows, so cells[row + 1] below always exists.
    m_sgViewInfo->setRowCount(picture.unitRows);
    for (int row = 0; row < picture.unitRows; ++row) {
        const auto& cells = picture.cells[row + 1];
        // The whole id and model, wherever a cell had to be shortened.
        const QString whole =
            QString::fromStdString(cells[0]) + "\n" + QString::fromStdString(cells[1]);
        for (int column = 0; column < StatusGrid::kColumns; ++column) {
            // New items are made on every refresh; setItem gives the table ownership and replaces
            // the item that was there.
            auto* item = new QTableWidgetItem(QString::fromStdString(cells[column]));
            // Columns 0 and 1 get the combined text, while column 2 repeats its own.
            item->setToolTip(column < 2 ? whole : item->text());
            m_sgViewInfo->setItem(row, column, item);
        }
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Any close without the flag, from the close box, the window menu or hideToTray, is refused
    // and the window only hides; the tray icon stays.
    if (!m_closing) {
        event->ignore();
        hide();
        return;
    }
    // The tray icon is hidden first, then the close is accepted, and the owner's callback, if
    // there is one, runs last.
    m_trayIcon->hide();
    event->accept();
    if (m_onShutdown) {
        m_onShutdown();
    }
}

}  // namespace lodestack::traybot
