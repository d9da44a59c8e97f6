/*
 * Holds an INI file as a list of parsed lines and answers lookups and edits on it. The constructor
 * splits the bytes after any UTF-8 mark into lines that keep their own line ends, and parseLine
 * tags each line as a header, a key or other. bytes() joins the raw text back, so an untouched
 * document reproduces its input. Lookups take the first header of a name and scan up to the next
 * header; set rewrites or inserts single lines, and the removals rebuild the list without the
 * matching lines.
 */
#include "platform/ini/ini_document.h"

#include <algorithm>

#include "platform/text/text.h"

namespace lodestack::ini::detail {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view withoutLineEnd(std::string_view raw) {
    // Strips any run of CR and LF, so CR LF, LF and a last line with no end all give the same
    // content.
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) {
        raw.remove_suffix(1);
    }
    return raw;
}

std::string unquoted(std::string_view value) {
    // Needs a quote at each end and at least two characters, so a lone quote or "open with no
    // closing quote stays as it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

// Reading trims blanks and removes one pair of quotes; quoting such a value on
// writing makes it read back exactly as written.
std::string storedValue(std::string_view value) {
    // Example: '  padded  ' is written inside a pair of quotes, which reading trims to itself and
    // then removes; '"quoted"' gains a second pair, so only the added pair goes on reading.
    const bool loosesBlanks = text::trimControl(value).size() != value.size();
    const bool loosesQuotes = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (loosesBlanks || loosesQuotes) {
        return "\"" + std::string(value) + "\"";
    }
    return std::string(value);
}

bool isBlank(std::string_view raw) {
    return text::trimControl(raw).empty();
}

void appendUnique(std::vector<std::string>& names, const std::string& name) {
    const bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& known) {
        return text::equalsIgnoreAsciiCase(known, name);
    });
    if (!seen) {
        names.push_back(name);
    }
}

}  // namespace

IniDocument::IniDocument(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark)) {
        m_mark = kUtf8Mark;
        bytes.remove_prefix(kUtf8Mark.size());
    }
    while (!bytes.empty()) {
        // Each line keeps its '\n' in raw, a final line without one keeps its bytes as found, and
        // empty input gives no lines.
        const auto newline = bytes.find('\n');
        const auto length = newline == std::string_view::npos ? bytes.size() : newline + 1;
        m_lines.push_back(parseLine(std::string(bytes.substr(0, length))));
        bytes.remove_prefix(length);
    }
}

IniDocument::Line IniDocument::parseLine(std::string raw) {
    Line line;
    // Kind, name and value come from the trimmed content, while raw stays untouched so an unedited
    // line is written back unchanged.
    const auto content = text::trimControl(withoutLineEnd(raw));
    if (content.starts_with('[')) {
        const auto close = content.find(']');
        line.kind = LineKind::Section;
        // A header without ']' takes the rest of the line as its name; '[ Mail ]' gives 'Mail'.
        line.name =
            text::trimControl(content.substr(1, close == content.npos ? content.npos : close - 1));
    } else if (const auto equals = content.find('=');
               !content.starts_with(';') && equals != content.npos && equals > 0) {
        // Reached only when the line does not start with ';' and its first '=' is past position 0,
        // so '=x' stays Other; later '=' signs belong to the value.
        line.kind = LineKind::Key;
        line.name = text::trimControl(content.substr(0, equals));
        line.value = unquoted(text::trimControl(content.substr(equals + 1)));
    }
    line.raw = std::move(raw);
    return line;
}

std::string IniDocument::bytes() const {
    std::string out = m_mark;
    for (const auto& line : m_lines) {
        out += line.raw;
    }
    return out;
}

std::optional<std::size_t> IniDocument::firstSection(std::string_view name) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section &&
            text::equalsIgnoreAsciiCase(m_lines[i].name, name)) {
            return i;
        }
    }
    return std::nullopt;
}

// Index of the next header, or the line count at the end; lines before the first header belong to
// no section.
std::size_t IniDocument::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section) {
        ++i;
    }
    return i;
}

