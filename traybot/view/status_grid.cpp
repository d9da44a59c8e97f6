/*
 * Turns unit records into the rows of the status window's grid and keeps them in a Picture guarded
 * by m_lock. updateRow finds a unit's row by robot ID or appends one, then fills in the ID, model
 * and holder or state; removeRow shifts later rows up over the removed one. Both change the
 * picture under the lock and then call notify, which runs the listener with the lock released, so
 * a listener may call picture() without deadlocking on the non-recursive mutex. Row 0 always holds
 * the headers, and cells never has fewer than kMinRows rows.
 */
#include "traybot/view/status_grid.h"

#include <algorithm>

#include "platform/text/text.h"
#include "platform/virtual/autoloader_models.h"

namespace lodestack::traybot {

namespace {

std::string modelText(const UnitRow& unit) {
    // kind is promoted to int, so kinds below kFirstNamedKind give a negative index and fall back
    // to the device description; a kind two above kFirstNamedKind takes entry 2.
    const int named = unit.kind - autoloader::kFirstNamedKind;
    if (named >= 0 && named < static_cast<int>(autoloader::kNamedKindModels.size())) {
        return std::string(autoloader::kNamedKindModels[named]);
    }
    return unit.deviceDesc;
}

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    // Both sides are lowered as ASCII, so "Error" or "warning" match too.
    return text::toLowerAscii(text).find(text::toLowerAscii(word)) != std::string::npos;
}

// The holder when there is one; otherwise the state, condensed to ERROR or WARN.
// A slave without holder, or a unit without state, keeps what the cell showed.
std::string holderOrState(const UnitRow& unit, const std::string& shown) {
    if (!unit.application.empty()) {
        return unit.application;
    }
    if (unit.kind == kKindSlave || unit.statusText.empty()) {
        return shown;
    }
    // ERROR is checked first, so a state mentioning both errors and warnings shows ERROR.
    if (containsIgnoringCase(unit.statusText, "ERROR")) {
        return "ERROR";
    }
    if (containsIgnoringCase(unit.statusText, "WARN")) {
        return "WARN";
    }
    return unit.statusText;
}

}  // namespace

UnitRow unitRowOf(const TDTXList& unit) {
    // Copies the five fields the grid needs out of the unit's snapshot.
    const auto snapshot = unit.snapshot();
    return UnitRow{snapshot.robotId, snapshot.kind, snapshot.deviceDesc, snapshot.application,
                   snapshot.statusText};
}

StatusGrid::StatusGrid() {
    // Starts with kMinRows rows: the headers in row 0 and five empty rows that appendRow fills
    // before the vector has to grow.
    m_picture.cells.resize(kMinRows);
    std::copy(kHeaders.begin(), kHeaders.end(), m_picture.cells[0].begin());
}

void StatusGrid::setChangeListener(std::function<void()> listener) {
    std::lock_guard guard(m_lock);
    m_listener = std::move(listener);
}

void StatusGrid::updateRow(const UnitRow& unit) {
    {
        std::lock_guard guard(m_lock);
        int row = findRow(unit.robotId);
        // 0 means the unit has no row yet, so its first update appends one.
        if (row == 0) {
            row = appendRow();
        }
        auto& cells = m_picture.cells[row];
        cells[0] = unit.robotId;
        cells[1] = modelText(unit);
        // The third cell is worked out from its own previous text, so a slave without holder, or a
        // unit without state, keeps whatever was shown there; a new row starts empty.
        cells[2] = holderOrState(unit, cells[2]);
    }
    notify();
}

void StatusGrid::removeRow(std::string_view robotId) {
    {
        std::lock_guard guard(m_lock);
        const int row = findRow(robotId);
        if (row == 0) {
            return;
        }
        auto& cells = m_picture.cells;
        const int last = m_picture.unitRows;
        // Moves rows row+1 to last down one place, and the next line clears the vacated last row.
        // With three units, removing row 1 moves rows 2 and 3 to 1 and 2 and empties row 3.
        std::move(cells.begin() + row + 1, cells.begin() + last + 1, cells.begin() + row);
        cells[last] = {};
        // The post-decrement compares the old count: dropping from six units to five takes back
        // the scroll-bar room that appendRow added at six.
        if (m_picture.unitRows-- == kMinRows) {
            m_picture.width -= kScrollBarRoom;
        }
        // The vector shrinks only while it stays at least kMinRows long: from 7 units to 6 it is
        // cut to 7 rows, and from 5 to 4 it keeps its 6 rows with row 5 cleared.
        if (m_picture.unitRows > kMinRows - 2) {
            cells.resize(m_picture.unitRows + 1);
        }
    }
    notify();
}

StatusGrid::Picture StatusGrid::picture() const {
    std::lock_guard guard(m_lock);
    return m_picture;
}

// Row 0 holds the headers, so 0 means "no such unit".
int StatusGrid::findRow(std::string_view robotId) const {
    for (int row = 1; row <= m_picture.unitRows; ++row) {
        if (m_picture.cells[row][0] == robotId) {
            return row;
        }
    }
    return 0;
}

int StatusGrid::appendRow() {
    const int row = ++m_picture.unitRows;
    // The sixth unit adds kScrollBarRoom to the width, taking it from 350 to 365 px; removeRow
    // takes it back when the count falls to five.
    if (row == kMinRows) {
        m_picture.width += kScrollBarRoom;
    }
    // Below six units the preallocated rows suffice; from the sixth on, each new unit grows cells
    // to row + 1.
    if (row > kMinRows - 1) {
        m_picture.cells.resize(row + 1);
    }
    return row;
}

void StatusGrid::notify() {
    std::function<void()> listener;
    {
        std::lock_guard guard(m_lock);
        listener = m_listener;
    }
    // The listener was copied under the lock, so a concurrent setChangeListener cannot replace it
    // while it runs.
    if (listener) {
        listener();
    }
}

}  // namespace lodestack::traybot
