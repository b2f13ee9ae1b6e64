#include "recording/PanelReverbBehaviour.h"

#include "platform/audio/ReverbFilter.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/SceneObject.h"
#include "recording/AudioListenerRecord.h"
#include "recording/ReverbFilterComponent.h"
#include "recording/ReverbSettingScrollbarBehaviour.h"

using tonvale::audio::ReverbFilter;
using P = tonvale::audio::ReverbParameter;

const std::array<PanelReverbBehaviour::Row, PanelReverbBehaviour::ROW_COUNT>
    PanelReverbBehaviour::ROWS = {{
        {"Dry Level", P::DryLevel, true, -10000.0f, 0.0f},
        {"Room", P::Room, true, -10000.0f, 0.0f},
        {"Room HF", P::RoomHF, true, -10000.0f, 0.0f},
        {"Room LF", P::RoomLF, true, -10000.0f, 0.0f},
        {"Decay Time", P::DecayTime, false, 0.1f, 20.0f},
        {"Decay HF Ratio", P::DecayHFRatio, false, 0.1f, 2.0f},
        {"Reflections Level", P::ReflectionsLevel, true, -10000.0f, 1000.0f},
        {"Reflections Delay", P::ReflectionsDelay, false, 0.0f, 0.3f},
        {"Reverb Level", P::ReverbLevel, true, -10000.0f, 2000.0f},
        {"Reverb Delay", P::ReverbDelay, false, 0.0f, 0.1f},
        {"HF Reference", P::HFReference, true, 1000.0f, 20000.0f},
        {"LF Reference", P::LFReference, true, 20.0f, 1000.0f},
        {"Diffusion", P::Diffusion, false, 0.0f, 100.0f},
        {"Density", P::Density, false, 0.0f, 100.0f},
    }};

std::vector<std::string> PanelReverbBehaviour::presetEntries() {
    const auto& names = ReverbFilter::presetNames();
    // The filter's own list without its first (off) and last (user) presets: entry i is
    // preset i + 1.
    std::vector<std::string> entries(names.begin() + 1, names.end() - 1);
    entries.emplace_back("Custom");
    entries.emplace_back("");
    return entries;
}

void PanelReverbBehaviour::onEnable() {
    if (presetListBuilt_)
        return;
    presetListBuilt_ = true;
    reverbPresetDropdow->addOptions(presetEntries());
    // Until the reverb is first turned on no preset is chosen: the caption stays empty.
    reverbPresetDropdow->setValueWithoutNotify(EMPTY_ENTRY);
}

void PanelReverbBehaviour::_on_ToggleEnable_toggled(bool isOn) {
    if (isOn) {
        turnOn();
    } else {
        turnOff();
    }
}

void PanelReverbBehaviour::turnOn() {
    if (audioReverbFilter)
        return;
    audioReverbFilter = &audioListenerObject->addComponent<ReverbFilterComponent>();
    for (int id = 0; id < ROW_COUNT; ++id) {
        const Row& row = ROWS[std::size_t(id)];
        const float value = filterValue(id);
        reverbSettings[std::size_t(id)]->init(id, std::string(row.label), row.wholeNumbers, row.min,
                                              row.max, value, this);
    }
    // From another entry the change event unlocks the rows; already on "Custom" they are
    // unlocked and no event follows.
    reverbPresetDropdow->setValue(CUSTOM_ENTRY);
    // A recording that runs on moves its tap behind the new filter, so it goes on with the
    // reverb in it.
    AudioListenerRecord::Refresh();
}

void PanelReverbBehaviour::turnOff() {
    if (!audioReverbFilter)
        return;
    audioListenerObject->removeComponent(*audioReverbFilter);
    audioReverbFilter = nullptr;
}

void PanelReverbBehaviour::_on_Preset_changed(int value) {
    // The controls are out of reach while the reverb is off; a choice made then has no
    // filter to act on.
    if (value < 0 || value > EMPTY_ENTRY || !audioReverbFilter)
        return;
    if (value == EMPTY_ENTRY) {
        // The empty entry names no preset: it stands for the user's own values, as "Custom".
        reverbPresetDropdow->setValue(CUSTOM_ENTRY);
        return;
    }
    ReverbFilter& filter = audioReverbFilter->filter();
    filter.setPreset(value + 1);
    if (value == CUSTOM_ENTRY) {
        for (ReverbSettingScrollbarBehaviour* row : reverbSettings)
            row->changeManualSet();
        return;
    }
    for (int id = 0; id < ROW_COUNT; ++id)
        reverbSettings[std::size_t(id)]->autoSet(filterValue(id));
}

void PanelReverbBehaviour::_on_Value_changed(std::int32_t id, float value) {
    if (id < 0 || id >= ROW_COUNT || !audioReverbFilter)
        return;
    audioReverbFilter->filter().setParameter(ROWS[std::size_t(id)].parameter, value);
}

float PanelReverbBehaviour::filterValue(int id) const {
    return audioReverbFilter->filter().parameter(ROWS[std::size_t(id)].parameter);
}
