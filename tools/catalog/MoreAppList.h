#pragma once
// MoreAppList: the promoted apps of the songs folder, published as marimba/moreapp/android.
//
//   moreapps.json  {"list": [{"name": "...", "icon": "...", "video": "...", "link": "..."}]}
//
// Every field is a string and may be left out (it is then published empty); other keys are
// dropped. "icon" is either a full address ("scheme://..."), published as it is, or a PNG or
// JPEG file under the songs folder (a relative path that does not climb out with ".."). Such a
// file is copied into the tree as marimba/moreapp/icon/K.png (or .jpg), K being the app's
// place in the list from 1, and published as BASE_URL + "/marimba/moreapp/icon/K.png": the
// client needs a full address, so a list with icon files needs the tree's base URL.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace catalog {

class MoreAppList {
  public:
    static constexpr const char* FILE_NAME = "moreapps.json";

    // The songs folder's list, or nullopt when it has none. Throws CatalogError when the list
    // is malformed or names an icon file that is missing.
    static std::optional<MoreAppList> load(const std::filesystem::path& songsDir);

    // Writes moreapp/android and the icon files under `marimbaDir`, the tree's "marimba"
    // folder. `baseUrl`: where the tree will be served, without a trailing '/'; may be empty
    // when no icon is a file. Throws CatalogError.
    void write(const std::filesystem::path& marimbaDir, const std::string& baseUrl) const;

  private:
    struct App {
        std::string name;
        std::string icon;
        std::string video;
        std::string link;
        std::filesystem::path iconFile; // set when the icon is a file of the songs folder
    };
    std::filesystem::path source_;
    std::vector<App> apps_;
};

} // namespace catalog
