#pragma once
// OtherAppInfo: one entry of the more-apps panel. Child 0 is the icon picture (its child 0 the
// name label), child 1 the video area (its child 0 the thumbnail picture). The icon and then
// the video's thumbnail are downloaded into the pictures; a picture whose download fails keeps
// the template's look. Its two buttons (bound in the scene) open the app's video on the video
// site and the app's own link. Main thread only.

#include "platform/scene/Behaviour.h"

#include <string>

namespace tonvale::scene {
class SceneObject;
}

class OtherAppInfo : public tonvale::scene::Behaviour {
  public:
    // Layout units from the top of one entry to the top of the next.
    static constexpr float ENTRY_SPACING = 220.0f;

    std::string VideoId;
    std::string AppLink;

    // Fills the entry, starts its picture downloads and puts it last in `parent`, below the
    // entries before it.
    void init(const std::string& appName, const std::string& iconLink, const std::string& videoId,
              const std::string& appLink, tonvale::scene::SceneObject& parent);
    void loadIconAndThumbnail(const std::string& iconLink, const std::string& videoId);
    tonvale::scene::Routine loadIconAndThumbnailProcess(std::string iconLink, std::string videoId);

    // The video's thumbnail on the video site's picture server, and its short link.
    static std::string thumbnailUrl(const std::string& videoId);
    static std::string previewUrl(const std::string& videoId);

    void _on_ButtonPreview_pressed();
    void _on_ButtonTry_pressed();
};
