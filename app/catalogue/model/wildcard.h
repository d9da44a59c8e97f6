#pragma once
// Wildcard masks compared without regard to case: "*" stands for any run of
// characters, "?" for one character. Used for the job list and the file search.

#include <string>
#include <string_view>

namespace lodestack::catalogue {

class WildcardMask {
public:
    explicit WildcardMask(std::string_view mask);

    bool matches(std::string_view text) const;

private:
    bool m_ascii = false;
    std::string m_asciiFolded;
    std::u32string m_folded;
};

// The catalogue's mask from the search box: every blank becomes "*" and the whole
// is wrapped in "*", so "tax 2024" finds "Tax papers 2024".
std::string searchMaskFor(std::string_view searchText);

}  // namespace lodestack::catalogue