// Searching stops at sectionEnd, so a same-named key in a later section of the same name is never
// found.
std::optional<std::size_t> IniDocument::firstKey(std::size_t header, std::string_view key) const {
    for (std::size_t i = header + 1; i < sectionEnd(header); ++i) {
        if (m_lines[i].kind == LineKind::Key && text::equalsIgnoreAsciiCase(m_lines[i].name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const {
    const auto header = firstSection(section);
    if (!header) {
        return std::nullopt;
    }
    const auto line = firstKey(*header, key);
    return line ? std::optional(m_lines[*line].value) : std::nullopt;
}

// Only the first section of that name is scanned, and appendUnique keeps each key once, under its
// first spelling.
std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> names;
    if (const auto header = firstSection(section)) {
        for (std::size_t i = *header + 1; i < sectionEnd(*header); ++i) {
            if (m_lines[i].kind == LineKind::Key) {
                appendUnique(names, m_lines[i].name);
            }
        }
    }
    return names;
}

std::vector<std::string> IniDocument::sections() const {
    std::vector<std::string> names;
    for (const auto& line : m_lines) {
        if (line.kind == LineKind::Section) {
            appendUnique(names, line.name);
        }
    }
    return names;
}

// New lines follow the file's own habit: CR LF if any line has it, else LF.
std::string IniDocument::newLineEnd() const {
    const bool crlf = std::any_of(m_lines.begin(), m_lines.end(),
                                  [](const Line& line) { return line.raw.ends_with("\r\n"); });
    return crlf ? "\r\n" : "\n";
}

void IniDocument::insertLine(std::size_t at, const std::string& text) {
    const std::string lineEnd = newLineEnd();
    // A last line without a line end gets one first, or the new line would join it: 'x=1' followed
    // by a new y gives 'x=1\ny=2\n'.
    if (at > 0 && !m_lines[at - 1].raw.ends_with('\n')) {
        m_lines[at - 1].raw += lineEnd;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), parseLine(text + lineEnd));
}

void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string keyLine = std::string(key) + "=" + storedValue(value);
    const auto header = firstSection(section);
    if (!header) {
        insertLine(m_lines.size(), "[" + std::string(section) + "]");
        insertLine(m_lines.size(), keyLine);
        return;
    }
    if (const auto existing = firstKey(*header, key)) {
        // The key keeps its spelling and its line end; only its value changes.
        Line& line = m_lines[*existing];
        const std::string lineEnd = line.raw.substr(withoutLineEnd(line.raw).size());
        // line.name is trimmed, so '  Language = English  ' becomes 'Language=Deutsch' and keeps
        // its CR LF.
        line = parseLine(line.name + "=" + storedValue(value) + lineEnd);
        return;
    }
    // After the section's last non-blank line, so blank lines between sections stay.
    std::size_t at = sectionEnd(*header);
    while (at > *header + 1 && isBlank(m_lines[at - 1].raw)) {
        --at;
    }
    insertLine(at, keyLine);
}

// Walks the lines in order, telling the predicate whether the line lies in a
// section of the given name; returns whether any line went.
template <class Predicate>
bool IniDocument::eraseLines(std::string_view section, Predicate shouldErase) {
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    bool inSection = false;
    // inSection changes at each header, so every section of the name counts, and lines before the
    // first header never do.
    for (auto& line : m_lines) {
        if (line.kind == LineKind::Section) {
            inSection = text::equalsIgnoreAsciiCase(line.name, section);
        }
        if (!shouldErase(line, inSection)) {
            kept.push_back(std::move(line));
        }
    }
    const bool changed = kept.size() != m_lines.size();
    m_lines = std::move(kept);
    return changed;
}

bool IniDocument::removeKey(std::string_view section, std::string_view key) {
    // Headers are never Key lines, so a section emptied this way keeps its header.
    return eraseLines(section, [key](const Line& line, bool inSection) {
        return inSection && line.kind == LineKind::Key &&
               text::equalsIgnoreAsciiCase(line.name, key);
    });
}

bool IniDocument::removeSection(std::string_view section) {
    // Headers match too, so each section of the name goes along with its header.
    return eraseLines(section, [](const Line&, bool inSection) { return inSection; });
}

}  // namespace lodestack::ini::detail
