/*
 * Exercises QueryForm, the catalogue's job list, with ScriptedPrompts in place of real dialogs.
 * Each test fills a Script with answers and chosen paths, clicks the form's named buttons or list
 * rows, and then reads back which prompts were asked with which text arguments. The fixture writes
 * two job databases into a fresh Database folder, and the form reaches that folder through the
 * lambda in its CatalogueContext. One test also sends a path message from another thread and pumps
 * the event loop until the form reacts.
 */
#include "app/catalogue/ui/query_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <deque>
#include <thread>

#include "app/catalogue/model/catalogue_window.h"
#include "app/catalogue/model/path_message.h"
#include "app/catalogue/tests/catalogue_test_folder.h"
#include "app/catalogue/tests/job_db_fixture.h"
#include "tests/support/files.h"

namespace lodestack::catalogue {
namespace {

using testing::freshFolder;
using testing::JobRow;
using testing::writeJobDatabase;

struct Script {
    // Consumed front first, one answer per ask.
    std::deque<DialogAnswer> answers;
    std::vector<std::string> asked;                   // dialog names in order
    std::vector<std::vector<std::string>> askedWith;  // their text arguments
    // An empty optional is handed to the form as it stands, as a cancelled file dialog would be.
    std::optional<std::filesystem::path> exportFolder;
    std::optional<std::filesystem::path> importFile;
    std::vector<std::string> detailsShown;  // job IDs
};

class ScriptedPrompts : public CataloguePrompts {
public:
    explicit ScriptedPrompts(Script& script) : m_script(script) {}
    DialogAnswer ask(const PromptSpec& prompt,
                     const std::vector<std::string>& textArguments) override {
        // The prompt is recorded before it is answered, so asked also lists prompts answered by
        // the default.
        m_script.asked.emplace_back(prompt.name);
        m_script.askedWith.push_back(textArguments);
        // With no scripted answer left, every prompt is answered Ok.
        if (m_script.answers.empty()) {
            return DialogAnswer::Ok;
        }
        const auto answer = m_script.answers.front();
        m_script.answers.pop_front();
        return answer;
    }
    std::optional<std::filesystem::path> chooseExportFolder() override {
        return m_script.exportFolder;
    }
    std::optional<std::filesystem::path> chooseImportFile() override { return m_script.importFile; }
    void showDetails(const TJobInfo& job) override { m_script.detailsShown.push_back(job.jobId); }

private:
    // Held by reference: the fixture declares m_script before m_form, so the script outlives the
    // form that owns these prompts.
    Script& m_script;
};

JobRow job(const std::string& id, const std::string& name, const std::string& time,
           std::optional<std::string> result = std::string("S")) {
    JobRow row;
    row.jobId = id;
    row.jobName = name;
    row.createTime = time;
    // A nullopt result is written as such; the Photos job built this way shows an empty result
    // column.
    row.result = std::move(result);
    row.comments = "";
    return row;
}

class QueryFormTest : public ::testing::Test {
protected:
    // m_database already holds its fresh folder here, since default member initialisers run before
    // the constructor body.
    QueryFormTest() {
        writeJobDatabase(m_database / "tax.db",
                         job("tax", "Tax papers 2024", "2024-03-01 10:00:00"));
        writeJobDatabase(m_database / "photos.db",
                         job("photos", "Photos", "2024-02-01 10:00:00", std::nullopt));
        m_form = std::make_unique<QueryForm>(
            CatalogueContext{LODESTACK_SOURCE_DIR, m_language, [this] { return m_database; }},
            std::make_unique<ScriptedPrompts>(m_script));
    }

    std::vector<QStringList> rows() const {
        std::vector<QStringList> texts;
        for (int i = 0; i < m_form->listView()->topLevelItemCount(); ++i) {
            QStringList row;
            // Only the first five columns are compared.
            for (int column = 0; column < 5; ++column) {
                row << m_form->listView()->topLevelItem(i)->text(column);
            }
            texts.push_back(row);
        }
        return texts;
    }

    QStringList names() const {
        QStringList result;
        for (const auto& row : rows()) {
            result << row[1];
        }
        return result;
    }

    // This only selects the row without making it current, unlike the mouse click in the delete
    // test.
    void selectRow(int row) { m_form->listView()->topLevelItem(row)->setSelected(true); }

    QPushButton* button(const char* name) const { return m_form->findChild<QPushButton*>(name); }

    void click(const char* name) { button(name)->click(); }

