// ConsoleOutput: JSON events that parse, and progress on a terminal and in a log.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <sstream>

#include "console/console_output.h"

namespace lodestack::console {
namespace {

// Splits at each '\n' with getline, so a final newline adds no empty element and the count equals
// the number of written lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// Five calls must give four lines, so repeating progress(5) writes nothing, and the memo's quote,
// newline and UTF-8 bytes must be escaped inside its one line, or the count would be five and the
// parse would fail.
TEST(ConsoleOutput, JsonWritesOneParsableObjectPerEvent) {
    std::ostringstream out, errors;
    // As the test names pair them, {true, false} gives JSON events, {false, false} at 193 plain
    // lines and {false, true} at 204 a redrawn terminal line.
    ConsoleOutput output(out, errors, {true, false});
    output.memo("a \"quoted\"\nline \xC3\xBC");
    output.progress(5);
    output.progress(5);  // unchanged: no event
    output.prompt("TfrmCheckFile", "Text", "OK");
    // The extra pairs land in the same end object as result and exit, as the checks below read
    // "job" beside them.
    output.end("F", 1, {{"job", "J"}});

    const auto written = lines(out.str());
    ASSERT_EQ(written.size(), 4u) << out.str();
    std::vector<std::string> kinds;
    for (const auto& line : written) {
        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
        kinds.push_back(document.object()["event"].toString().toStdString());
        EXPECT_FALSE(document.object()["time"].toString().isEmpty());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"memo", "progress", "prompt", "end"}));
    const auto memo = QJsonDocument::fromJson(QByteArray::fromStdString(written[0])).object();
    EXPECT_EQ(memo["text"].toString(), QString::fromUtf8("a \"quoted\"\nline \xC3\xBC"));
    const auto end = QJsonDocument::fromJson(QByteArray::fromStdString(written[3])).object();
    EXPECT_EQ(end["result"].toString(), "F");
    EXPECT_EQ(end["exit"].toInt(), 1);
    EXPECT_EQ(end["job"].toString(), "J");
}

// 101 calls from 0 to 100 must give 11 lines, one at each multiple of ten (0, 10, …, 100); a log
// gets no carriage returns.
TEST(ConsoleOutput, PlainProgressWritesALinePerTenth) {
    std::ostringstream out, errors;
    ConsoleOutput output(out, errors, {false, false});
    for (int percent = 0; percent <= 100; ++percent) {
        output.progress(percent);
    }
    EXPECT_EQ(lines(out.str()).size(), 11u) << out.str();
    EXPECT_EQ(out.str().find('\r'), std::string::npos);
}

TEST(ConsoleOutput, TerminalRedrawsOneLineAndKeepsItBelowMemoLines) {
    std::ostringstream out, errors;
    // The injected clock makes the rate exact; any fixed start works, because only the 60 seconds
    // added below count.
    auto now = std::chrono::system_clock::time_point{std::chrono::hours(1000)};
    ConsoleOutput output(out, errors, {false, true}, [&] { return now; });
    output.progress(10);
    now += std::chrono::seconds(60);
    output.timeLeft("Time left: 3:00");
    output.progress(40);
    output.memo("memo line");
    const std::string shown = out.str();
    // Gauge redraws return with '\r' and never end a line, so the memo's newline is the only one.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << "only the memo ends a line";
    const auto memo = shown.find("memo line\n");
    ASSERT_NE(memo, std::string::npos);
    // The gauge is cleared before the memo and drawn again after it.
    EXPECT_EQ(shown.substr(memo - 4, 4), "\r\033[K");
    // Searching from the memo proves the gauge is drawn again after it: 10% to 40% in 60 seconds
    // is 30.0 %/min, and the time left set before progress(40) is kept.
    EXPECT_NE(shown.find("40%  30.0 %/min  Time left: 3:00", memo), std::string::npos) << shown;
}

}  // namespace
}  // namespace lodestack::console
