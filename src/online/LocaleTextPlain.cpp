/*
 * Handles text byte by byte with fixed ASCII rules, independent of the locale.
 */
#include "online/LocaleTextPlain.h"

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

std::string LocaleTextPlain::toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lower(c);
    return out;
}

std::string LocaleTextPlain::trim(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

int LocaleTextPlain::compare(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so bytes of 0x80 and above sort after ASCII.
        const auto x = static_cast<unsigned char>(lower(a[i]));
        const auto y = static_cast<unsigned char>(lower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // A prefix sorts first: "Song" before "songs".
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Only case can differ here: "Apple" against "apple" gives -1.
    return sign(a.compare(b));
}