    const std::filesystem::path m_database = freshFolder("Database");
    corvath::Language m_language{LODESTACK_SOURCE_DIR};
    Script m_script;
    std::unique_ptr<QueryForm> m_form;
};

TEST_F(QueryFormTest, ShowingListsOnceAndAgainOnlyWhenMarkedOutOfDate) {
    takeJobListOutOfDate();
    m_form->show();
    // Jobs are listed newest create time first, and the job written without a result has an empty
    // result cell.
    EXPECT_EQ(rows(), (std::vector<QStringList>{
                          {"2024-03-01 10:00:00", "Tax papers 2024", "OK", "DVD", "2"},
                          {"2024-02-01 10:00:00", "Photos", "", "DVD", "2"}}));

    writeJobDatabase(m_database / "new.db", job("new", "New job", "2024-04-01 10:00:00"));
    m_form->hide();
    m_form->show();
    // new.db is already on disk, yet showing again does not read the folder while the list is not
    // marked out of date.
    EXPECT_EQ(names(), (QStringList{"Tax papers 2024", "Photos"}));

    markJobListOutOfDate();
    m_form->hide();
    m_form->show();
    // After the mark the folder is read again, and the newest job comes first.
    EXPECT_EQ(names(), (QStringList{"New job", "Tax papers 2024", "Photos"}));
}

TEST_F(QueryFormTest, SearchFiltersAndAnEmptySearchListsEverything) {
    m_form->show();
    auto* edit = m_form->findChild<QLineEdit*>("edSearch");

    // Matching ignores case, and the blank stands for any run of text, so "TAX 2024" finds "Tax
    // papers 2024".
    edit->setText("TAX 2024");
    click("btnSearch");
    EXPECT_EQ(names(), (QStringList{"Tax papers 2024"}));
    EXPECT_EQ(edit->text(), "TAX 2024");

    click("btnRefresh");  // Refresh without a search forgets the mask
    EXPECT_EQ(names(), (QStringList{"Tax papers 2024", "Photos"}));
    // Refresh also empties the search edit.
    EXPECT_EQ(edit->text(), "");
}

TEST_F(QueryFormTest, SelectionEnablesTheJobButtonsAndDeleteAsksFirst) {
    m_form->show();
    EXPECT_FALSE(button("btnDelete")->isEnabled());
    selectRow(0);
    EXPECT_TRUE(button("btnDelete")->isEnabled());
    EXPECT_EQ(m_form->selectedJob()->jobId, "tax");

    // Cancel leaves both the database file and its row in place.
    m_script.answers = {DialogAnswer::Cancel};
    click("btnDelete");
    EXPECT_TRUE(std::filesystem::exists(m_database / "tax.db"));
    EXPECT_EQ(names().size(), 2);

    m_script.answers = {DialogAnswer::Ok};
    click("btnDelete");
    // Each click asks the question once, so two clicks give two entries.
    EXPECT_EQ(m_script.asked, (std::vector<std::string>{"TfrmWhetherDelete", "TfrmWhetherDelete"}));
    EXPECT_FALSE(std::filesystem::exists(m_database / "tax.db"));
    EXPECT_EQ(names(), (QStringList{"Photos"}));
    // After the delete no job is selected and the job buttons are disabled again.
    EXPECT_FALSE(m_form->selectedJob());
    EXPECT_FALSE(button("btnInfo")->isEnabled());
}

// As the operator does it: a click makes the row current as well as selected, and
// removing a current row moves the selection to its neighbour.
TEST_F(QueryFormTest, DeleteRemovesExactlyTheConfirmedJob) {
    writeJobDatabase(m_database / "older.db", job("older", "Older", "2024-01-01 10:00:00"));
    m_form->show();
    ASSERT_EQ(names(), (QStringList{"Tax papers 2024", "Photos", "Older"}));
    QTreeWidget* list = m_form->listView();
    const QRect middle = list->visualItemRect(list->topLevelItem(1));
    // A real click at the centre of the second row makes Photos current as well as selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle.center());
    ASSERT_EQ(m_form->selectedJob()->jobId, "photos");

    m_script.answers = {DialogAnswer::Ok};
    click("btnDelete");
    // The question names the job that was clicked, not the neighbour the list moves to once the
    // row is gone.
    EXPECT_EQ(m_script.askedWith, (std::vector<std::vector<std::string>>{{"photos"}}));
    EXPECT_FALSE(std::filesystem::exists(m_database / "photos.db"));
    EXPECT_TRUE(std::filesystem::exists(m_database / "tax.db"));
    EXPECT_TRUE(std::filesystem::exists(m_database / "older.db"));
    EXPECT_EQ(names(), (QStringList{"Tax papers 2024", "Older"}));
    EXPECT_FALSE(m_form->selectedJob());
    // The neighbour that takes the current row is not left selected, so the delete button turns
    // off.
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(button("btnDelete")->isEnabled());

    click("btnRefresh");  // what the list showed is what the folder holds
    EXPECT_EQ(names(), (QStringList{"Tax papers 2024", "Older"}));
}

TEST_F(QueryFormTest, ADeletionThatFailsIsReportedAndTheJobStaysListed) {
    m_form->show();
    selectRow(1);
    std::filesystem::remove(m_database / "photos.db");  // gone behind the screen's back
    m_script.answers = {DialogAnswer::Ok};
    click("btnDelete");
    // The file's absence makes the delete fail, which brings the failure prompt after the
    // question.
    EXPECT_EQ(m_script.asked, (std::vector<std::string>{"TfrmWhetherDelete", "TfrmDeleteFail"}));
    ASSERT_EQ(m_script.askedWith.size(), 2u);
    ASSERT_EQ(m_script.askedWith[1].size(), 2u);
    EXPECT_EQ(m_script.askedWith[1][0], "photos");
    // The failure prompt receives the job ID and a text that contains the database's file name.
    EXPECT_NE(m_script.askedWith[1][1].find("photos.db"), std::string::npos);
    EXPECT_EQ(names(), (QStringList{"Tax papers 2024", "Photos"}));
    // The failed job keeps both its row and the selection.
    EXPECT_EQ(m_form->selectedJob()->jobId, "photos");
}

TEST_F(QueryFormTest, ImportAddsTheJobToTheListOrReportsFailure) {
    m_form->show();
    auto* edit = m_form->findChild<QLineEdit*>("edSearch");
    // The search narrows the list to Photos before the import.
    edit->setText("photos");
    click("btnSearch");
    // The picked file lives outside the Database folder and has another name; the copy must be
    // named after its job ID, "imported.db".
    const auto picked = freshFolder("elsewhere") / "picked.db";
    writeJobDatabase(picked, job("imported", "Imported job", "2025-01-01 00:00:00"));
    m_script.importFile = picked;

    click("btnImport");
    // The imported job is added to the list as it stands, still narrowed to Photos, and the search
    // edit is emptied.
    EXPECT_EQ(names(), (QStringList{"Imported job", "Photos"}));
    EXPECT_TRUE(std::filesystem::exists(m_database / "imported.db"));
    EXPECT_EQ(edit->text(), "");

    click("btnImport");  // the same name again: refused, the copy stays as it was
    EXPECT_EQ(m_script.asked, (std::vector<std::string>{"TfrmImportSuccess", "TfrmImportFail"}));
    EXPECT_EQ(names().size(), 2);

    // A file that is not a database gives only the failure prompt.
    test_support::writeFile(picked, "no database");
    m_script.asked.clear();
    click("btnImport");
    EXPECT_EQ(m_script.asked, (std::vector<std::string>{"TfrmImportFail"}));
}

TEST_F(QueryFormTest, ExportReportsSuccessAndFailure) {
    m_form->show();
    selectRow(0);
    m_script.exportFolder = freshFolder("export");
    click("btnExport");
    // The export keeps the database's own file name in the chosen folder.
    EXPECT_TRUE(std::filesystem::exists(*m_script.exportFolder / "tax.db"));
    click("btnExport");  // exists now: never overwritten
    EXPECT_EQ(m_script.asked, (std::vector<std::string>{"TfrmExportSuccess", "TfrmExportFail"}));
}

TEST_F(QueryFormTest, DoubleClickAndInfoShowTheSelectedJob) {
    m_form->show();
    click("btnInfo");  // nothing selected: nothing happens
    EXPECT_TRUE(m_script.detailsShown.empty());
    selectRow(1);
    click("btnInfo");
    EXPECT_EQ(m_script.detailsShown, (std::vector<std::string>{"photos"}));
}

TEST_F(QueryFormTest, APathMessageToTheCatalogueShowsThatJobsDetails) {
    m_form->show();
    const std::string path = (m_database / "tax.db").string();
    bool accepted = false;
    // The message is sent from another thread while this one pumps events: up to 500 rounds of 10
    // ms of events plus a 2 ms sleep, stopping once details are shown.
    std::thread sender([&] { accepted = sendPathMessage(kCatalogueWindowTitle, path); });
    for (int i = 0; i < 500 && m_script.detailsShown.empty(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        ::usleep(2000);
    }
    // Joining first makes the sender's write to accepted visible before it is checked.
    sender.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(m_script.detailsShown, (std::vector<std::string>{"tax"}));
}

// A delete cannot be undone: Enter on its question keeps the job; the other
// questions of the screen keep Enter on their first button.
TEST_F(QueryFormTest, EnterOnTheDeleteQuestionKeepsTheJob) {
    const struct {
        const PromptSpec* prompt;
        DialogAnswer enter;
    } cases[] = {{&kWhetherDeletePrompt, DialogAnswer::Cancel},
                 {&kImportFailPrompt, DialogAnswer::Ok}};
    for (const auto& c : cases) {
        // A real PromptDialog is built from each spec, not the scripted prompts.
        corvath::PromptDialog dialog(*c.prompt, m_language);
        // Return is pressed 50 ms later, inside the event loop that ask runs while it waits for an
        // answer.
        QTimer::singleShot(50, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Return); });
        EXPECT_EQ(dialog.ask(), c.enter) << c.prompt->name;
    }
}

}  // namespace
}  // namespace lodestack::catalogue
