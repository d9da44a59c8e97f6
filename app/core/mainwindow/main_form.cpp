/*
 * The main window. Its constructor builds the items, loads the language, does log housekeeping,
 * opens a message endpoint and a media watcher, and starts a single-shot timer whose first tick
 * runs start-up cleanup. Messages from the endpoint and media events both go through
 * handleMessage. Screens arrive later through setScreens, together with hooks that the close path,
 * copy-data messages and the settings checks call. Closing goes through closeEvent, then the quit
 * query when it is needed, then finishClosing, with m_closeConfirmed and m_closed keeping the
 * order.
 */
#include "app/core/mainwindow/main_form.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "app/core/dialogs/about_dialog.h"
#include "app/core/dialogs/prompt_dialog.h"
#include "app/core/dialogs/query_quit_dialog.h"
#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_housekeeping.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/clickable_label.h"
#include "app/core/mainwindow/internet_state.h"
#include "app/core/mainwindow/placement.h"
#include "app/core/settings/settings.h"
#include "platform/bus/qt/qt_endpoint.h"
#include "platform/launch/launch.h"

namespace lodestack::corvath {

namespace {

constexpr std::uint64_t kScClose = 0xF060;  // SysCommand wParam of the close box

std::size_t indexOf(Item item) {
    // Items are numbered from 1, so the first item maps to slot 0 of m_screens.
    return static_cast<std::size_t>(item) - 1;
}

}  // namespace

MainForm::MainForm(MainFormContext context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_context(std::move(context)),
      m_links(std::make_unique<DesktopLinkOpener>()) {
    setObjectName("TMainForm");
    setFixedSize(kMainClientWidth, kMainClientHeight);
    buildItems();
    buildSideLinks();
    buildWebPanel();
    // The language is loaded here, but item labels are set from it only on first show or on a
    // language change.
    m_context.language.load();
    housekeepLogs();
    m_quitNoQuery = readQuitNoQuery(m_context.settings.file());
    m_navigator.preselect(Item::Archive);
    setWindowTitle(kMainCaption);
    openEndpoint();
    watchMediaEvents();
    // Each language change reloads item labels, link tooltips and the web panel.
    connect(&m_context.languageSignals, &LanguageSignals::changed, this, &MainForm::loadItemLabels);

    // m_deferred starts with kDeferredStartup, so the first tick of the timer started below runs
    // startupCleanup, unless another code is stored before it.
    m_deferred.setAction(kDeferredStartup, [this] { startupCleanup(); });
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDeferredDialogDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &MainForm::onTimerTick);
    m_timer.start();
}

MainForm::~MainForm() = default;

void MainForm::housekeepLogs() {
    const auto now = std::chrono::system_clock::now();
    rotateLog(m_context.logFolder / "log.txt", now);
    cleanRecorderLogs(m_context.logFolder, now);
}

void MainForm::openEndpoint() {
    // If opening fails it is logged and the window runs without an endpoint; endpointHandle then
    // gives nullopt.
    auto opened = bus::QtEndpoint::open(kMainCaption, nullptr);
    if (!opened) {
        WriteLog("Cannot open the message endpoint: %s", opened.error().message.c_str());
        return;
    }
    m_endpoint = std::move(opened.value());
    // The handler's return value is the answer to the sender.
    m_endpoint->setHandler([this](const bus::Message& message) { return handleMessage(message); });
}

void MainForm::watchMediaEvents() {
    auto watcher = drives::openMediaWatcher();
    if (!watcher) {
        WriteLog("Media events of real drives are not watched: %s",
                 watcher.error().message.c_str());
        return;
    }
    feedMediaEvents(std::move(*watcher));
}

void MainForm::feedMediaEvents(std::unique_ptr<drives::MediaWatcher> watcher) {
    // Media events share handleMessage, and their result is dropped.
    m_mediaEvents = std::make_unique<MediaEventFeed>(
        std::move(watcher), [this](const bus::Message& message) { handleMessage(message); });
}

std::optional<bus::Handle> MainForm::endpointHandle() const {
    return m_endpoint ? std::optional(m_endpoint->handle()) : std::nullopt;
}

void MainForm::setScreens(const MainScreens& screens, ScreenHooks hooks) {
    // This order must match the Item numbering that screen() indexes through indexOf.
    m_screens = {screens.archive, screens.restore, screens.query, screens.setting};
    m_hooks = std::move(hooks);
    const QRect frame = m_contentFrame->geometry();
    for (QWidget* screen : m_screens) {
        if (!screen) {
            continue;
        }
        screen->setParent(this);
        // Qt::Widget makes each screen a child inside the form rather than a window of its own.
        screen->setWindowFlags(Qt::Widget);
        // A screen with no size, or one wider than the frame, is sized to the frame less 2 pixels
        // on each side, and every screen is placed 2 pixels inside the frame's corner.
        if (screen->size().isEmpty() || screen->width() > frame.width()) {
            screen->resize(frame.width() - 4, frame.height() - 4);
        }
        screen->move(frame.topLeft() + QPoint(2, 2));
        screen->hide();
    }
}

void MainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centring, label loading and showing the archive screen happen on the first show only; later
    // shows keep the window's place.
    if (m_shownOnce) {
        return;
    }
    m_shownOnce = true;
    if (const QScreen* desktop = QGuiApplication::primaryScreen()) {
        // frameGeometry includes the title bar, so the whole window is centred in the available
        // area.
        move(centredPlacement(desktop->availableGeometry(), frameGeometry().size()));
    }
    loadItemLabels();
    if (QWidget* archive = screen(Item::Archive)) {
        archive->show();
    }
}

