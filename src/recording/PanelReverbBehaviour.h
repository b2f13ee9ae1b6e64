#pragma once
// PanelReverbBehaviour: the reverb panel. An on/off toggle puts a fresh reverb filter on the
// listener's object (so it acts on the whole output, and on what the recorder records from then
// on) or takes it away with its settings; a drop-down chooses one of the 26 environments or
// "Custom"; 14 rows show the filter's parameters, locked while an environment is chosen and
// editable under "Custom". Nothing is stored: every run starts with the reverb off. Main thread
// only.
//
// The scene sets the references and binds the toggle to _on_ToggleEnable_toggled, the drop-down
// to _on_Preset_changed and each row's slider to that row's _on_changed.

#include "platform/audio/ReverbSettings.h"
#include "platform/scene/Behaviour.h"
#include "recording/IReverbSettingScrollbarCallback.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tonvale::scene {
class Dropdown;
class SceneObject;
} // namespace tonvale::scene
class ReverbFilterComponent;
class ReverbSettingScrollbarBehaviour;

class PanelReverbBehaviour : public tonvale::scene::Behaviour,
                             public IReverbSettingScrollbarCallback {
  public:
    // One parameter row: its label, the filter's parameter, whether the slider moves in whole
    // numbers, and the slider's range (in the parameter's unit).
    struct Row {
        std::string_view label;
        tonvale::audio::ReverbParameter parameter;
        bool wholeNumbers;
        float min, max;
    };
    static constexpr int ROW_COUNT = 14;
    static const std::array<Row, ROW_COUNT> ROWS; // by id
    // The drop-down's entry that stands for the user's own parameters, and the empty one after.
    static constexpr int CUSTOM_ENTRY = 26;
    static constexpr int EMPTY_ENTRY = 27;

    // ---- references set in the scene ---------------------------------------------------------
    tonvale::scene::SceneObject* audioListenerObject = nullptr; // gets the reverb filter
    tonvale::scene::Dropdown* reverbPresetDropdow = nullptr;
    std::array<ReverbSettingScrollbarBehaviour*, ROW_COUNT> reverbSettings{}; // by id

    // The filter while the reverb is on; null while it is off.
    ReverbFilterComponent* audioReverbFilter = nullptr;

    // The 28 entries of the drop-down: the environments in preset order, "Custom", "".
    static std::vector<std::string> presetEntries();

    void onEnable() override;

    void _on_ToggleEnable_toggled(bool isOn);
    // `value` is the chosen entry (-1: none).
    void _on_Preset_changed(int value);
    void _on_Value_changed(std::int32_t id, float value) override;

  private:
    void turnOn();
    void turnOff();
    float filterValue(int id) const;

    bool presetListBuilt_ = false;
};
