#pragma once
// AppInfo: one app the more-apps panel promotes. Every field is text, empty when its JSON key is
// absent.

#include <string>

struct AppInfo {
    std::string name;  // the app's display name
    std::string icon;  // the full address of its icon picture
    std::string video; // the id of its video on the video site
    std::string link;  // the full address the try button opens
};
