/*
 * Matches text against a "*" and "?" mask without regard to case. The constructor folds the mask
 * once. For an ASCII mask it keeps a byte copy with A to Z lowered, and for every mask a UTF-32
 * Unicode case fold. matches takes the byte path when mask and text are both ASCII. Otherwise it
 * folds the text into a per-thread UTF-32 buffer. Both paths share globMatch, which folds only the
 * text. searchMaskFor turns typed words into such a mask.
 */
#include "app/catalogue/model/wildcard.h"

#include <QList>
#include <QString>
#include <algorithm>

namespace lodestack::catalogue {
namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Names are mostly ASCII; those skip the Unicode folding.
void foldInto(std::string_view text, std::u32string& out) {
    out.clear();
    if (isAscii(text)) {
        out.reserve(text.size());
        for (char c : text) {
            out.push_back(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        }
        return;
    }
    // Folding per code point after toUcs4 makes "?" stand for one character, not one UTF-8 byte.
    const auto folded =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
    for (const char32_t c : folded.toUcs4()) {
        out.push_back(c);
    }
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Greedy match that backtracks only to the last "*": linear for the usual masks.
// The text's characters pass through fold first.
template <class Mask, class Text, class Fold>
bool globMatch(const Mask& mask, const Text& text, Fold fold) {
    using MaskChar = typename Mask::value_type;
    std::size_t m = 0;
    std::size_t t = 0;
    std::size_t starAt = Mask::npos;
    std::size_t resumeAt = 0;
    while (t < text.size()) {
        if (m < mask.size() &&
            (mask[m] == MaskChar('?') || mask[m] == static_cast<MaskChar>(fold(text[t])))) {
            ++m;
            ++t;
        } else if (m < mask.size() && mask[m] == MaskChar('*')) {
            starAt = m++;
            resumeAt = t;
        } else if (starAt != Mask::npos) {
            // Backtracking lets the last "*" absorb one more text character: mask "*b" on "ab"
            // first fails "b" against "a", retries from t = 1, and matches.
            m = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "a*" matches "a".
    while (m < mask.size() && mask[m] == MaskChar('*')) {
        ++m;
    }
    return m == mask.size();
}

}  // namespace

WildcardMask::WildcardMask(std::string_view mask) : m_ascii(isAscii(mask)) {
    foldInto(mask, m_folded);
    if (m_ascii) {
        for (const char c : mask) {
            m_asciiFolded.push_back(lowerAscii(c));
        }
    }
}

bool WildcardMask::matches(std::string_view text) const {
    // Most names and masks are ASCII: matched in place, byte by byte.
    if (m_ascii && isAscii(text)) {
        return globMatch(std::string_view(m_asciiFolded), text, lowerAscii);
    }
    // Each thread reuses its own buffer, so calls do not reallocate it each time and threads do
    // not share it.
    thread_local std::u32string folded;
    foldInto(text, folded);
    return globMatch(std::u32string_view(m_folded), std::u32string_view(folded),
                     [](char32_t c) { return c; });
}

std::string searchMaskFor(std::string_view searchText) {
    std::string mask = "*";
    for (char c : searchText) {
        // Spaces become stars, so "red car" gives "*red*car*"; two spaces give "**", which matches
        // like one star.
        mask.push_back(c == ' ' ? '*' : c);
    }
    mask.push_back('*');
    return mask;
}

}  // namespace lodestack::catalogue
