#include "online/OnlineJson.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

using nlohmann::json;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Text bodies are decoded as UTF-8 the forgiving way: a byte that does not belong to a
// well-formed sequence becomes U+FFFD, so one badly encoded name costs that name a character
// rather than the whole page (the JSON parser refuses any ill-formed UTF-8).
std::string decodedUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t k = 0;
    while (k < n) {
        const unsigned char c = p[k];
        std::size_t len = 0;
        std::uint32_t lo = 0x80, hi = 0xBF; // the allowed range of the second byte
        if (c < 0x80) {
            out.push_back(char(c));
            ++k;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        }
        bool ok = len != 0 && k + len <= n;
        for (std::size_t j = 1; ok && j < len; ++j) {
            const unsigned char b = p[k + j];
            ok = j == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
        }
        if (ok) {
            out.append(s.substr(k, len));
            k += len;
        } else {
            out.append("\xEF\xBF\xBD");
            ++k;
        }
    }
    return out;
}

// The body as a JSON value; null for a body that holds no record. Throws Malformed.
json parsed(std::string_view body) {
    if (trimmed(body).empty())
        return nullptr;
    const std::string text = decodedUtf8(body);
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        throw OnlineJson::Malformed("not JSON");
    if (!value.is_null() && !value.is_object())
        throw OnlineJson::Malformed("not a JSON object");
    return value;
}

// The value of `key`, or null when the key is absent.
const json* field(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

void readText(const json& object, const char* key, std::string& out) {
    if (const json* v = field(object, key)) {
        if (!v->is_string())
            throw OnlineJson::Malformed(std::string("\"") + key + "\" is not a string");
        out = v->get<std::string>();
    }
}

void readInt32(const json& object, const char* key, std::int32_t& out) {
    const json* v = field(object, key);
    if (!v)
        return;
    constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
    constexpr auto highest = std::numeric_limits<std::int32_t>::max();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u <= std::uint64_t(highest)) {
            out = std::int32_t(u);
            return;
        }
    } else if (v->is_number_integer()) {
        const auto s = v->get<std::int64_t>();
        if (s >= lowest && s <= highest) {
            out = std::int32_t(s);
            return;
        }
    }
    throw OnlineJson::Malformed(std::string("\"") + key + "\" is not a 32-bit whole number");
}

// The entries of "list", each filled by `read`; none when the key is absent.
template <class T, class Read>
std::optional<std::vector<T>> readList(const json& object, Read read) {
    const json* v = field(object, "list");
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        throw OnlineJson::Malformed("\"list\" is not an array");
    std::vector<T> out;
    out.reserve(v->size());
    for (const json& entry : *v) {
        if (!entry.is_object())
            throw OnlineJson::Malformed("an entry of \"list\" is not an object");
        T record;
        read(entry, record);
        out.push_back(std::move(record));
    }
    return out;
}

} // namespace

std::optional<int> OnlineJson::readPageCount(std::string_view body) {
    std::string_view s = trimmed(body);
    // from_chars takes a minus but not a plus.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-')
            return std::nullopt;
    }
    std::int32_t count = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), count);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return count;
}

std::optional<WorldSongList> OnlineJson::readWorldSongList(std::string_view body) {
    const json value = parsed(body);
    if (value.is_null())
        return std::nullopt;
    WorldSongList page;
    page.list = readList<WorldSongInfo>(value, [](const json& e, WorldSongInfo& song) {
        readInt32(e, "i", song.i);
        readText(e, "n", song.n);
        readText(e, "a", song.a);
    });
    return page;
}

std::optional<OtherAppList> OnlineJson::readOtherAppList(std::string_view body) {
    const json value = parsed(body);
    if (value.is_null())
        return std::nullopt;
    OtherAppList apps;
    apps.list = readList<AppInfo>(value, [](const json& e, AppInfo& app) {
        readText(e, "name", app.name);
        readText(e, "icon", app.icon);
        readText(e, "video", app.video);
        readText(e, "link", app.link);
    });
    return apps;
}
