// The readers of the content server's bodies: the check-in's page count, the catalogue's pages
// and the more-apps list, on bodies of every shape a server could send.
#include "online/OnlineJson.h"

#include <gtest/gtest.h>

namespace {

// Unlike the page readers tested below, this one is expected to answer a body it can't use with
// nullopt, not with an exception. The number must be the whole body apart from blanks around it,
// so "3 pages" gives nullopt and not 3.
TEST(OnlineJsonTest, PageCountIsAWholeNumberWithOptionalBlanksAndSign) {
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int,
    // and the minus sign is applied only after the literal has its type.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"3", 3},
        {" \t12\r\n", 12},
        {"+7", 7},
        {"-4", -4},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, // beyond 32 bits
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"+-3", std::nullopt},
        {"3 pages", std::nullopt},
        {"1 2", std::nullopt},
        {"2.0", std::nullopt},
        {"0x10", std::nullopt},
        {"{\"count\": 3}", std::nullopt},
    };
    for (const auto& [body, count] : cases) {
        SCOPED_TRACE("body \"" + body + "\"");
        EXPECT_EQ(OnlineJson::readPageCount(body), count);
    }
}

// Keys the reader does not know, even with nested values such as "extra", are passed over without
// an error.
TEST(OnlineJsonTest, APageIsFilledByKeyWithDefaultsForAbsentKeys) {
    const auto page = OnlineJson::readWorldSongList(
        R"({"list": [{"i": 12, "n": "Song", "a": "Me", "extra": [1, {"x": 2}]},
                     {"n": "Only a name"}, {"i": -5, "a": null}, {}], "page": 3})");
    // Both optionals must hold a value before the dereference below, so this is an ASSERT, which
    // leaves the test on failure.
    ASSERT_TRUE(page && page->list);
    const auto& l = *page->list;
    // The empty object counts as an entry too, so positions in the list match those in the body.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].i, 12);
    EXPECT_EQ(l[0].n, "Song");
    EXPECT_EQ(l[0].a, "Me");
    EXPECT_EQ(l[1].i, 0);
    EXPECT_EQ(l[1].n, "Only a name");
    EXPECT_EQ(l[2].i, -5);
    // An explicit null gives the same empty text as an absent key.
    EXPECT_EQ(l[2].a, "");
    EXPECT_EQ(l[3].n, "");
}

// Three outcomes are kept apart: no result at all for a blank or null body, a result whose list is
// unset, and a result whose list is set but empty.
TEST(OnlineJsonTest, BodiesWithoutAResultOrAList) {
    EXPECT_FALSE(OnlineJson::readWorldSongList(""));
    EXPECT_FALSE(OnlineJson::readWorldSongList(" \n"));
    EXPECT_FALSE(OnlineJson::readWorldSongList("null"));
    const auto noList = OnlineJson::readWorldSongList(R"({"songs": []})");
    ASSERT_TRUE(noList);
    EXPECT_FALSE(noList->list);
    const auto nullList = OnlineJson::readWorldSongList(R"({"list": null})");
    ASSERT_TRUE(nullList);
    EXPECT_FALSE(nullList->list);
    const auto empty = OnlineJson::readWorldSongList(R"({"list": []})");
    ASSERT_TRUE(empty && empty->list);
    EXPECT_TRUE(empty->list->empty());
}

// One wrong entry refuses the whole body; no partial list is returned.
TEST(OnlineJsonTest, MalformedBodiesAreRefused) {
    const std::vector<std::string> bodies = {
        "{",
        "<html><body>502 Bad Gateway</body></html>",
        R"({"list": [{"i": 1}]} trailing)",
        "[1, 2, 3]",                  // not an object
        "\"list\"",                   // not an object
        R"({"list": {"i": 1}})",      // list not an array
        R"({"list": [[1]]})",         // an entry not an object
        R"({"list": [{"i": "12"}]})", // id as text
        R"({"list": [{"i": 1.5}]})",  // id not whole
        R"({"list": [{"i": 2147483648}]})",
        R"({"list": [{"n": 5}]})", // name not text
        R"({"list": [{"a": ["x"]}]})",
    };
    for (const std::string& body : bodies) {
        // The trace names the body in a failure message, since all cases share one EXPECT line.
        SCOPED_TRACE(body);
        EXPECT_THROW(OnlineJson::readWorldSongList(body), OnlineJson::Malformed);
    }
}

// The byte E9 opens a three-byte UTF-8 sequence, but the closing quote follows it. The repair must
// replace that byte alone: swallowing the quote would let the string run on and break the JSON.
TEST(OnlineJsonTest, IllFormedUtf8CostsACharacterNotThePage) {
    // "Caf\xE9" is Latin-1, not UTF-8; "\xC3\xA9" is a proper "é".
    const auto page =
        OnlineJson::readWorldSongList("{\"list\": [{\"n\": \"Caf\xE9\", \"a\": \"Ren\xC3\xA9\"}]}");
    ASSERT_TRUE(page && page->list && page->list->size() == 1);
    EXPECT_EQ((*page->list)[0].n, "Caf\xEF\xBF\xBD"); // U+FFFD in its place
    EXPECT_EQ((*page->list)[0].a, "Ren\xC3\xA9");
}

TEST(OnlineJsonTest, TheAppListIsFilledByKey) {
    const auto apps = OnlineJson::readOtherAppList(
        R"({"list": [{"name": "Harp", "icon": "https://x/i.png", "video": "v1",
                      "link": "https://x/harp", "rating": 5}, {"name": "Bare"}]})");
    ASSERT_TRUE(apps && apps->list);
    ASSERT_EQ(apps->list->size(), 2u);
    const AppInfo& harp = (*apps->list)[0];
    EXPECT_EQ(harp.name, "Harp");
    EXPECT_EQ(harp.icon, "https://x/i.png");
    EXPECT_EQ(harp.video, "v1");
    EXPECT_EQ(harp.link, "https://x/harp");
    const AppInfo& bare = (*apps->list)[1];
    EXPECT_EQ(bare.name, "Bare");
    // The joined text is empty only if all three fields are, so one check covers the defaults.
    EXPECT_EQ(bare.icon + bare.video + bare.link, "");
    EXPECT_FALSE(OnlineJson::readOtherAppList(""));
    // A number is not converted to text here either.
    EXPECT_THROW(OnlineJson::readOtherAppList(R"({"list": [{"name": 1}]})"), OnlineJson::Malformed);
}

} // namespace
