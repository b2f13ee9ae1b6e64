#pragma once
// ShareSheet: offers one file to the system's sharing facility. No MIME type, subject or text.

#include <string>

namespace tonvale {

class ShareSheet {
  public:
    virtual ~ShareSheet() = default;

    // Shares the file at `fullPath` (absolute); false when nothing could be offered.
    virtual bool shareFile(const std::string& fullPath) = 0;
};

} // namespace tonvale
