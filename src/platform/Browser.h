#pragma once
// Browser: opens a link in the system browser (or the store app for a store link).

#include <string>

namespace tonvale {

class Browser {
  public:
    virtual ~Browser() = default;

    // Hands `url` to the system; false when the system refused it. Never blocks on the page.
    virtual bool openUrl(const std::string& url) = 0;
};

} // namespace tonvale
