/*
 * Drives DiscListForm both directly through handleMessage and over a real bus endpoint, to check
 * row updates, ignored records, the title taken from the selected language and closing on request.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>
#include <thread>

#include "siblings/platterscan/disc_list_form.h"
#include "tests/support/files.h"

namespace lodestack::platterscan {
namespace {

std::vector<std::string> rows(const DiscListForm& form) {
    std::vector<std::string> texts;
    for (int i = 0; i < form.list()->topLevelItemCount(); ++i) {
        const auto* item = form.list()->topLevelItem(i);
        texts.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
    }
    return texts;
}

TEST(DiscList, RecordsFillOneRowPerDiscAndForeignMessagesAreIgnored) {
    DiscListForm form("Platterscan");
    for (const auto& record : std::vector<std::vector<std::string>>{{"1", "J-001", ""},
                                                                    {"2", "J-002", ""},
                                                                    {"2", "J-002", "Finish"},
                                                                    {"x", "J-003", ""},
                                                                    {"3", "J-003"}}) {
        // Every record is answered with 1, including the dropped ones: x fails to parse and the
        // last record has only two fields. Only discs 1 and 2 remain, and the second record for
        // disc 2 updates its row to Finish.
        EXPECT_EQ(form.handleMessage(bus::copyData(record)), 1);
    }
    EXPECT_EQ(rows(form), (std::vector<std::string>{"1|J-001|", "2|J-002|Finish"}));
}

TEST(DiscList, TitleComesFromTheSelectedLanguageAndTheWindowClosesOnRequest) {
    // The language files are written under the folder named by LODESTACK_HOME, and that same
    // folder is passed as the program folder.
    const std::filesystem::path folder = std::getenv("LODESTACK_HOME");
    test_support::writeFile(folder / "Language/Language.ini",
                            "[Setting]\nSelectLanguage=Deutsch\n");
    test_support::writeFile(folder / "Language/Deutsch.ini",
                            "[Deutsch]\nRestore.frmDiscList=Discliste\n");
    EXPECT_EQ(discListTitle(folder), "Discliste");

    DiscListForm form(discListTitle(folder));
    ASSERT_TRUE(form.listen());
    form.show();
    const auto window = bus::findWindow("Discliste");
    ASSERT_TRUE(window);
    std::int64_t answer = 0;
    // The send runs on its own thread because the form answers only while this thread processes
    // events; send returns the handler's 1.
    std::thread sender([&] {
        answer = bus::send(*window, bus::Message{bus::Kind::Close, 0, 0, {}});
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Events are processed until the queued close hides the window, with a ten-second limit so
    // that a lost message cannot hang the test.
    while (form.isVisible() && std::chrono::steady_clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    sender.join();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(answer, 1);
}

}  // namespace
}  // namespace lodestack::platterscan
