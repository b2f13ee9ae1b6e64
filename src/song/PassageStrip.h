#pragma once
// PassageStrip: the thin strip along the top of the screen while a song plays. It shows how far
// the song has come, and the passage being practised between the A and B markers; its button
// sets A at the current chord, then B, then clears the loop (SongNoteBuilder::markLoopPoint).
// Hidden while no song plays. Main thread only.
//
// Every reference is set by the scene content; the objects are children of the strip's own
// object, which stays active so that this behaviour can show them when a song starts.

#include "platform/scene/Behaviour.h"

#include <string>

namespace tonvale::scene {
class SceneObject;
class Text;
} // namespace tonvale::scene

class PassageStrip : public tonvale::scene::Behaviour {
  public:
    // The button's caption for what its next press does.
    static constexpr const char* LABEL_SET_A = "Set A";
    static constexpr const char* LABEL_SET_B = "Set B";
    static constexpr const char* LABEL_CLEAR = "Clear A\u2013B";

    tonvale::scene::SceneObject* track = nullptr;   // the strip, the song's whole length
    tonvale::scene::SceneObject* played = nullptr;  // stretched from the start to the present
    tonvale::scene::SceneObject* passage = nullptr; // stretched from A to B
    tonvale::scene::SceneObject* markerA = nullptr; // anchored at A
    tonvale::scene::SceneObject* markerB = nullptr; // anchored at B
    tonvale::scene::SceneObject* buttonLoop = nullptr;
    tonvale::scene::Text* buttonLabel = nullptr;

    void update() override;
    // The button: the next loop point, or the loop cleared.
    void _on_ButtonLoop_pressed();

  private:
    void show(bool shown);
    bool shown_ = true; // as the content builds it
};
