#pragma once
// Navigation between the four screens: one is visible at a time; the settings
// screen with unapplied edits asks before it is left; while a restore job runs
// only the Restore item reacts.

#include <optional>

namespace lodestack::corvath {

enum class Item { Archive = 1, Restore = 2, Query = 3, Setting = 4 };

class NavigationView {
public:
    virtual ~NavigationView() = default;
    virtual bool restoreJobRunning() const = 0;
    virtual bool settingsHaveUnappliedEdits() const = 0;
    // Shows TfrmQuitSet; true when the operator answers Yes.
    virtual bool confirmLeavingSettings() = 0;
    virtual void revertSettings() = 0;
    virtual void showScreen(Item item) = 0;
    virtual void hideScreen(Item item) = 0;
    virtual void markItem(Item item, bool selected) = 0;
};

class Navigator {
public:
    explicit Navigator(NavigationView& view) : m_view(view) {}

    std::optional<Item> current() const { return m_current; }

    // The operator's click on an item; false when the navigation did not happen.
    bool select(Item item);
    // Selects without showing the screen (start-up, before the window is shown).
    void preselect(Item item);

private:
    bool leaveCurrent();

    NavigationView& m_view;
    std::optional<Item> m_current;
};

}  // namespace lodestack::corvath
