/*
 * Navigator keeps the current item and drives the view through NavigationView. select checks the
 * restore lock, leaves the current screen, moves the mark and shows the new screen; preselect only
 * moves the mark.
 */
#include "app/core/mainwindow/navigator.h"

namespace lodestack::corvath {

bool Navigator::select(Item item) {
    if (item != Item::Restore && m_view.restoreJobRunning()) {
        return false;
    }
    if (!leaveCurrent()) {
        return false;
    }
    if (m_current) {
        m_view.markItem(*m_current, false);
    }
    m_view.markItem(item, true);
    m_current = item;
    m_view.showScreen(item);
    return true;
}

void Navigator::preselect(Item item) {
    if (m_current) {
        m_view.markItem(*m_current, false);
    }
    m_view.markItem(item, true);
    m_current = item;
}

bool Navigator::leaveCurrent() {
    if (!m_current) {
        return true;
    }
    // Answering No keeps the settings screen and its edits; answering Yes reverts the edits before
    // the screen is hidden.
    if (*m_current == Item::Setting && m_view.settingsHaveUnappliedEdits()) {
        if (!m_view.confirmLeavingSettings()) {
            return false;
        }
        m_view.revertSettings();
    }
    m_view.hideScreen(*m_current);
    return true;
}

}  // namespace lodestack::corvath
