#pragma once
// OrvikMusicConsolePanelBehaviour: the small player for one recording or export. It plays,
// pauses and stops the file on the panel's own voice, deletes it after a confirmation, and
// hands it to the share sheet. It owns the decoded sample it plays and lets go of it when
// another file replaces it and whenever the panel is hidden. Main thread only.
//
// Panel children: 1 the label, 3 Delete, 4 Share, 5 Play, 6 Stop, 7 Pause, 8 DeleteCancel,
// 9 DeleteOk; the panel carries the voice.
//
// States: stopped (Delete, Share, Play), playing (Stop, Pause), paused (Stop, Play),
// confirming delete (DeleteCancel, DeleteOk, the label asks).

#include "platform/audio/Sample.h"
#include "platform/scene/Behaviour.h"

#include <string>

class VoiceComponent;
namespace tonvale::scene {
class SceneObject;
}

class OrvikMusicConsolePanelBehaviour : public tonvale::scene::Behaviour {
  public:
    std::string songName;
    int Type = -1; // ButtonRecord::TYPE_RECORD or TYPE_EXPORT
    VoiceComponent* audioSource = nullptr;
    tonvale::scene::SceneObject* textSrc = nullptr;
    tonvale::scene::SceneObject* buttonDelete = nullptr;
    tonvale::scene::SceneObject* buttonShare = nullptr;
    tonvale::scene::SceneObject* buttonPlay = nullptr;
    tonvale::scene::SceneObject* buttonStop = nullptr;
    tonvale::scene::SceneObject* buttonPause = nullptr;
    tonvale::scene::SceneObject* buttonDeleteCancel = nullptr;
    tonvale::scene::SceneObject* buttonDeleteOk = nullptr;

    // Shows srcClip (which the console now owns) under srcName, stopped.
    void show(tonvale::audio::SamplePtr srcClip, const std::string& srcName, int type);
    // Stops and hides the panel (which lets go of the sample).
    void hide();

    void _on_ButtonPlay_pressed();
    void _on_ButtonPause_pressed();
    void _on_ButtonStop_pressed();
    void _on_ButtonDelete_pressed();
    void _on_ButtonDeleteCancel_pressed();
    void _on_ButtonDeleteOk_pressed();
    void _on_ButtonShare_pressed();

    // Back to the stopped layout once playback has reached the end of the file.
    void update() override;
    void onDisable() override;

    // The file's full path for Type; empty for another Type or a name that is not a plain
    // file name.
    std::string filePath() const;

  private:
    void bindChildren();
    void releaseSample();
    void setLabel(const std::string& text);
};
