#pragma once
// SdlBrowser: opens links with SDL's open-URL (the desktop's default browser).

#include "platform/Browser.h"

namespace tonvale::desktop {

class SdlBrowser : public tonvale::Browser {
  public:
    // Only http, https and mailto links are handed on; anything else (file:, javascript:, a
    // bare path) is refused, since a link may come from the network.
    bool openUrl(const std::string& url) override;

    static bool isOpenableUrl(const std::string& url);
};

} // namespace tonvale::desktop