void MainForm::loadItemLabels() {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_items[i].label->setText(
            languageText(m_context.language, "Main.stItem" + std::to_string(i + 1)));
    }
    for (const char* link : {"imHelp", "imDonate", "imAbout"}) {
        // Tooltip keys are "Main." plus the link name plus "Hint", such as "Main.imHelpHint".
        findChild<QWidget*>(link)->setToolTip(
            languageText(m_context.language, std::string("Main.") + link + "Hint"));
    }
    showWebPanel();  // in the new language
    emit itemLabelsReloaded();
}

bool MainForm::selectItem(Item item) {
    return m_navigator.select(item);
}

void MainForm::requestDeferredDialog(int code) {
    // Storing replaces any code not yet run, and restarting the timer makes the action run 400 ms
    // after the latest request.
    m_deferred.store(code);
    m_timer.start();
}

void MainForm::onTimerTick() {
    // Stopping first keeps a request made inside the action from being cancelled afterwards.
    m_timer.stop();
    m_deferred.run();
}

void MainForm::startupCleanup() {
    WriteLog("Program is launched.");
    cleanTemporaryFolder(m_context.settings.temporaryFolder());
}

void MainForm::setMediaArrivalCallback(MediaArrivalCallback callback) {
    m_mediaArrival.setCallback(std::move(callback));
}

void MainForm::clearMediaArrivalCallback() {
    m_mediaArrival.clearCallback();
}

std::int64_t MainForm::handleMessage(const bus::Message& message) {
    switch (message.kind) {
        case bus::Kind::CopyData:
            // Without a restore hook, copy data is answered with 1.
            return m_hooks.restoreCopyData ? m_hooks.restoreCopyData(message) : 1;
        case bus::Kind::DeviceChange:
            return m_mediaArrival.handle(message);
        case bus::Kind::Close:
            // A close request is not the close box: it closes without the query.
            m_closeConfirmed = true;
            close();
            return 0;
        case bus::Kind::SysCommand:
            // The close-box command takes the normal close path with its checks, because
            // m_closeConfirmed is left unchanged.
            if (message.wParam == kScClose) {
                close();
            } else if (message.wParam == bus::kScRestore) {
                showNormal();
                raise();
                activateWindow();
            }
            return 0;
    }
    return 0;
}

// The close box, Alt+F4 and the system menu come here; so does a close request.
void MainForm::closeEvent(QCloseEvent* event) {
    // Once finishClosing has run, any further close event is accepted at once.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!m_closeConfirmed) {
        // A running restore job blocks a normal close without any dialog.
        if (restoreJobRunning()) {
            event->ignore();
            return;
        }
        if (!m_quitNoQuery) {
            event->ignore();
            // The event is refused and the query is shown; if the user confirms, queryQuit queues
            // a new close.
            queryQuit();
            return;
        }
        // With the query turned off, the restore options are saved here instead of in queryQuit.
        if (m_hooks.saveRestoreOptions) {
            m_hooks.saveRestoreOptions();
        }
    }
    finishClosing();
    event->accept();
}

