#pragma once
// An INI file held as its lines. Only the lines a change touches are rewritten;
// every other line keeps its bytes, line end included.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodestack::ini::detail {

class IniDocument {
public:
    explicit IniDocument(std::string_view bytes);
    std::string bytes() const;

    // Lookups use the first section of that name and its first key of that name.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::string> sections() const;

    void set(std::string_view section, std::string_view key, std::string_view value);
    // Removal takes every occurrence, so a later duplicate cannot surface afterwards.
    bool removeKey(std::string_view section, std::string_view key);
    bool removeSection(std::string_view section);

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        std::string raw;  // as in the file, line end included
        LineKind kind = LineKind::Other;
        std::string name;   // section or key name, trimmed
        std::string value;  // trimmed, one pair of surrounding quotes removed
    };

    static Line parseLine(std::string raw);
    std::optional<std::size_t> firstSection(std::string_view name) const;
    std::size_t sectionEnd(std::size_t header) const;
    std::optional<std::size_t> firstKey(std::size_t header, std::string_view key) const;
    std::string newLineEnd() const;
    void insertLine(std::size_t at, const std::string& text);
    template <class Predicate>
    bool eraseLines(std::string_view section, Predicate shouldErase);

    std::string m_mark;  // a UTF-8 byte-order mark, kept as found
    std::vector<Line> m_lines;
};

}  // namespace lodestack::ini::detail
