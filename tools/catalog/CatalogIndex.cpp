/*
 * Loads two JSON files from the songs folder into maps keyed by file name, then answers lookups
 * from those maps. load checks every id before it is used, idFor hands out new ids from a counter
 * and marks the map as changed, and idsText turns map and counter back into JSON. Nothing here
 * writes to disk: a caller that sees idsChanged has to save idsText itself, or the new ids are
 * forgotten.
 */
#include "CatalogIndex.h"

#include "CatalogError.h"
#include "FileBytes.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <set>

namespace catalog {

namespace {

using nlohmann::json;

// An index is a few lines per song; a megabyte is far beyond any real one.
constexpr std::size_t MAX_INDEX_BYTES = std::size_t(16) << 20;

// The parsed file, or null when it does not exist.
json readJson(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return nullptr;
    const std::vector<std::uint8_t> bytes = readFileBytes(path, MAX_INDEX_BYTES);
    try {
        return json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        throw CatalogError(path.string() + ": " + e.what());
    }
}

// A missing key and a JSON null both come back as empty text, which describe() reads as "not
// given"; any other type is an error that names the file and the key.
std::string optionalText(const json& entry, const char* key, const std::filesystem::path& path,
                         const std::string& file) {
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw CatalogError(path.string() + ": \"" + key + "\" of \"" + file + "\" is not a string");
    return it->get<std::string>();
}

} // namespace

CatalogIndex CatalogIndex::load(const std::filesystem::path& songsDir) {
    CatalogIndex index;

    const std::filesystem::path indexPath = songsDir / INDEX_FILE;
    const json described = readJson(indexPath);
    if (!described.is_null()) {
        if (!described.is_object())
            throw CatalogError(indexPath.string() + ": expected an object keyed by file name");
        for (const auto& [file, entry] : described.items()) {
            if (!entry.is_object())
                throw CatalogError(indexPath.string() + ": the entry of \"" + file +
                                   "\" is not an object");
            index.described_[file] = {optionalText(entry, "title", indexPath, file),
                                      optionalText(entry, "author", indexPath, file)};
        }
    }

    const std::filesystem::path idsPath = songsDir / IDS_FILE;
    const json ids = readJson(idsPath);
    if (!ids.is_null()) {
        const auto bad = [&](const std::string& why) {
            return CatalogError(idsPath.string() + ": " + why +
                                " (the publisher keeps this file; restore it rather than edit it)");
        };
        if (!ids.is_object() || !ids.contains("ids") || !ids["ids"].is_object())
            throw bad("expected {\"next\": N, \"ids\": {...}}");
        std::int64_t largest = 0;
        std::set<std::int32_t> taken;
        for (const auto& [file, id] : ids["ids"].items()) {
            // The range is tested in 64 bits before narrowing: 4294967297 would otherwise turn
            // into id 1 and collide with a real song.
            if (!id.is_number_integer() || id.get<std::int64_t>() < 1 ||
                id.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max())
                throw bad("the id of \"" + file + "\" is not a positive 32-bit integer");
            const auto value = id.get<std::int32_t>();
            // Two files sharing an id would be published under the same name, one overwriting the
            // other.
            if (!taken.insert(value).second)
                throw bad("id " + std::to_string(value) + " is given twice");
            index.ids_[file] = value;
            largest = std::max<std::int64_t>(largest, value);
        }
        // The counter never falls to an id in use: with ids 3 and 7, a stored "next" of 5 yields
        // 8, and a stored 12 yields 12.
        index.next_ = largest + 1;
        if (const auto it = ids.find("next"); it != ids.end()) {
            if (!it->is_number_integer() || it->get<std::int64_t>() < 1)
                throw bad("\"next\" is not a positive integer");
            // A "next" above every id in the map remembers ids of files removed from the map.
            index.next_ = std::max(index.next_, it->get<std::int64_t>());
        }
    }
    return index;
}

std::int32_t CatalogIndex::idFor(const std::string& file) {
    if (const auto it = ids_.find(file); it != ids_.end())
        return it->second;
    // The counter is 64-bit, so after handing out 2147483647 it stands one higher and this test
    // stops the next request without an overflow.
    if (next_ > std::numeric_limits<std::int32_t>::max())
        throw CatalogError("no song ids are left for " + file);
    const auto id = static_cast<std::int32_t>(next_++);
    ids_[file] = id;
    idsChanged_ = true;
    return id;
}

// A title in the index settles both fields, even if its author is empty; the file name is
// consulted only when the index gives no title.
SongDescription CatalogIndex::describe(const std::string& file) const {
    SongDescription fromIndex;
    if (const auto it = described_.find(file); it != described_.end())
        fromIndex = it->second;
    if (!fromIndex.title.empty())
        return fromIndex;

    // Underscores become blanks before the dash is looked for, so "Air_-_Bach.mid" splits just as
    // "Air - Bach.mid" does.
    std::string stem = std::filesystem::path(file).stem().string();
    for (char& c : stem)
        if (c == '_')
            c = ' ';
    SongDescription fromName{stem, {}};
    // The last dash counts: "Suite - Air - Bach" gives the title "Suite - Air". Both sides must be
    // non-empty, so "Air - " and " - Bach" stay whole as titles.
    if (const auto dash = stem.rfind(" - ");
        dash != std::string::npos && dash > 0 && dash + 3 < stem.size()) {
        fromName.title = stem.substr(0, dash);
        fromName.author = stem.substr(dash + 3);
    }
    // An index entry may give the author alone.
    if (!fromIndex.author.empty())
        fromName.author = fromIndex.author;
    return fromName;
}

std::string CatalogIndex::idsText() const {
    json ids = json::object();
    // Writes the whole map, including files no longer in the folder, since dropping an entry would
    // lose the id that file must get back if it returns.
    for (const auto& [file, id] : ids_)
        ids[file] = id;
    const json text = {{"next", next_}, {"ids", ids}};
    return text.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace catalog
