#pragma once
// RecordingBrowser: opens nothing and remembers every link it was asked to open, for headless
// runs (which must not start a browser) and tests.

#include "platform/Browser.h"

#include <string>
#include <vector>

namespace tonvale {

class RecordingBrowser : public Browser {
  public:
    bool openUrl(const std::string& url) override {
        opened_.push_back(url);
        return true;
    }
    const std::vector<std::string>& opened() const { return opened_; }

  private:
    std::vector<std::string> opened_;
};

} // namespace tonvale
