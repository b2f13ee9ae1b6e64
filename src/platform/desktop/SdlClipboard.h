#pragma once
// SdlClipboard: the system clipboard through SDL (needs SDL's video subsystem).

#include "platform/Clipboard.h"

namespace tonvale::desktop {

class SdlClipboard : public tonvale::Clipboard {
  public:
    bool setText(const std::string& text) override;
};

} // namespace tonvale::desktop
