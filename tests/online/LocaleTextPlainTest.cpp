// The text rules the catalogue falls back to when the online module (with ICU) cannot be
// loaded: ASCII case and white space only, names in byte order with ASCII case ignored.
#include "online/LocaleTextPlain.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleTextPlain, LowerCaseAndTrimTouchOnlyAscii) {
    EXPECT_EQ(LocaleTextPlain::toLower("MiXeD Case 123"), "mixed case 123");
    EXPECT_EQ(LocaleTextPlain::toLower("\xC3\x89LAN"), "\xC3\x89lan"); // "ÉLAN": É stays
    EXPECT_EQ(LocaleTextPlain::trim(" \t\r\n a b \v\f"), "a b");
    EXPECT_EQ(LocaleTextPlain::trim("   "), "");
    EXPECT_EQ(LocaleTextPlain::trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0"); // no-break spaces
}

TEST(LocaleTextPlain, NamesSortByBytesWithAsciiCaseIgnored) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"apple", "Banana", -1},
        {"Zebra", "apple", 1},
        {"ab", "abc", -1},
        {"Same", "Same", 0},
        // Equal but for case: still apart (the byte order decides), so a sort is stable.
        {"ABC", "abc", -1},
        {"abc", "ABC", 1},
        // Beyond ASCII, bytes: "Élan" after every ASCII letter.
        {"\xC3\x89lan", "Zebra", 1},
        {"[", "a", -1}, // '[' (0x5B) before 'a', though after 'Z'
    };
    for (const auto& c : cases) {
        const int r = LocaleTextPlain::compare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int back = LocaleTextPlain::compare(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

} // namespace