void MainForm::queryQuit() {
    QueryQuitDialog dialog(m_context.language, this);
    const auto answer = dialog.ask();
    if (!answer.quit) {
        return;
    }
    if (answer.stopAsking) {
        // A failed settings write is only logged; the quit still goes ahead.
        if (auto written = m_context.settings.writeQuitNoQuery(); !written) {
            WriteLog("Cannot write the settings file: %s", written.error().message.c_str());
        }
    }
    if (m_hooks.saveRestoreOptions) {
        m_hooks.saveRestoreOptions();
    }
    m_closeConfirmed = true;
    // Queued so that close runs after this dialog and the current close event have finished;
    // m_closeConfirmed then lets it through closeEvent.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void MainForm::finishClosing() {
    // Set first, so a close that happens during the hooks below is accepted straight away.
    m_closed = true;
    if (m_hooks.closeScreens) {
        m_hooks.closeScreens();
    }
    // The tools of a job still running go with the window that follows them;
    // traybot, shared by every program, is no job's and stays.
    launch::endBoundChildren();
    WriteLog("Program is closed.");
}

bool MainForm::restoreJobRunning() const {
    // Without the hook, no job counts as running.
    return m_hooks.restoreJobRunning && m_hooks.restoreJobRunning();
}

QWidget* MainForm::screen(Item item) const {
    return m_screens[indexOf(item)];
}

// The settings screen's Apply button is enabled exactly while edits are unapplied.
bool MainForm::settingsHaveUnappliedEdits() const {
    const QWidget* setting = screen(Item::Setting);
    const auto* apply = setting ? setting->findChild<QAbstractButton*>("btnApply") : nullptr;
    // A missing settings screen or Apply button counts as no unapplied edits.
    return apply && apply->isEnabled();
}

bool MainForm::confirmLeavingSettings() {
    PromptDialog dialog(kQuitSetPrompt, m_context.language, this);
    return dialog.ask() == DialogAnswer::Yes;
}

// "Reserve" re-reads the settings file, dropping the edits.
void MainForm::revertSettings() {
    QWidget* setting = screen(Item::Setting);
    if (auto* reserve = setting ? setting->findChild<QAbstractButton*>("btnReserve") : nullptr) {
        // Clicking is a no-op when the settings screen or its button is missing.
        reserve->click();
    }
}

void MainForm::showScreen(Item item) {
    if (QWidget* shown = screen(item)) {
        shown->show();
    }
}

void MainForm::hideScreen(Item item) {
    if (QWidget* hidden = screen(item)) {
        hidden->hide();
    }
}

void MainForm::openHelp() {
    const auto& links = m_context.language.links();
    // Online, the help link is opened; offline, the local help page from the language's links is
    // opened instead.
    openLocalOrLink(links.helpConnect, links.helpNoNetwork, hasInternetConnection());
}

void MainForm::openDonate() {
    WriteLog("User clicked donate.");
    openLink(QUrl(QString::fromStdString(m_context.language.links().donateConnect)));
}

void MainForm::showAbout() {
    AboutDialog about(
        m_context.language, [this] { openHelp(); }, [this] { openDonate(); }, this);
    about.showModally();
}

void MainForm::openLocalOrLink(const std::string& link, const std::string& localFile, bool online) {
    if (online) {
        openLink(QUrl(QString::fromStdString(link)));
    } else {
        // The local page is turned into a file URL so the desktop opens it like a link.
        openLink(QUrl::fromLocalFile(QString::fromStdString(localPage(localFile).string())));
    }
}

// A link that leads nowhere must not look like a click that did nothing.
void MainForm::openLink(const QUrl& link) {
    if (m_links->open(link)) {
        return;
    }
    const std::string shown = link.toDisplayString().toStdString();
    WriteLog("Cannot open the link %s.", shown.c_str());
    PromptDialog dialog(kLinkFailPrompt, m_context.language, this);
    // The shown link fills the prompt text's placeholder.
    dialog.ask({shown});
}

}  // namespace lodestack::corvath
