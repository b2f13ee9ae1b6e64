#pragma once
// Clipboard: puts text on the system clipboard.

#include <string>

namespace tonvale {

class Clipboard {
  public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's content with `text` (UTF-8); false when the system refused it.
    virtual bool setText(const std::string& text) = 0;
};

} // namespace tonvale
