/*
 * Drives a small playback panel by switching its buttons between layouts and passing play, pause
 * and stop to the panel's voice. Showing a file binds the children, swaps the sample and falls
 * back to the stopped layout; hiding deactivates the panel, and the disable hook then drops the
 * sample. The song name and type set when a file is shown are what share and delete later build
 * the path from, so both must stay unchanged while the panel is open.
 */
#include "recording/OrvikMusicConsolePanelBehaviour.h"

#include "keyboard/VoiceComponent.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "platform/ShareSheet.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"
#include "recording/ButtonRecord.h"
#include "recording/ExportList.h"
#include "recording/RecordList.h"
#include "recording/WavFileList.h"
#include "shell/Main.h"

#include "keyboard/Marimba.h"

namespace {
void showObject(tonvale::scene::SceneObject* o, bool shown) {
    if (o)
        o->setActive(shown);
}
} // namespace

// Looks the children up by position, so reordering them in the scene would bind the wrong buttons.
// The other methods test these pointers for null because they can run before the first show.
void OrvikMusicConsolePanelBehaviour::bindChildren() {
    tonvale::scene::SceneObject& panel = gameObject();
    audioSource = panel.getComponent<VoiceComponent>();
    textSrc = &panel.child(1);
    buttonDelete = &panel.child(3);
    buttonShare = &panel.child(4);
    buttonPlay = &panel.child(5);
    buttonStop = &panel.child(6);
    buttonPause = &panel.child(7);
    buttonDeleteCancel = &panel.child(8);
    buttonDeleteOk = &panel.child(9);
}

void OrvikMusicConsolePanelBehaviour::setLabel(const std::string& text) {
    if (textSrc) {
        if (auto* t = textSrc->getComponent<tonvale::scene::Text>())
            t->setText(text);
    }
}

void OrvikMusicConsolePanelBehaviour::releaseSample() {
    // The voice held the only lasting reference: the decoded file goes with it.
    if (audioSource && audioSource->sample())
        audioSource->setSample(nullptr);
}

void OrvikMusicConsolePanelBehaviour::show(tonvale::audio::SamplePtr srcClip,
                                           const std::string& srcName, int type) {
    bindChildren();
    songName = srcName;
    Type = type;
    if (audioSource) {
        // The voice stops before its sample is taken away, and the old sample goes before the new
        // one is set.
        audioSource->stop();
        releaseSample();
        audioSource->setSample(std::move(srcClip));
    }
    setLabel(srcName);
    // Resets whatever layout the last file left, such as an open delete question. It leaves the
    // label alone, which is why the name is set separately.
    _on_ButtonStop_pressed();
    gameObject().setActive(true);
}

void OrvikMusicConsolePanelBehaviour::hide() {
    _on_ButtonStop_pressed();
    gameObject().setActive(false);
}

// Runs on any deactivation, not just through hide, so the sample is dropped however the panel
// disappears.
void OrvikMusicConsolePanelBehaviour::onDisable() {
    if (audioSource)
        audioSource->stop();
    releaseSample();
}

void OrvikMusicConsolePanelBehaviour::update() {
    // The Pause button doubles as the playing flag. Pausing hides it, so a paused voice, which is
    // silent too, is not taken for one that reached the end.
    if (buttonPause && buttonPause->activeSelf() && audioSource && !audioSource->isPlaying())
        _on_ButtonStop_pressed();
}

// ---- buttons -----------------------------------------------------------------------------------

void OrvikMusicConsolePanelBehaviour::_on_ButtonStop_pressed() {
    showObject(buttonDelete, true);
    showObject(buttonShare, true);
    showObject(buttonPlay, true);
    showObject(buttonStop, false);
    showObject(buttonPause, false);
    showObject(buttonDeleteCancel, false);
    showObject(buttonDeleteOk, false);
    if (audioSource)
        audioSource->stop();
}

void OrvikMusicConsolePanelBehaviour::_on_ButtonPlay_pressed() {
    showObject(buttonStop, true);
    showObject(buttonPause, true);
    showObject(buttonDelete, false);
    showObject(buttonShare, false);
    showObject(buttonPlay, false);
    if (audioSource)
        audioSource->play();
}

void OrvikMusicConsolePanelBehaviour::_on_ButtonPause_pressed() {
    showObject(buttonPlay, true);
    showObject(buttonPause, false);
    if (audioSource)
        audioSource->pause();
}

void OrvikMusicConsolePanelBehaviour::_on_ButtonDelete_pressed() {
    showObject(buttonDeleteCancel, true);
    showObject(buttonDeleteOk, true);
    showObject(buttonDelete, false);
    showObject(buttonShare, false);
    showObject(buttonPlay, false);
    setLabel("Delete " + songName + " record?");
}

void OrvikMusicConsolePanelBehaviour::_on_ButtonDeleteCancel_pressed() {
    showObject(buttonDelete, true);
    showObject(buttonShare, true);
    showObject(buttonPlay, true);
    showObject(buttonDeleteCancel, false);
    showObject(buttonDeleteOk, false);
    // The question had replaced the name on the label.
    setLabel(songName);
}

// With Type TYPE_RECORD and the name "a.wav" this gives the data folder followed by
// "/Records/a.wav". Callers take an empty result as nothing to act on.
std::string OrvikMusicConsolePanelBehaviour::filePath() const {
    if (!WavFileList::isPlainFileName(songName))
        return {};
    const std::string& data = tonvale::platform().dataDir;
    if (Type == ButtonRecord::TYPE_EXPORT)
        return data + "/Music/Tonvale/" + songName;
    if (Type == ButtonRecord::TYPE_RECORD)
        return data + "/Records/" + songName;
    return {};
}

void OrvikMusicConsolePanelBehaviour::_on_ButtonDeleteOk_pressed() {
    const std::string path = filePath();
    Main* main = Marimba::MainObj;
    if (!path.empty()) {
        // A file already gone is no error: its row goes all the same.
        tonvale::files::deleteFile(path);
        if (main && Type == ButtonRecord::TYPE_EXPORT && main->exportList)
            main->exportList->deleteRecord(songName);
        if (main && Type == ButtonRecord::TYPE_RECORD && main->recordList)
            main->recordList->deleteRecord(songName);
    }
    // The panel closes even when no path could be built and nothing was deleted.
    hide();
}

void OrvikMusicConsolePanelBehaviour::_on_ButtonShare_pressed() {
    const std::string path = filePath();
    if (!path.empty() && tonvale::platform().share)
        tonvale::platform().share->shareFile(path);
}
