#include "online/OtherAppInfo.h"

#include "platform/Browser.h"
#include "platform/Http.h"
#include "platform/Platform.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"

using tonvale::scene::SceneObject;

namespace {

// The video id comes from the server and lands inside an address: percent-encoded as one path
// segment it can only ever name a video ("../", "?", "#" or "@" cannot steer the request to
// another path or host). Real ids are letters, digits, '-' and '_', which stay as they are.
std::string pathSegment(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                                c == '~';
        // A lone "." or ".." is a path step even when unreserved.
        if (unreserved && !(c == '.' && (s == "." || s == ".."))) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

void showPicture(SceneObject& o, const tonvale::HttpImage& image) {
    auto& picture = o.requireComponent<tonvale::scene::Image>();
    picture.setImageKey(image.imageKey);
    picture.setColor(tonvale::scene::Color{1, 1, 1, 1});
}

} // namespace

std::string OtherAppInfo::thumbnailUrl(const std::string& videoId) {
    return tonvale::platform().build.videoImageServer + "/vi/" + pathSegment(videoId) + "/0.jpg";
}

std::string OtherAppInfo::previewUrl(const std::string& videoId) {
    return tonvale::platform().build.videoShortLinkServer + "/" + pathSegment(videoId);
}

void OtherAppInfo::init(const std::string& appName, const std::string& iconLink,
                        const std::string& videoId, const std::string& appLink,
                        SceneObject& parent) {
    VideoId = videoId;
    AppLink = appLink;
    gameObject().child(0).child(0).requireComponent<tonvale::scene::Text>().setText(appName);
    loadIconAndThumbnail(iconLink, videoId);
    SceneObject& entry = gameObject();
    if (entry.parent() != &parent)
        entry.setParent(&parent, false);
    else
        entry.setAsLastSibling();
    // Below the live entries before it (those being destroyed still hold their places until
    // the frame ends).
    int above = 0;
    for (int k = 0; k < entry.siblingIndex(); ++k)
        above += parent.child(k).isDestroyed() ? 0 : 1;
    entry.setAnchoredPosition({0.0f, -float(above) * ENTRY_SPACING});
}

void OtherAppInfo::loadIconAndThumbnail(const std::string& iconLink, const std::string& videoId) {
    startRoutine(loadIconAndThumbnailProcess(iconLink, videoId));
}

tonvale::scene::Routine OtherAppInfo::loadIconAndThumbnailProcess(std::string iconLink,
                                                                  std::string videoId) {
    tonvale::Http* http = tonvale::platform().http;
    if (!http)
        co_return;
    const tonvale::HttpImage icon = co_await http->getImage(iconLink);
    if (icon.ok)
        showPicture(gameObject().child(0), icon);
    const tonvale::HttpImage thumbnail = co_await http->getImage(thumbnailUrl(videoId));
    if (thumbnail.ok)
        showPicture(gameObject().child(1).child(0), thumbnail);
}

void OtherAppInfo::_on_ButtonPreview_pressed() {
    if (tonvale::Browser* browser = tonvale::platform().browser)
        browser->openUrl(previewUrl(VideoId));
}

void OtherAppInfo::_on_ButtonTry_pressed() {
    if (tonvale::Browser* browser = tonvale::platform().browser)
        browser->openUrl(AppLink);
}
