#pragma once
// MemoryClipboard: a clipboard of the process's own, for headless runs and tests.

#include "platform/Clipboard.h"

#include <string>

namespace tonvale {

class MemoryClipboard : public Clipboard {
  public:
    bool setText(const std::string& text) override {
        text_ = text;
        return true;
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

} // namespace tonvale
