/*
 * Lays out one strip bar from its note and instrument, then recolours, shows or hides its
 * highlight. A copy keeps the note but not SongRectImage, so until init runs on it the highlight
 * calls do nothing.
 */
#include "keyboard/MiniMarimbaBar.h"

#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "platform/scene/Image.h"
#include "platform/scene/SceneObject.h"

void MiniMarimbaBar::init(int marimbaType, int midi) {
    Midi = midi;
    tonvale::scene::SceneObject& bar = gameObject();
    SongRectImage = bar.child(0).getComponent<tonvale::scene::Image>();

    const int d = midi - MarimbaBar::MIDI_C3;
    // Half slots times the 18-unit pitch, halved last: 3 half slots give 27.
    const int x = (MarimbaBar::halfSlot(midi, marimbaType) * (BarWidth + BarDistance)) / 2;
    const bool accidental = Marimba::isBlackNote(midi);
    bar.setAnchoredPosition(
        {float(x), accidental ? float(MIDI_BLACK_NOTE_BASE_POS_Y) : float(MIDI_DIFF_HEIGHT * d)});
    // Higher notes get shorter bars: note 48 is 80 high, note 60 is 68.
    bar.rectTransform().sizeDelta = {float(BarWidth), float(128 - midi)};

    if (auto* image = bar.getComponent<tonvale::scene::Image>())
        Marimba::paintBar(*image, midi, marimbaType);
}

void MiniMarimbaBar::enableSongRect(const tonvale::scene::Color& color) {
    if (!SongRectImage)
        return;
    SongRectImage->setColor(color);
    SongRectImage->gameObject().setActive(true);
}

void MiniMarimbaBar::disableSongRect() {
    if (SongRectImage)
        SongRectImage->gameObject().setActive(false);
}
