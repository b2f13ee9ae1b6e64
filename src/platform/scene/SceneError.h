#pragma once
// SceneError: a failed lookup or a misuse of the scene. what() names the path and the element
// where the lookup failed ("no child 'Bar' under 'UICanvas/Panel' in path 'UICanvas/Panel/Bar'").

#include <stdexcept>
#include <string>

namespace tonvale::scene {

class SceneError : public std::runtime_error {
  public:
    SceneError(const std::string& message, std::string path = {}, std::string element = {})
        : std::runtime_error(message), path_(std::move(path)), element_(std::move(element)) {}
    // The whole path looked up (empty when not a lookup).
    const std::string& path() const { return path_; }
    // The element of the path that was not found.
    const std::string& element() const { return element_; }

  private:
    std::string path_;
    std::string element_;
};

} // namespace tonvale::scene
