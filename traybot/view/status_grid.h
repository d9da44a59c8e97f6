#pragma once
// What the status window's grid shows: a header row and one row per unit, grown
// past six rows (and widened for the scroll bar) as units come. The grid is changed
// from several threads under its own lock; the window only draws what it reads.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

struct UnitRow {
    std::string robotId;
    std::uint8_t kind = 0;
    std::string deviceDesc;
    std::string application;
    std::string statusText;
};

UnitRow unitRowOf(const TDTXList& unit);

class StatusGrid {
public:
    static constexpr int kColumns = 3;
    static constexpr int kBaseWidth = 350;
    static constexpr int kScrollBarRoom = 15;
    static constexpr int kMinRows = 6;
    static constexpr int kRowHeight = 16;
    static constexpr std::array<int, kColumns> kColumnWidths{94, 124, 124};
    static constexpr std::array<std::string_view, kColumns> kHeaders{"Robots ID", "Model",
                                                                     "Occupied by"};

    using Cells = std::vector<std::array<std::string, kColumns>>;
    struct Picture {
        Cells cells;  // rowCount rows, row 0 the headers
        int width = kBaseWidth;
        int unitRows = 0;
    };

    StatusGrid();

    // Called after every change, on the changing thread and outside the lock.
    void setChangeListener(std::function<void()> listener);

    void updateRow(const UnitRow& unit);
    void removeRow(std::string_view robotId);
    Picture picture() const;

private:
    int findRow(std::string_view robotId) const;
    int appendRow();
    void notify();

    mutable std::mutex m_lock;  // the status window lock
    Picture m_picture;
    std::function<void()> m_listener;
};

}  // namespace lodestack::traybot
