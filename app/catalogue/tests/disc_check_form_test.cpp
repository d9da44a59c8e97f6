// "Check a disc" on the catalogue screen: the selected job's disc is checked in the
// chosen drive with the job's kept database, and the dialog shows what unspool found.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include "app/catalogue/tests/catalogue_test_folder.h"
#include "app/catalogue/tests/job_db_fixture.h"
#include "app/catalogue/ui/disc_check_dialog.h"
#include "app/catalogue/ui/query_form.h"
#include "app/core/tests/support/fake_tool_launcher.h"

namespace lodestack::catalogue {
namespace {

using corvath::FakeToolLauncher;

// Shows nothing: the check's dialog is handed to the test instead.
class CheckPrompts : public CataloguePrompts {
public:
    // The callback runs inside showDiscCheck, so it sees the dialog while the check is still under
    // way, before the form's click or checkDisc call returns.
    explicit CheckPrompts(std::function<void(DiscCheckDialog&)> onCheck)
        : m_onCheck(std::move(onCheck)) {}
    // Every question the form asks is answered Ok, so no confirmation can stop a check.
    DialogAnswer ask(const PromptSpec&, const std::vector<std::string>&) override {
        return DialogAnswer::Ok;
    }
    // Neither chooser gives a path, so export and import go no further in these tests.
    std::optional<std::filesystem::path> chooseExportFolder() override { return std::nullopt; }
    std::optional<std::filesystem::path> chooseImportFile() override { return std::nullopt; }
    void showDetails(const TJobInfo&) override {}
    // The reference cast throws std::bad_cast if the form shows any other kind of dialog.
    void showDiscCheck(QDialog& dialog) override {
        m_onCheck(dynamic_cast<DiscCheckDialog&>(dialog));
    }

private:
    std::function<void(DiscCheckDialog&)> m_onCheck;
};

// One report as the four fields that follow "Unspool.exe" in a bus::copyData message.
struct Sent {
    std::string key, item, value, value2;
};

class DiscCheckFormTest : public ::testing::Test {
protected:
    // Builds one job database "tax.db" in a fresh folder, a form whose context returns that
    // folder, and a fake launcher. It then refreshes and selects the first row, so the check has a
    // job whose kept database is "tax.db".
    DiscCheckFormTest() {
        testing::JobRow row;
        row.jobId = "20240131235959-Tax";
        row.jobName = "Tax";
        row.createTime = "2024-01-31 23:59:59";
        testing::writeJobDatabase(m_database / "tax.db", row);
        m_form = std::make_unique<QueryForm>(
            CatalogueContext{LODESTACK_SOURCE_DIR, m_language, [this] { return m_database; }},
            std::make_unique<CheckPrompts>([this](DiscCheckDialog& dialog) {
                // By the time the dialog is shown, exactly one tool call must have been started; a
                // failed ASSERT only leaves the lambda, and the later EXPECTs then fail.
                ASSERT_EQ(m_launcher.calls().size(), 1u);
                for (const Sent& report : m_reports) {
                    // Replays the scripted reports into the form as if the tool had sent them, in
                    // order.
                    m_form->receiveMessage(bus::copyData(
                        {"Unspool.exe", report.key, report.item, report.value, report.value2}));
                }
                // Ends call 0 with 0 without any "End" report, which is the "unspool ended early"
                // path.
                if (m_endsEarly) {
                    m_launcher.endCall(0, 0);
                }
                // The dialog's state is copied here because the dialog may be gone once the check
                // returns.
                m_finished = dialog.finished();
                m_result = dialog.resultText().toStdString();
                for (const QString& line : dialog.listedFiles()) {
                    m_listed.push_back(line.toStdString());
                }
            }));
        // The drive getter reads m_drive at each check, so a test can change the drive after
        // construction.
        m_form->enableDiscCheck({&m_launcher, [this] { return m_drive; }});
        m_form->refresh();
        // Needs the refresh above, or the list has no row 0 to select.
        m_form->listView()->topLevelItem(0)->setSelected(true);
    }

    std::string text(std::string_view key) const { return m_language.text(key); }

    const std::filesystem::path m_database = testing::freshFolder("Database");
    corvath::Language m_language{LODESTACK_SOURCE_DIR};
    FakeToolLauncher m_launcher;
    std::optional<std::string> m_drive = "sim:dvd1";
    std::vector<Sent> m_reports;
    bool m_endsEarly = false;
    bool m_finished = false;
    std::string m_result;
    std::vector<std::string> m_listed;
    // Declared last, so it is destroyed first, while the launcher, language and folder that its
    // lambdas and context point to still exist.
    std::unique_ptr<QueryForm> m_form;
};

// "sim:dvd1:/home/a.txt" is listed as "home/a.txt", so the drive prefix and its slash are
// stripped. "Differs" counts as bad, "Unreadable" as unreadable, and the "Verified" key "3" is the
// good count.
TEST_F(DiscCheckFormTest, TheDialogShowsCountsAndTheFilesThatAreNotGood) {
    m_language.load();
    m_reports = {{"100", "Label", "20240131235959-Tax-001", ""},
                 {"10", "CopyError", "sim:dvd1:/home/a.txt", "Differs"},
                 {"20", "CopyError", "sim:dvd1:/home/b.txt", "Unreadable"},
                 {"3", "Verified", "", ""},
                 {"", "End", "", ""}};
    // The test relies on the whole check, including the callback, running before click returns.
    m_form->findChild<QPushButton*>("btnCheckDisc")->click();

    EXPECT_EQ(m_launcher.calls().front().parameters,
              "--caller \"Lodestack catalogue\" --target \"sim:dvd1\" --checksums --catalogue \"" +
                  (m_database / "tax.db").string() + "\"");
    EXPECT_TRUE(m_finished);
    EXPECT_EQ(m_result, "3 files good, 1 bad, 1 unreadable.");
    EXPECT_EQ(m_listed, (std::vector<std::string>{"Bad: home/a.txt", "Unreadable: home/b.txt"}));
}

// The form is reused for every case. The launcher is reset in place because the form keeps a
// pointer to m_launcher, and a fresh launcher keeps the callback's one-call assertion true.
TEST_F(DiscCheckFormTest, ACheckThatCannotBeMadeSaysWhy) {
    m_language.load();
    const struct {
        const char* name;
        std::vector<Sent> reports;
        bool endsEarly;
        std::string expected;
    } cases[] = {
        {"old disc", {{"", "Error", "No checksums", ""}}, false, text("Query.stCDNoChecksums")},
        {"empty drive",
         {{"", "Error", "No disc", ""}},
         false,
         "The disc could not be checked: No disc"},
        {"unspool ended early",
         {{"100", "Label", "T-001", ""}},
         true,
         "The disc could not be checked: unspool ended before the check did"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning keeps m_launcher's address, so the form's pointer stays valid.
        m_launcher = FakeToolLauncher{};
        m_reports = c.reports;
        m_endsEarly = c.endsEarly;
        // An "Error" of "No checksums" maps to its own language text, while other errors and an
        // early end get the generic "could not be checked" prefix.
        m_form->checkDisc();
        EXPECT_TRUE(m_finished);
        EXPECT_EQ(m_result, c.expected);
    }
}

// Without a drive no tool is started; the language is not loaded because no text is compared.
TEST_F(DiscCheckFormTest, NoDriveChosenStartsNothing) {
    m_drive = std::nullopt;
    m_form->checkDisc();
    EXPECT_TRUE(m_launcher.calls().empty());
}

}  // namespace
}  // namespace lodestack::catalogue
