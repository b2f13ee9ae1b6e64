#pragma once
// PictureCheck: makes sure every picture a draw list names can be found and decoded, without
// drawing anything. A run without a window checks its frames with it, so a missing or broken
// art file stops a script at the frame that first shows it, as drawing would in a window.
// Each picture is decoded once; later frames cost a set look-up per picture. Main thread only.

#include "platform/desktop/ImageResolver.h"
#include "platform/scene/DrawList.h"

#include <string>
#include <unordered_set>

namespace tonvale::desktop {

class PictureCheck {
  public:
    explicit PictureCheck(ImageResolver& images) : images_(images) {}

    // False on the first picture that is missing or cannot be decoded; `error` names it and
    // the file looked for, in the words the renderer uses.
    bool check(const scene::DrawList& list, std::string& error);

  private:
    ImageResolver& images_;
    std::unordered_set<std::string> good_; // keys already decoded
};

} // namespace tonvale::desktop
