/*
 * Reads and checks the list of promoted apps, then publishes it as JSON with its icon pictures.
 * load() turns each entry into an App and sets iconFile when the icon is a file; write() later
 * uses that field alone to tell a file to copy from text to pass through. The shape of the list,
 * the icon paths and the icons' existence are settled in load(), while the base URL and the icons'
 * size and bytes are dealt with in write(). Both number apps from 1 in list order, so their
 * messages agree.
 */
#include "MoreAppList.h"

#include "CatalogError.h"
#include "FileBytes.h"
#include "TreeFiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace catalog {

namespace {

using nlohmann::json;

constexpr std::size_t MAX_LIST_BYTES = std::size_t(16) << 20;
// An icon is a small picture; a few megabytes is far beyond one.
constexpr std::size_t MAX_ICON_BYTES = std::size_t(8) << 20;

// Lets "Cover.PNG" count as ".png". The cast through unsigned char matters because tolower is
// undefined for negative values.
std::string lowerExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool isAddress(const std::string& icon) {
    return icon.find("://") != std::string::npos;
}

} // namespace

// A folder without the list gives nullopt, whereas a list that exists but breaks a rule throws.
std::optional<MoreAppList> MoreAppList::load(const std::filesystem::path& songsDir) {
    const std::filesystem::path path = songsDir / FILE_NAME;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = readFileBytes(path, MAX_LIST_BYTES);
    json list;
    try {
        list = json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        throw CatalogError(path.string() + ": " + e.what());
    }
    // The order of the tests matters: list["list"] throws on a non-object and would insert a null
    // for an absent key.
    if (!list.is_object() || !list.contains("list") || !list["list"].is_array())
        throw CatalogError(path.string() + ": expected {\"list\": [...]}");

    MoreAppList result;
    result.source_ = path;
    for (const json& entry : list["list"]) {
        const std::string place =
            path.string() + ": app " + std::to_string(result.apps_.size() + 1);
        if (!entry.is_object())
            throw CatalogError(place + " is not an object");
        App app;
        // Pairs each key with the member it fills. An absent or null key leaves the member empty,
        // and other keys are not looked at.
        for (auto [key, field] : {std::pair{"name", &app.name}, std::pair{"icon", &app.icon},
                                  std::pair{"video", &app.video}, std::pair{"link", &app.link}}) {
            const auto it = entry.find(key);
            if (it == entry.end() || it->is_null())
                continue;
            if (!it->is_string())
                throw CatalogError(place + ": \"" + key + "\" is not a string");
            *field = it->get<std::string>();
        }
        if (!app.icon.empty() && !isAddress(app.icon)) {
            // The path is checked part by part, so "art/../x.png" is refused but "a..b.png"
            // passes.
            const std::filesystem::path relative(app.icon);
            if (relative.is_absolute() ||
                std::any_of(relative.begin(), relative.end(),
                            [](const std::filesystem::path& part) { return part == ".."; }))
                throw CatalogError(place + ": the icon file \"" + app.icon +
                                   "\" must lie inside the songs folder");
            const std::string ext = lowerExtension(relative);
            if (ext != ".png" && ext != ".jpg" && ext != ".jpeg")
                throw CatalogError(place + ": the icon file \"" + app.icon +
                                   "\" is not a .png or .jpg picture");
            // A non-empty iconFile is what tells write() to copy a picture.
            app.iconFile = songsDir / relative;
            if (!std::filesystem::is_regular_file(app.iconFile, ec))
                throw CatalogError(place + ": the icon file " + app.iconFile.string() +
                                   " does not exist");
        }
        result.apps_.push_back(std::move(app));
    }
    return result;
}

void MoreAppList::write(const std::filesystem::path& marimbaDir, const std::string& baseUrl) const {
    const std::filesystem::path moreapp = marimbaDir / "moreapp";
    makeFolder(moreapp);
    json list = json::array();
    for (std::size_t k = 0; k < apps_.size(); ++k) {
        const App& app = apps_[k];
        std::string icon = app.icon;
        if (!app.iconFile.empty()) {
            // Checked per entry, so a list whose icons are all addresses or empty needs no base
            // URL.
            if (baseUrl.empty())
                throw CatalogError(source_.string() + ": app " + std::to_string(k + 1) +
                                   " has an icon file; give --base-url so that it can be "
                                   "published as a full address");
            // ".jpeg" and ".jpg" both become ".jpg": "photo.JPEG" of the third app is published as
            // "3.jpg".
            const std::string ext = lowerExtension(app.iconFile) == ".png" ? ".png" : ".jpg";
            // The published name is the app's place, never the operator's file name.
            const std::string name = std::to_string(k + 1) + ext;
            makeFolder(moreapp / "icon");
            writeTreeFile(moreapp / "icon" / name, readFileBytes(app.iconFile, MAX_ICON_BYTES));
            icon = baseUrl + "/marimba/moreapp/icon/" + name;
        }
        list.push_back(
            {{"name", app.name}, {"icon", icon}, {"video", app.video}, {"link", app.link}});
    }
    const json body = {{"list", list}};
    // The replace handler substitutes bytes that are not valid UTF-8 where the default one would
    // throw; the base URL, unlike the list, has not been through the JSON parser.
    writeTreeFile(moreapp / "android", body.dump(-1, ' ', false, json::error_handler_t::replace));
}

} // namespace catalog
