#pragma once
// What the console shows of a job: memo lines and prompts with time stamps, a
// progress line redrawn in place on a terminal (plain lines otherwise), or with
// --json one JSON object per line and event for scripts.

#include <QJsonObject>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace lodestack::console {

struct OutputStyle {
    bool json = false;
    bool terminal = false;  // standard output is a terminal: the progress line is redrawn
};

class ConsoleOutput {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    ConsoleOutput(std::ostream& out, std::ostream& errors, OutputStyle style,
                  Clock clock = std::chrono::system_clock::now);

    void memo(const std::string& line);
    void status(const std::string& text);
    void counter(const std::string& text);
    void timeLeft(const std::string& text);
    void progress(std::optional<int> percent);
    // A dialog and how it was answered ("" while it waits).
    void prompt(const std::string& dialog, const std::string& text, const std::string& answer);
    void notice(const std::string& text);
    // A failure before or outside the job: on the error stream (and as an event).
    void error(const std::string& text);
    // The last event: how the job ended. fields are added to the JSON object.
    void end(const std::string& result, int exitStatus, const QJsonObject& fields);
    // Any other event, as its JSON object or its text line.
    void event(const std::string& name, const QJsonObject& fields, const std::string& text);

private:
    void line(const std::string& text);  // with a time stamp
    void rawLine(const std::string& text);
    void json(const std::string& name, QJsonObject fields);
    void clearProgressLine();
    void drawProgressLine();
    std::string stamp() const;

    std::ostream& m_out;
    std::ostream& m_errors;
    OutputStyle m_style;
    Clock m_clock;
    std::optional<int> m_percent;
    std::string m_timeLeft;
    int m_lastPlainTenth = -1;
    bool m_progressShown = false;
    std::optional<std::pair<std::chrono::system_clock::time_point, int>> m_rateStart;
};

}  // namespace lodestack::console
