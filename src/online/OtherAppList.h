#pragma once
// OtherAppList: the apps of the more-apps panel, in display order. Without the "list" key there
// is no list.

#include "online/AppInfo.h"

#include <optional>
#include <vector>

struct OtherAppList {
    std::optional<std::vector<AppInfo>> list;
};
