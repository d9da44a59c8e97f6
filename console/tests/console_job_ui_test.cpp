// ConsoleJobUi: how every dialog of the drivers is answered with no one at the
// keyboard, the disc prompt's wait, Ctrl-C, and what reaches the output.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <sstream>

#include "console/console_job_ui.h"

namespace lodestack::console {
namespace {

using corvath::DialogAnswer;

class ConsoleJobUiTest : public ::testing::Test {
protected:
    ConsoleJobUi makeUi(OnError onError) {
        return ConsoleJobUi(
            output, [](std::string_view key) { return "text of " + std::string(key); }, onError);
    }
    // The JSON events written so far.
    std::vector<QJsonObject> events() const {
        std::vector<QJsonObject> parsed;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            parsed.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        }
        return parsed;
    }

    std::ostringstream out;
    std::ostringstream errors;
    ConsoleOutput output{out, errors, {true, false}};
};

struct PolicyCase {
    std::string dialog;
    OnError onError;
    int earlierAsks;  // the same dialog answered before, with no progress between
    DialogAnswer expected;
};

class PromptPolicyTable : public ConsoleJobUiTest,
                          public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(PromptPolicyTable, AnswersWithoutWaiting) {
    const PolicyCase& c = GetParam();
    ConsoleJobUi ui = makeUi(c.onError);
    for (int i = 0; i < c.earlierAsks; ++i) {
        ui.ask(c.dialog);
    }
    EXPECT_EQ(ui.ask(c.dialog), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PromptPolicyTable,
    ::testing::Values(
        // The end button and its confirmations: the operator asked for them.
        PolicyCase{"TfrmBurnEndWork", OnError::End, 0, DialogAnswer::Yes},
        PolicyCase{"TfrmWarnEndWork", OnError::Retry, 0, DialogAnswer::Ok},
        PolicyCase{"TfrmRestoreEndWork", OnError::Retry, 0, DialogAnswer::Yes},
        PolicyCase{"TfrmSureEndWork", OnError::Retry, 0, DialogAnswer::Yes},
        PolicyCase{"TfrmCheckFile", OnError::Retry, 0, DialogAnswer::Ok},
        // Failures: retried up to three times per disc, or ended at once.
        PolicyCase{"TfrmErrorAutoloaderFail", OnError::Retry, 0, DialogAnswer::Retry},
        PolicyCase{"TfrmErrorAutoloaderFail", OnError::Retry, 2, DialogAnswer::Retry},
        PolicyCase{"TfrmErrorAutoloaderFail", OnError::Retry, 3, DialogAnswer::End},
        PolicyCase{"TfrmErrorAutoloaderFail", OnError::End, 0, DialogAnswer::End},
        PolicyCase{"TfrmErrorAutoloaderNoDisc", OnError::Retry, 3, DialogAnswer::Cancel},
        PolicyCase{"TfrmErrorAutoloaderNoDisc", OnError::End, 0, DialogAnswer::Cancel},
        PolicyCase{"TfrmDiskFull", OnError::Retry, 1, DialogAnswer::Retry},
        PolicyCase{"TfrmDiskFull", OnError::End, 0, DialogAnswer::Cancel},
        // An empty input bin of an autoloader ends a restore: every disc was read.
        PolicyCase{"TfrmDetectNoSource", OnError::Retry, 0, DialogAnswer::Stop},
        // A dialog nobody taught the console is not waited for.
        PolicyCase{"TfrmSomethingNew", OnError::Retry, 0, DialogAnswer::Cancel}));

TEST_F(ConsoleJobUiTest, RetriesCountAgainOnceTheWorkMovedOn) {
    ConsoleJobUi ui = makeUi(OnError::Retry);
    for (int i = 0; i < kRetriesPerDisc; ++i) {
        ASSERT_EQ(ui.ask("TfrmErrorAutoloaderFail"), DialogAnswer::Retry);
    }
    ui.progress(10);
    EXPECT_EQ(ui.ask("TfrmErrorAutoloaderFail"), DialogAnswer::Retry);
}

TEST_F(ConsoleJobUiTest, DiscPromptWaitsUntilTheDriverClosesIt) {
    ConsoleJobUi ui = makeUi(OnError::Retry);
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(ui.promptOpen());
        ui.closeDialog("TfrmOther", DialogAnswer::Cancel);  // not the open one: ignored
        ui.closeDialog("TfrmWarnInsertDisc", DialogAnswer::Ok);
    });
    EXPECT_EQ(ui.ask("TfrmWarnInsertDisc", {"SN-0042"}), DialogAnswer::Ok);
    EXPECT_FALSE(ui.promptOpen());

    const auto shown = events();
    ASSERT_EQ(shown.size(), 2u);  // asked, then answered
    EXPECT_EQ(shown[0]["dialog"].toString(), "TfrmWarnInsertDisc");
    EXPECT_EQ(shown[0]["text"].toString(), "text of Archive.stWIDCommentDS SN-0042");
    EXPECT_FALSE(shown[0].contains("answer"));
    EXPECT_EQ(shown[1]["answer"].toString(), "OK");
}

TEST_F(ConsoleJobUiTest, EnterAndDiscArrivalGiveThePositiveAnswerOfRestorePrompts) {
    ConsoleJobUi ui = makeUi(OnError::Retry);
    QTimer::singleShot(0, [&] { ui.continuePrompt(); });
    EXPECT_EQ(ui.ask("TfrmIndexInsertDisc"), DialogAnswer::Continue);
    QTimer::singleShot(0, [&] { ui.acceptOpenPrompt(); });
    EXPECT_EQ(ui.ask("TfrmInsertOtherDisc"), DialogAnswer::Ok);
}

TEST_F(ConsoleJobUiTest, CtrlCEndsTheOpenDiscPromptAndEveryLaterOne) {
    ConsoleJobUi ui = makeUi(OnError::Retry);
    int endButton = 0;
    ui.setEndButton([&] { ++endButton; });
    QTimer::singleShot(0, [&] { ui.interrupt(); });
    EXPECT_EQ(ui.ask("TfrmWarnInsertDisc"), DialogAnswer::Cancel);
    EXPECT_EQ(ui.ask("TfrmWarnInsertDisc"), DialogAnswer::Cancel);  // no wait this time
    EXPECT_EQ(endButton, 0) << "the prompt's own answer ends the job";
}

TEST_F(ConsoleJobUiTest, CtrlCPressesTheEndButtonOnlyWhileItIsEnabled) {
    ConsoleJobUi ui = makeUi(OnError::Retry);
    int endButton = 0;
    ui.setEndButton([&] { ++endButton; });
    ui.interrupt();
    ui.enableEndButton(false);  // the job is ending already
    ui.interrupt();
    EXPECT_EQ(endButton, 1);
    // A driver that asks for the next disc before it ends is told no at once.
    EXPECT_EQ(ui.ask("TfrmWarnInsertDisc"), DialogAnswer::Cancel);
}

}  // namespace
}  // namespace lodestack::console
