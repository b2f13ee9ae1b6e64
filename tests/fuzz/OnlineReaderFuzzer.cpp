// libFuzzer target: the readers of the content server's bodies (the check-in's page count, a
// catalogue page, the more-apps list) and the lower case and collation the catalogue applies
// to what they read. Every reader either gives a record or refuses with OnlineJson::Malformed;
// every text it gives is well-formed UTF-8; a page count it gives is what the digits say.
// Anything else (a crash, another exception, a hang, unbounded memory) is a finding.

#include "online/LocaleTextIcu.h"
#include "online/OnlineJson.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// nlohmann's dump() throws on ill-formed UTF-8.
void requireUtf8(const std::string& s) {
    try {
        (void)nlohmann::json(s).dump();
    } catch (const nlohmann::json::type_error&) {
        __builtin_trap();
    }
}

void checkText(const std::string& s) {
    requireUtf8(s);
    requireUtf8(LocaleTextIcu::toLower(s));
    requireUtf8(LocaleTextIcu::trim(s));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    if (const std::optional<int> count = OnlineJson::readPageCount(body)) {
        // The number in the body, read another way: the digits between the blanks and sign.
        std::string_view s = body;
        while (!s.empty() && std::string_view(" \t\n\v\f\r").find(s.front()) != s.npos)
            s.remove_prefix(1);
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        long long again = 0;
        std::from_chars(s.data(), s.data() + s.size(), again);
        if (again != *count)
            __builtin_trap();
    }

    try {
        if (auto page = OnlineJson::readWorldSongList(body); page && page->list) {
            const WorldSongInfo* previous = nullptr;
            for (const WorldSongInfo& song : *page->list) {
                checkText(song.n);
                checkText(song.a);
                if (previous) {
                    // The name sorts need a consistent comparison.
                    const int ab = LocaleTextIcu::compare(previous->n, song.n);
                    const int ba = LocaleTextIcu::compare(song.n, previous->n);
                    if ((ab < 0) != (ba > 0) || (ab == 0) != (ba == 0))
                        __builtin_trap();
                }
                previous = &song;
            }
        }
    } catch (const OnlineJson::Malformed&) {
    }

    try {
        if (auto apps = OnlineJson::readOtherAppList(body); apps && apps->list) {
            for (const AppInfo& app : *apps->list) {
                requireUtf8(app.name);
                requireUtf8(app.icon);
                requireUtf8(app.video);
                requireUtf8(app.link);
            }
        }
    } catch (const OnlineJson::Malformed&) {
    }
    return 0;
}
