#include "traybot/view/main_form.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>

namespace lodestack::traybot {

namespace {

constexpr int kGridLeft = 16;
constexpr int kGridTop = 16;
constexpr int kGridHeight = 106;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(kGridLeft, top, StatusGrid::kBaseWidth, 16);
    return label;
}

}  // namespace

TForm1::TForm1(StatusGrid& grid, std::function<void()> onShutdown, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_model(grid),
      m_onShutdown(std::move(onShutdown)) {
    setObjectName("TForm1");
    setWindowTitle("TRAYBOT:");
    setFixedSize(kClientWidth, kClientHeight);
    createLabels();
    createGrid();
    createTrayIcon();
    refreshGrid();
}

void TForm1::createLabels() {
    m_imgIcon = new QLabel(this);
    m_imgIcon->setObjectName("ImgIcon");
    m_imgIcon->setPixmap(style()->standardIcon(QStyle::SP_DriveCDIcon).pixmap(32, 32));
    m_imgIcon->hide();
    QLabel* title = makeLabel(this, "Label1", "TRAYBOT", kGridTop);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->hide();
    // The about text lies under the grid, as the form was laid out.
    makeLabel(this, "Label2", "TRAYBOT " + QString(LODESTACK_VERSION), 40);
    makeLabel(this, "Label3", "Lodestack autoloader tool", 60);
    makeLabel(this, "Label4", "All rights reserved", 80);
}

void TForm1::createGrid() {
    m_sgViewInfo = new QTableWidget(StatusGrid::kMinRows, StatusGrid::kColumns, this);
    m_sgViewInfo->setObjectName("sgViewInfo");
    m_sgViewInfo->horizontalHeader()->hide();
    m_sgViewInfo->verticalHeader()->hide();
    m_sgViewInfo->verticalHeader()->setDefaultSectionSize(StatusGrid::kRowHeight);
    m_sgViewInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_sgViewInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sgViewInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 0; column < StatusGrid::kColumns; ++column) {
        m_sgViewInfo->setColumnWidth(column, StatusGrid::kColumnWidths[column]);
    }
}

void TForm1::createTrayIcon() {
    m_popupMenu1 = new QMenu(this);
    m_popupMenu1->setObjectName("PopupMenu1");
    QAction* close1 = m_popupMenu1->addAction("Close");
    close1->setObjectName("Close1");
    connect(close1, &QAction::triggered, this, &TForm1::Close1Click);

    m_trayIcon = new QSystemTrayIcon(m_imgIcon->pixmap(), this);
    m_trayIcon->setToolTip("TRAYBOT");
    m_trayIcon->setContextMenu(m_popupMenu1);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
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
    m_closing = true;
    close();
}

void TForm1::hideToTray() {
    m_closing = false;
    close();
}

void TForm1::restore() {
    showNormal();
    raise();
    activateWindow();
}

void TForm1::refreshGrid() {
    const StatusGrid::Picture picture = m_model.picture();
    const int rows = static_cast<int>(picture.cells.size());
    m_sgViewInfo->setGeometry(kGridLeft, kGridTop, picture.width, kGridHeight);
    m_sgViewInfo->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        m_sgViewInfo->setRowHeight(row, StatusGrid::kRowHeight);
        for (int column = 0; column < StatusGrid::kColumns; ++column) {
            const QString text = QString::fromStdString(picture.cells[row][column]);
            m_sgViewInfo->setItem(row, column, new QTableWidgetItem(text));
        }
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!m_closing) {
        event->ignore();
        hide();
        return;
    }
    m_trayIcon->hide();
    event->accept();
    if (m_onShutdown) {
        m_onShutdown();
    }
}

}  // namespace lodestack::traybot
