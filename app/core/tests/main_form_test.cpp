/*
 * Drives a real MainForm on the offscreen platform through the fixture below, which takes its
 * folders, language, signals, settings and log from CorvathEnvironment. SetUp writes the language
 * files, installs the log and builds the form. It then hands the form four screens and hooks that
 * only count calls or return fields the tests set. The tests act as a user or another process
 * would: showing and closing the window, answering modal dialogs through onNextModal, sending bus
 * messages, writing media events into a pipe and starting real child processes. They then check
 * widgets, the settings file, the log file and the counters.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <fstream>

#include "app/core/language/language.h"
#include "app/core/language/text_loader.h"
#include "app/core/log/log_writer.h"
#include "app/core/mainwindow/main_form.h"
#include "app/core/settings/settings.h"
#include "app/core/tests/qt_test_helpers.h"
#include "app/core/tests/support/corvath_environment.h"
#include "app/core/tools/process_tool_launcher.h"
#include "platform/bus/bus.h"
#include "platform/fs/folders.h"
#include "platform/ini/ini.h"
#include "platform/secrets/secrets.h"

namespace lodestack::corvath {
namespace {

using testing_support::onNextModal;

// Reads the file byte for byte; if it cannot be opened the stream yields nothing and the result is
// an empty string.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The parent folders are created first because ofstream does not create them; an existing file is
// overwritten.
void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// Links as a desktop would open them, or fail to.
class RecordingLinkOpener : public LinkOpener {
public:
    // Keeps a reference to the caller's vector, which must outlive this opener; every link is
    // recorded whether or not opening is reported as a success.
    explicit RecordingLinkOpener(bool opens, std::vector<QUrl>& opened)
        : m_opens(opens), m_opened(opened) {}
    bool open(const QUrl& link) override {
        m_opened.push_back(link);
        return m_opens;
    }

private:
    bool m_opens;
    std::vector<QUrl>& m_opened;
};

// Media events as the udev monitor would give them: one device id per line of a pipe.
class PipeMediaWatcher : public drives::MediaWatcher {
public:
    // O_NONBLOCK lets drain's read loop end with -1 once the pipe is empty instead of blocking the
    // event loop; O_CLOEXEC keeps both ends out of launched child processes.
    PipeMediaWatcher() { EXPECT_EQ(::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC), 0); }
    ~PipeMediaWatcher() override {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    // The form watches the read end for readability and then calls drain.
    int fd() const override { return m_fds[0]; }
    // Takes every byte that is ready, then returns only complete lines; a trailing partial line
    // stays in m_pending for the next call. For example "/dev/sr1\n/dev/s" gives {"/dev/sr1"} and
    // keeps "/dev/s".
    std::vector<std::string> drain() override {
        std::vector<std::string> ids;
        char buffer[256];
        ssize_t got = 0;
        // Stops at end of file (0) or when nothing more is ready (-1, because the pipe is
        // non-blocking).
        while ((got = ::read(m_fds[0], buffer, sizeof buffer)) > 0) {
            m_pending.append(buffer, static_cast<std::size_t>(got));
        }
        for (auto end = m_pending.find('\n'); end != std::string::npos;
             end = m_pending.find('\n')) {
            ids.push_back(m_pending.substr(0, end));
            // end + 1 also drops the newline, so the next find starts at the following id.
            m_pending.erase(0, end + 1);
        }
        return ids;
    }
    // The trailing newline is what makes drain report the id; a short write is flagged by the
    // EXPECT.
    void arrive(const std::string& deviceId) const {
        const std::string line = deviceId + "\n";
        EXPECT_EQ(::write(m_fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

private:
    // Both ends stay -1 until pipe2 fills them.
    int m_fds[2] = {-1, -1};
    std::string m_pending;
};

class MainFormTest : public testing::Test, protected testing_support::CorvathEnvironment {
protected:
    // The language files must exist before the form is built, because the first test expects the
    // English labels as soon as the window shows. Language.ini lists the languages and the donate
    // link; English.ini holds the labels and the dialog texts; Deutsch.ini holds only the four
    // item labels. The log is installed before the form so that the launch line lands in
    // m_log.file().
    void SetUp() override {
        writeFile(m_program / "Language" / "Language.ini",
                  "[System]\n0001=English\n0002=Deutsch\n"
                  "[Connect]\nDonate.Connect=https://lodestack.example/donate\n");
        writeFile(m_program / "Language" / "English.ini",
                  "[English]\nMain.stItem1=Archive\nMain.stItem2=Restore\nMain.stItem3=Query\n"
                  "Main.stItem4=Setting\nMain.frmQueryQuit=Quit\nMain.cbQueryQuit=Do not ask\n"
                  "Yes=Yes\nNo=No\nOK=OK\nCancel=Cancel\nMain.stLFComment=Cannot open %s\n");
        writeFile(m_program / "Language" / "Deutsch.ini",
                  "[Deutsch]\nMain.stItem1=Archivieren\nMain.stItem2=Wiederherstellen\n"
                  "Main.stItem3=Katalog\nMain.stItem4=Einstellungen\n");
        std::filesystem::create_directories(m_data / "Log");
        installLog(&m_log);
        m_form = std::make_unique<MainForm>(
            MainFormContext{m_program, m_data / "Log", m_language, m_signals, m_settings});
        // Apply starts disabled; the leaving-settings test enables it to stand for unapplied
        // edits, and clicking btnReserve counts one revert and disables Apply again, which that
        // test expects after a Yes answer.
        m_apply = new QPushButton(m_settingScreen);
        m_apply->setObjectName("btnApply");
        m_apply->setEnabled(false);
        auto* reserve = new QPushButton(m_settingScreen);
        reserve->setObjectName("btnReserve");
        QObject::connect(reserve, &QPushButton::clicked, [this] {
            ++m_reverts;
            m_apply->setEnabled(false);
        });
        ScreenHooks hooks;
        // The hooks read the fixture fields when called, not when set, so a test can set
        // m_restoreRunning after SetUp.
        hooks.restoreJobRunning = [this] { return m_restoreRunning; };
        hooks.saveRestoreOptions = [this] { ++m_restoreSaves; };
        // The 1 returned here is the result bus::send hands back to the sender in
        // MessagesReachTheirHandlers.
        hooks.restoreCopyData = [this](const bus::Message&) -> std::int64_t {
            ++m_handedOver;
            return 1;
        };
        // The order Archive, Restore, Query, Setting matches Item: m_screens[0] shows for
        // Item::Archive and m_settingScreen for Item::Setting. Afterwards the form is the parent
        // of all four, so they are deleted with it.
        m_form->setScreens({m_screens[0], m_screens[1], m_screens[2], m_settingScreen}, hooks);
    }
    // The form, and with it the screens it parents, is destroyed while the log is still installed;
    // only then is the log removed.
    void TearDown() override {
        m_form.reset();
        installLog(nullptr);
    }

    // n is 1 to 4; any other number finds no label and returns null.
    QLabel* itemLabel(int n) const {
        return m_form->findChild<QLabel*>(QString("stItem%1").arg(n));
    }
    // Closing can finish after a dialog answer has been handled, so this polls for up to 2000 ms.
    bool waitClosed() {
        return QTest::qWaitFor([this] { return !m_form->isVisible(); }, 2000);
    }

    std::unique_ptr<MainForm> m_form;
    // These are created before SetUp runs and have no parent until setScreens.
    std::array<QWidget*, 3> m_screens{new QWidget, new QWidget, new QWidget};
    QWidget* m_settingScreen = new QWidget;
    QPushButton* m_apply = nullptr;
    bool m_restoreRunning = false;
    int m_reverts = 0;
    int m_restoreSaves = 0;
    int m_handedOver = 0;
};

TEST_F(MainFormTest, StartsWithTheArchiveScreenAndEnglishItemLabels) {
    m_form->show();
    EXPECT_EQ(m_form->windowTitle(), "Lodestack");
    EXPECT_EQ(m_form->size(), QSize(780, 539));
    EXPECT_EQ(itemLabel(1)->text(), "Archive");
    EXPECT_EQ(itemLabel(4)->text(), "Setting");
    EXPECT_EQ(m_form->currentItem(), Item::Archive);
    // Each screen is expected 2 pixels right of and below the top left corner of the shBG frame.
    const QRect frame = m_form->findChild<QWidget*>("shBG")->geometry();
    for (QWidget* screen : {m_screens[0], m_screens[1], m_screens[2], m_settingScreen}) {
        EXPECT_EQ(screen->parentWidget(), m_form.get());
        EXPECT_EQ(screen->pos(), frame.topLeft() + QPoint(2, 2));
    }
    EXPECT_TRUE(m_screens[0]->isVisible());
    EXPECT_FALSE(m_screens[1]->isVisible());
    EXPECT_TRUE(m_form->findChild<QWidget*>("imItem1")->isVisible());
    EXPECT_FALSE(m_form->findChild<QWidget*>("imItem2")->isVisible());
}

TEST_F(MainFormTest, SwitchingTheLanguageRelabelsTheItemsAtOnce) {
    m_form->show();
    // No call follows the selection: the labels must already show the Deutsch texts.
    ASSERT_TRUE(m_language.select("Deutsch").ok());
    EXPECT_EQ(itemLabel(1)->text(), "Archivieren");
    EXPECT_EQ(itemLabel(2)->text(), "Wiederherstellen");
}

TEST_F(MainFormTest, QuitQueryWithItsBoxTickedStoresQuitNoQueryAndCloses) {
    m_form->show();
    // The handler is registered before close() because close opens the modal dialog and does not
    // return until it is answered; the timer fires inside the dialog's own event loop.
    onNextModal([](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "TfrmQueryQuit");
        EXPECT_EQ(dialog->windowTitle(), "Quit");
        dialog->findChild<QCheckBox*>("cbQueryQuit")->setChecked(true);
        dialog->findChild<QAbstractButton*>("btnQQOK")->click();
    });
    m_form->close();
    ASSERT_TRUE(waitClosed());
    // Ticking the box stores QuitNoQuery as "true", saves the restore options exactly once and
    // writes the closing line to the log.
    EXPECT_EQ(ini::readString(m_settings.file(), "System", "QuitNoQuery", ""), "true");
    EXPECT_EQ(m_restoreSaves, 1);
    EXPECT_NE(readAll(m_log.file()).find("Program is closed.\n"), std::string::npos);
}

TEST_F(MainFormTest, TheQueryQuitCloseBoxOnlyClosesTheDialog) {
    m_form->show();
    // Closing the dialog by its close box acts as a cancel: the window stays, and no settings file
    // is created because nothing was written.
    onNextModal([](QDialog* dialog) { dialog->close(); });
    m_form->close();
    QTest::qWait(50);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_FALSE(std::filesystem::exists(m_settings.file()));
}

TEST_F(MainFormTest, WithQuitNoQueryTheWindowClosesAtOnce) {
    // The flag is written and then a new form is built, which does not ask; close returns true at
    // once with no dialog.
    ASSERT_TRUE(m_settings.writeQuitNoQuery().ok());
    m_form.reset();
    m_form = std::make_unique<MainForm>(
        MainFormContext{m_program, m_data / "Log", m_language, m_signals, m_settings});
    m_form->show();
    EXPECT_TRUE(m_form->close());
    EXPECT_FALSE(m_form->isVisible());
}

TEST_F(MainFormTest, WhileARestoreRunsTheCloseBoxDoesNothing) {
    m_form->show();
    m_restoreRunning = true;
    // close returns false at once; the 30 ms wait gives a dialog time to appear, and none must.
    EXPECT_FALSE(m_form->close());
    QTest::qWait(30);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(m_form->isVisible());
}

TEST_F(MainFormTest, LeavingUnappliedSettingsAsksAndNoKeepsThem) {
    m_form->show();
    ASSERT_TRUE(m_form->selectItem(Item::Setting));
    m_apply->setEnabled(true);
    onNextModal([](QDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "TfrmQuitSet");
        dialog->findChild<QAbstractButton*>("btnQSNo")->click();
    });
    // A No answer returns false and leaves the Setting item and screen in place.
    EXPECT_FALSE(m_form->selectItem(Item::Archive));
    EXPECT_EQ(m_form->currentItem(), Item::Setting);
    EXPECT_TRUE(m_settingScreen->isVisible());
    EXPECT_FALSE(m_screens[0]->isVisible());

    onNextModal([](QDialog* dialog) { dialog->findChild<QAbstractButton*>("btnQSYes")->click(); });
    // A Yes answer reverts through btnReserve exactly once, then switches to the Archive screen.
    EXPECT_TRUE(m_form->selectItem(Item::Archive));
    EXPECT_EQ(m_reverts, 1);
    EXPECT_FALSE(m_settingScreen->isVisible());
    EXPECT_TRUE(m_screens[0]->isVisible());
}

TEST_F(MainFormTest, TheFirstTickEmptiesTheTemporaryFolder) {
    writeFile(m_data / "Temp" / "old" / "a.txt", "a");
    writeFile(m_data / "Temp" / "b.txt", "b");
    // The window is never shown: the deferred timer's first tick runs on its own, and this waits
    // up to 3000 ms for it to stop. A file in a subfolder and one at the top are both removed,
    // each deletion is logged, and a completion line follows.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_form->deferredTimerActive(); }, 3000));
    EXPECT_TRUE(std::filesystem::is_empty(m_data / "Temp"));
    const std::string log = readAll(m_log.file());
    EXPECT_NE(log.find(" Program is launched.\n"), std::string::npos);
    EXPECT_NE(log.find((m_data / "Temp" / "b.txt").string() + " deleted.\n"), std::string::npos);
    EXPECT_NE(log.find((m_data / "Temp").string() + " cleanup completed.\n"), std::string::npos);
}

TEST_F(MainFormTest, MessagesReachTheirHandlers) {
    std::vector<std::string> arrived;
    m_form->setMediaArrivalCallback([&](const std::string& drive) { arrived.push_back(drive); });
    const auto handle = m_form->endpointHandle();
    ASSERT_TRUE(handle.has_value());
    // The endpoint is found by the window title, and a copyData message sent through it reaches
    // the restoreCopyData hook, counted in m_handedOver.
    EXPECT_EQ(bus::findWindow("Lodestack"), handle);
    EXPECT_EQ(bus::send(*handle, bus::copyData({"Unspool.exe", "End", "", ""})), 1);
    EXPECT_EQ(m_handedOver, 1);
    bus::Message network{bus::Kind::DeviceChange, bus::kDeviceArrival, 0,
                         bus::encodeStrings({"//nas/share"})};
    // A device arrival for a network path is still answered with 1 but never reaches the callback;
    // "sim:dvd1" does.
    EXPECT_EQ(m_form->handleMessage(network), 1);
    EXPECT_TRUE(arrived.empty());
    network.payload = bus::encodeStrings({"sim:dvd1"});
    EXPECT_EQ(m_form->handleMessage(network), 1);
    EXPECT_EQ(arrived, std::vector<std::string>{"sim:dvd1"});
}

TEST_F(MainFormTest, MediaEventsOfRealDrivesReachTheMediaArrivalCallback) {
    auto watcher = std::make_unique<PipeMediaWatcher>();
    // The reference stays valid after the move because the form now owns the watcher for the rest
    // of the test.
    const PipeMediaWatcher& events = *watcher;
    m_form->feedMediaEvents(std::move(watcher));
    std::vector<std::string> arrived;
    m_form->setMediaArrivalCallback([&](const std::string& drive) { arrived.push_back(drive); });

    events.arrive("/dev/sr1");
    events.arrive("/dev/sr0");
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 2; }, 2000));
    // Events arrive in the order they were written to the pipe.
    EXPECT_EQ(arrived, (std::vector<std::string>{"/dev/sr1", "/dev/sr0"}));

    m_form->clearMediaArrivalCallback();
    // After clearing, the event is still read from the pipe but not delivered.
    events.arrive("/dev/sr0");
    QTest::qWait(50);
    EXPECT_EQ(arrived.size(), 2u) << "no job waits for a disc";
}

TEST_F(MainFormTest, ACloseRequestClosesWithoutTheQuery) {
    m_form->show();
    // A Close message closes the window without the quit query, although QuitNoQuery was never
    // set.
    m_form->handleMessage(bus::Message{bus::Kind::Close, 0, 0, {}});
    EXPECT_FALSE(m_form->isVisible());
}

// A job's tool goes with the window that follows it; traybot, the autoloader
// service of every program, stays.
TEST_F(MainFormTest, ClosingEndsTheToolsOfAJobButNotTraybot) {
    const auto programs = m_data / "programs";
    std::filesystem::create_directories(programs);
    // The launcher starts tools from this folder, so the links make kilnwrite a sleep of 20
    // seconds, far longer than the wait, and traybot a shell.
    std::filesystem::create_symlink("/bin/sleep", programs / "kilnwrite");
    std::filesystem::create_symlink("/bin/sh", programs / "traybot");
    ProcessToolLauncher tools(programs);
    std::optional<launch::ChildExit> writer;
    std::optional<launch::ChildExit> traybot;
    ASSERT_TRUE(tools.start(Tool::Kilnwrite, "20", [&](const auto& exit) { writer = exit; }));
    ASSERT_TRUE(tools.start(Tool::Traybot, "-c \"sleep 1; exit 7\"",
                            [&](const auto& exit) { traybot = exit; }));
    m_form->show();
    m_form->handleMessage(bus::Message{bus::Kind::Close, 0, 0, {}});
    // Kilnwrite is expected to die by SIGKILL when the window closes, while traybot runs on and
    // exits by itself with 7 after one second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer && traybot; }, 10000));
    EXPECT_TRUE(writer->signaled);
    EXPECT_EQ(writer->exitCode, SIGKILL);
    EXPECT_FALSE(traybot->signaled);
    EXPECT_EQ(traybot->exitCode, 7);
}

TEST_F(MainFormTest, TabReachesTheFourItemsAndEnterOrSpaceSelectsThem) {
    m_form->show();
    m_form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    QStringList reached;  // the items in the order Tab reaches them, from where focus starts
    // Focus is checked before each press so the starting focus counts; at most 12 presses are
    // made, stopping once four items are found.
    for (int press = 0; press < 12 && reached.size() < 4; ++press) {
        if (const QWidget* focused = QApplication::focusWidget();
            focused && focused->objectName().startsWith("stItem")) {
            reached << focused->objectName();
        }
        // Tab goes to the focused widget, or to the form if nothing has focus yet.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get(),
                        Qt::Key_Tab);
    }
    EXPECT_EQ(reached.join(" "), "stItem1 stItem2 stItem3 stItem4");

    // Return, Space and keypad Enter each select the focused item.
    const struct {
        int item;
        Qt::Key key;
        Item selected;
    } presses[] = {{3, Qt::Key_Return, Item::Query},
                   {2, Qt::Key_Space, Item::Restore},
                   {4, Qt::Key_Enter, Item::Setting}};
    for (const auto& press : presses) {
        itemLabel(press.item)->setFocus();
        QTest::keyClick(itemLabel(press.item), press.key);
        EXPECT_EQ(m_form->currentItem(), press.selected) << press.item;
    }
}

TEST_F(MainFormTest, ALinkThatCannotBeOpenedSaysSo) {
    // The run is made once with an opener that reports success and once with one that reports
    // failure; a fresh vector and opener are used each time.
    for (const bool opens : {true, false}) {
        std::vector<QUrl> opened;
        m_form->setLinkOpener(std::make_unique<RecordingLinkOpener>(opens, opened));
        QString told;
        QTimer answer;  // the message, if one shows, is read and closed
        answer.setInterval(10);
        // Polls every 10 ms for a modal dialog; only when opening failed should one appear, with
        // %s replaced by the link from Language.ini, and it is closed with its OK button.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                EXPECT_EQ(dialog->objectName(), "TfrmLinkFail");
                told = dialog->findChild<QLabel*>("stLFComment")->text();
                dialog->findChild<QAbstractButton*>("btnLFOK")->click();
            }
        });
        answer.start();
        m_form->openDonate();
        QTest::qWait(50);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], QUrl("https://lodestack.example/donate"));
        EXPECT_EQ(told, opens ? QString() : "Cannot open https://lodestack.example/donate");
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace
}  // namespace lodestack::corvath
