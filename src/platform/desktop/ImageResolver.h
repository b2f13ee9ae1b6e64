#pragma once
// ImageResolver: turns a picture key ("art/bar_wood") into the file it names in the assets
// folder. A key without an extension is tried as .svg, .png, .jpg and .jpeg, in that order; a
// key with one is taken as it is. Keys that climb out of the assets folder ("../x", an
// absolute path) are refused. Answers are cached, so asking every frame costs a map look-up.
// Pictures that came over the network have no file: their keys name a picture in the runtime
// store set here (see net/PictureStore), which the renderer and the picture check consult.

#include <string>
#include <unordered_map>

namespace tonvale::net {
class PictureStore;
}

namespace tonvale::desktop {

class ImageResolver {
  public:
    explicit ImageResolver(std::string assetsFolder);

    // The file's full path, or "" when no file exists for the key.
    const std::string& resolve(const std::string& key);
    const std::string& assetsFolder() const { return folder_; }
    // What was looked for, for messages ("art/x (tried <folder>/art/x.svg, .png, .jpg, .jpeg)").
    std::string describeMissing(const std::string& key) const;

    // Where keys of downloaded pictures are looked up (null: none are shown). Not owned.
    void setRuntimePictures(net::PictureStore* store) { runtime_ = store; }
    net::PictureStore* runtimePictures() const { return runtime_; }

    // True when the key stays inside the assets folder.
    static bool isSafeKey(const std::string& key);

  private:
    std::string folder_;
    std::unordered_map<std::string, std::string> cache_;
    net::PictureStore* runtime_ = nullptr;
};

} // namespace tonvale::desktop
