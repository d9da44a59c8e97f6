#pragma once
// TMainForm: the main window with its four items and screens, the side links, the
// web panel, the deferred dialog timer, the media-arrival callback and closing.
// It receives the messages of its endpoint "Lodestack".

#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/core/mainwindow/deferred_dialog.h"
#include "app/core/mainwindow/link_opener.h"
#include "app/core/mainwindow/media_arrival.h"
#include "app/core/mainwindow/media_event_feed.h"
#include "app/core/mainwindow/navigator.h"
#include "platform/bus/bus.h"

class QFrame;
class QLabel;
class QTextBrowser;

namespace lodestack::bus {
class QtEndpoint;
}

namespace lodestack::corvath {

class ClickableLabel;
class Language;
class LanguageSignals;
class SettingsFile;

inline constexpr const char* kMainCaption = "Lodestack";
inline constexpr int kMainClientWidth = 780;
inline constexpr int kMainClientHeight = 539;

// The four screens, filled in by their own rooms.
struct MainScreens {
    QWidget* archive = nullptr;
    QWidget* restore = nullptr;
    QWidget* query = nullptr;
    QWidget* setting = nullptr;  // its btnApply enabled means unapplied edits
};

// What the main window asks of the screens; every member may stay empty.
struct ScreenHooks {
    std::function<bool()> restoreJobRunning;
    std::function<std::int64_t(const bus::Message&)> restoreCopyData;  // every copy-data
    std::function<void()> saveRestoreOptions;
    std::function<void()> closeScreens;  // close handlers, device watch
};

struct MainFormContext {
    std::filesystem::path programFolder;
    std::filesystem::path logFolder;
    Language& language;
    LanguageSignals& languageSignals;
    const SettingsFile& settings;
};

class MainForm : public QWidget, private NavigationView {
    Q_OBJECT
public:
    explicit MainForm(MainFormContext context, QWidget* parent = nullptr);
    ~MainForm() override;

    void setScreens(const MainScreens& screens, ScreenHooks hooks);

    // Navigation as by a click on an item's label or background.
    bool selectItem(Item item);
    std::optional<Item> currentItem() const { return m_navigator.current(); }

    // A caller stores a code; the dialog is shown at the next timer tick.
    void requestDeferredDialog(int code);
    DeferredDialogs& deferredDialogs() { return m_deferred; }
    bool deferredTimerActive() const { return m_timer.isActive(); }

    void setMediaArrivalCallback(MediaArrivalCallback callback);
    void clearMediaArrivalCallback();
    // The media events of real drives; at start-up the system's udev monitor.
    void feedMediaEvents(std::unique_ptr<drives::MediaWatcher> watcher);

    // Handles one bus message as the window would a window message.
    std::int64_t handleMessage(const bus::Message& message);
    std::optional<bus::Handle> endpointHandle() const;

    // Every link (help, donate, the panel's) opens through this; by default the desktop's.
    void setLinkOpener(std::unique_ptr<LinkOpener> opener) { m_links = std::move(opener); }
    void openHelp();
    void openDonate();
    void showAbout();

    bool quitWithoutQuery() const { return m_quitNoQuery; }

signals:
    void itemLabelsReloaded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // NavigationView
    bool restoreJobRunning() const override;
    bool settingsHaveUnappliedEdits() const override;
    bool confirmLeavingSettings() override;
    void revertSettings() override;
    void showScreen(Item item) override;
    void hideScreen(Item item) override;
    void markItem(Item item, bool selected) override;

    void buildItems();
    void buildSideLinks();
    void buildWebPanel();
    void loadItemLabels();
    void showWebPanel();
    std::filesystem::path localPage(const std::string& relative) const;
    void openEndpoint();
    void watchMediaEvents();
    void housekeepLogs();
    void onTimerTick();
    void startupCleanup();
    void queryQuit();
    void finishClosing();
    QWidget* screen(Item item) const;
    void openLocalOrLink(const std::string& link, const std::string& localFile, bool online);
    void openLink(const QUrl& link);

    MainFormContext m_context;
    Navigator m_navigator{*this};
    DeferredDialogs m_deferred;
    MediaArrival m_mediaArrival;
    std::unique_ptr<MediaEventFeed> m_mediaEvents;
    QTimer m_timer;
    bool m_quitNoQuery = false;
    bool m_closeConfirmed = false;
    bool m_closed = false;
    bool m_shownOnce = false;
    std::array<QWidget*, 4> m_screens{};
    ScreenHooks m_hooks;
    struct ItemControls {
        ClickableLabel* label = nullptr;       // stItemN
        QLabel* highlight = nullptr;           // imItemN
        ClickableLabel* background = nullptr;  // imBGItemN
    };
    std::array<ItemControls, 4> m_items{};
    QFrame* m_contentFrame = nullptr;  // shBG
    QTextBrowser* m_webPanel = nullptr;
    std::unique_ptr<bus::QtEndpoint> m_endpoint;
    std::unique_ptr<LinkOpener> m_links;
};

}  // namespace lodestack::corvath
