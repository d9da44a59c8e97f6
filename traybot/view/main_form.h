#pragma once
// The status window: a small form behind a tray icon that lists the attached units.
// Closing it only hides it, unless the program is closing for real; the owner is
// told then and ends the program.

#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

#include "traybot/view/status_grid.h"

class QCloseEvent;
class QLabel;
class QTableWidget;

namespace lodestack::traybot {

class TForm1 : public QWidget {
    Q_OBJECT

public:
    static constexpr int kClientWidth = 400;
    static constexpr int kClientHeight = 166;
    static constexpr int kVisibleUnits = 6;  // below the fixed titles, without scrolling

    TForm1(StatusGrid& grid, std::function<void()> onShutdown, QWidget* parent = nullptr);

    bool closing() const { return m_closing; }
    QTableWidget* grid() const { return m_sgViewInfo; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }

public slots:
    // Sets the closing flag and closes: the program ends.
    void closeForReal();
    // The close box: clears the closing flag and closes, which only hides.
    void hideToTray();
    // Shows the window again (tray double click or a restore message).
    void restore();
    void refreshGrid();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createLabels();
    void createGrid();
    void createTrayIcon();
    int rowHeight() const;
    int gridHeight() const;
    void Close1Click();

    StatusGrid& m_model;
    std::function<void()> m_onShutdown;
    bool m_closing = false;
    QLabel* m_imgIcon = nullptr;
    QTableWidget* m_sgViewInfo = nullptr;
    QMenu* m_popupMenu1 = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
};

}  // namespace lodestack::traybot
