#pragma once
// DesktopShareSheet: the desktop's stand-in for a phone's share sheet. It opens the folder that
// holds the file in the file manager and puts the file's full path on the clipboard, so the user
// can attach or paste it anywhere.

#include "platform/ShareSheet.h"

#include <string>

namespace tonvale {
class Clipboard;
}

namespace tonvale::desktop {

class DesktopShareSheet : public tonvale::ShareSheet {
  public:
    // `clipboard` may be null (no clipboard then). `opener` is the program given the folder as
    // its only argument, found on PATH; it runs without a shell, so no character of the path
    // is ever interpreted.
    explicit DesktopShareSheet(tonvale::Clipboard* clipboard, std::string opener = "xdg-open");

    // False when `fullPath` is not an absolute path to an existing regular file; otherwise true
    // when the path reached the clipboard or the folder opener started.
    bool shareFile(const std::string& fullPath) override;

  private:
    tonvale::Clipboard* clipboard_;
    std::string opener_;
};

} // namespace tonvale::desktop
