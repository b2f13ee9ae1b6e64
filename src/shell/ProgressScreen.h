#pragma once
// ProgressScreen: the full-screen progress display over the keyboard, shown while an
// instrument's samples load. It drives the scene's progress canvas (children: 1 a slider
// 0..100, 2 the title, 3 the detail text, 4 the cancel button) and knows nothing of what is in
// progress, so any long piece of work can show it. Main thread only.

#include <string>

namespace tonvale::scene {
class SceneObject;
class Slider;
} // namespace tonvale::scene

class ProgressScreen {
  public:
    ProgressScreen() = default;
    // The canvas from the scene (none: every call does nothing).
    explicit ProgressScreen(tonvale::scene::SceneObject* canvas);

    // Shows the screen at 0 with `title` and an empty detail; the cancel button only when the
    // work can be cancelled.
    void show(const std::string& title, bool cancellable);
    // Percent done, 0..100.
    void setProgress(float percent);
    void setDetail(const std::string& detail);
    void hide();

    bool isShown() const;
    tonvale::scene::SceneObject* cancelButton() const;

  private:
    tonvale::scene::SceneObject* canvas_ = nullptr;
    tonvale::scene::Slider* slider_ = nullptr;
};
