/*
 * Turns job events into console output in one of three shapes chosen by OutputStyle: compact JSON
 * objects, one per line, carrying the event name and local time; plain time-stamped lines; or, on
 * a terminal, those lines plus a progress line redrawn in place. Every plain line passes through
 * rawLine, which erases the progress line, writes the text and draws the progress line again, so
 * the progress line stays below the text. Progress state (percent, rate start, last tenth)
 * persists between calls until progress is called with no percent.
 */
#include "console/console_output.h"

#include <QJsonDocument>
#include <cstdio>
#include <ctime>

namespace lodestack::console {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string formatTime(std::chrono::system_clock::time_point time, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    // The longer format, "%Y-%m-%dT%H:%M:%S", yields 19 characters, which fit the 32-byte buffer
    // with its terminating null.
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

}  // namespace

ConsoleOutput::ConsoleOutput(std::ostream& out, std::ostream& errors, OutputStyle style,
                             Clock clock)
    : m_out(out), m_errors(errors), m_style(style), m_clock(std::move(clock)) {}

std::string ConsoleOutput::stamp() const {
    return formatTime(m_clock(), "%H:%M:%S");
}

void ConsoleOutput::json(const std::string& name, QJsonObject fields) {
    // insert replaces an existing key, so the event name and time win over any caller field with
    // the same name.
    fields.insert("event", qs(name));
    fields.insert("time", qs(formatTime(m_clock(), "%Y-%m-%dT%H:%M:%S")));
    // Each object is flushed at once, so a script reading the stream gets it without waiting for a
    // buffer to fill.
    m_out << QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString() << '\n'
          << std::flush;
}

void ConsoleOutput::line(const std::string& text) {
    rawLine('[' + stamp() + "] " + text);
}

void ConsoleOutput::rawLine(const std::string& text) {
    // Clearing first keeps the text from landing after a drawn progress line; redrawing afterwards
    // puts the progress line back below the text.
    clearProgressLine();
    m_out << text << '\n';
    drawProgressLine();
    m_out << std::flush;
}

void ConsoleOutput::event(const std::string& name, const QJsonObject& fields,
                          const std::string& text) {
    if (m_style.json) {
        json(name, fields);
    } else {
        line(text);
    }
}

// The drivers' memo lines carry their own time stamp.
void ConsoleOutput::memo(const std::string& text) {
    if (m_style.json) {
        json("memo", {{"text", qs(text)}});
    } else {
        rawLine(text);
    }
}

void ConsoleOutput::status(const std::string& text) {
    // An empty status is dropped in both styles.
    if (!text.empty()) {
        event("status", {{"text", qs(text)}}, "-- " + text);
    }
}

void ConsoleOutput::counter(const std::string& text) {
    // Counters appear only as JSON events; plain output shows nothing for them.
    if (m_style.json) {
        json("counter", {{"text", qs(text)}});
    }
}

void ConsoleOutput::notice(const std::string& text) {
    event("notice", {{"text", qs(text)}}, text);
}

void ConsoleOutput::error(const std::string& text) {
    // The progress line is erased and standard output flushed before the error stream is written,
    // so the message does not mix with a drawn progress line when both streams share a terminal.
    clearProgressLine();
    m_out << std::flush;
    m_errors << "lodestack: " << text << std::endl;
    if (m_style.json) {
        json("error", {{"text", qs(text)}});
    }
}

void ConsoleOutput::prompt(const std::string& dialog, const std::string& text,
                           const std::string& answer) {
    QJsonObject fields{{"dialog", qs(dialog)}, {"text", qs(text)}};
    if (!answer.empty()) {
        fields.insert("answer", qs(answer));
    }
    // With empty text the dialog name is shown instead; an answer "yes" appends " [yes]".
    std::string shown = text.empty() ? dialog : text;
    shown += answer.empty() ? "" : " [" + answer + "]";
    event("prompt", fields, shown);
}

void ConsoleOutput::timeLeft(const std::string& text) {
    // Only stored: it appears with the next drawn progress line or plain percent line.
    m_timeLeft = text;
}

// On a terminal the line is redrawn for every value; elsewhere a line is written
// at every tenth, so a log holds the course of a job without a line per percent.
void ConsoleOutput::progress(std::optional<int> percent) {
    if (m_style.json) {
        // An object is written only when the value changes, so repeated equal percents give one
        // event; no percent gives an object without the field.
        if (percent != m_percent) {
            json("progress", percent ? QJsonObject{{"percent", *percent}} : QJsonObject{});
        }
        m_percent = percent;
        return;
    }
    // No percent ends the progress display and resets the rate start and the tenths, so the next
    // run of progress starts afresh.
    if (!percent) {
        clearProgressLine();
        m_percent.reset();
        m_rateStart.reset();
        m_lastPlainTenth = -1;
        m_out << std::flush;
        return;
    }
    // The rate is measured from the first percent seen, and anew whenever the percent falls below
    // that starting value.
    if (!m_rateStart || *percent < m_rateStart->second) {
        m_rateStart = std::make_pair(m_clock(), *percent);
    }
    m_percent = percent;
    if (m_style.terminal) {
        drawProgressLine();
        m_out << std::flush;
    } else if (*percent / 10 != m_lastPlainTenth) {
        m_lastPlainTenth = *percent / 10;
        line(std::to_string(*percent) + "%" + (m_timeLeft.empty() ? "" : ", " + m_timeLeft));
    }
}

void ConsoleOutput::clearProgressLine() {
    if (m_progressShown) {
        // The carriage return goes to the line start and ESC[K erases to its end, blanking the
        // drawn progress line.
        m_out << "\r\033[K";
        m_progressShown = false;
    }
}

void ConsoleOutput::drawProgressLine() {
    if (!m_style.terminal || !m_percent) {
        return;
    }
    std::string text = std::to_string(*m_percent) + "%";
    if (m_rateStart) {
        const double seconds =
            std::chrono::duration<double>(m_clock() - m_rateStart->first).count();
        // A rate needs at least one second and a rise; e.g. from 10% to 40% in 90 seconds gives 30
        // * 60 / 90 = 20.0 %/min.
        if (seconds >= 1.0 && *m_percent > m_rateStart->second) {
            char rate[32];
            std::snprintf(rate, sizeof rate, "  %.1f %%/min",
                          (*m_percent - m_rateStart->second) * 60.0 / seconds);
            text += rate;
        }
    }
    if (!m_timeLeft.empty()) {
        text += "  " + m_timeLeft;
    }
    // No newline follows, so the next clear or redraw overwrites this line in place.
    m_out << "\r\033[K" << text;
    m_progressShown = true;
}

void ConsoleOutput::end(const std::string& result, int exitStatus, const QJsonObject& fields) {
    QJsonObject all = fields;
    all.insert("result", qs(result));
    all.insert("exit", exitStatus);
    std::string text = "Result " + result;
    // The plain line lists only the caller's fields, not the exit status; e.g. fields {discs: 3}
    // with result "done" give "Result done, discs 3".
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        text +=
            ", " + it.key().toStdString() + " " + it.value().toVariant().toString().toStdString();
    }
    event("end", all, text);
}

}  // namespace lodestack::console
