#pragma once
// ReverbPanelRig: the real scene on the keyboard rig with the settings open and the reverb panel
// shown, and probes for the panel's rows and the engine's output chain.

#include "../keyboard/KeyboardRig.h"

#include "content/TonvaleScene.h"
#include "platform/audio/ReverbFilter.h"
#include "platform/scene/Button.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/Image.h"
#include "platform/scene/Signal.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "recording/AudioListenerRecord.h"
#include "recording/PanelReverbBehaviour.h"
#include "recording/ReverbFilterComponent.h"
#include "recording/ReverbSettingScrollbarBehaviour.h"

#include <memory>
#include <vector>

namespace tonvale::test {

struct ReverbPanelRig {
    KeyboardRig rig;
    scene::Signal<scene::Vec2> resized;
    Main* main = nullptr;
    scene::SceneObject* panelObject = nullptr;
    PanelReverbBehaviour* panel = nullptr;
    scene::Toggle* enable = nullptr;
    scene::Dropdown* dropdown = nullptr;

    // Builds the scene and runs the start-up frame; the reverb panel is not shown yet.
    ReverbPanelRig() {
        AudioListenerRecord::resetToLaunchValues();
        buildTonvaleScene(*rig.scene, TonvaleSceneServices{platform(), resized});
        main = &rig.scene->find("Main Camera").requireComponent<Main>();
        rig.frame();
        panelObject = &rig.scene->find("SettingCanvas/PanelReverb");
        panel = &panelObject->requireComponent<PanelReverbBehaviour>();
        enable = &panelObject->find("ToggleEnable").requireComponent<scene::Toggle>();
        dropdown = &panelObject->find("DropdownPreset").requireComponent<scene::Dropdown>();
    }

    ~ReverbPanelRig() { AudioListenerRecord::resetToLaunchValues(); }
    ReverbPanelRig(const ReverbPanelRig&) = delete;
    ReverbPanelRig& operator=(const ReverbPanelRig&) = delete;

    // The settings' button, the way a user reaches the panel.
    void openPanel() {
        main->toggleSetting->setIsOn(true);
        rig.scene->find("SettingCanvas/PanelSetting/ButtonReverb")
            .requireComponent<scene::Button>()
            .click();
        rig.frame();
    }

    scene::SceneObject& rowObject(int id) const { return panelObject->find("Settings").child(id); }
    ReverbSettingScrollbarBehaviour& row(int id) const {
        return rowObject(id).requireComponent<ReverbSettingScrollbarBehaviour>();
    }
    scene::Slider& slider(int id) const {
        return rowObject(id).child(0).requireComponent<scene::Slider>();
    }
    std::string nameLabel(int id) const {
        return rowObject(id).requireComponent<scene::Text>().text();
    }
    std::string valueLabel(int id) const {
        return rowObject(id).child(1).requireComponent<scene::Text>().text();
    }
    scene::Color fill(int id) const {
        return rowObject(id).child(0).child(1).child(0).requireComponent<scene::Image>().color();
    }

    // The reverbs in the engine's output chain, in attach order.
    std::vector<audio::ReverbFilter*> engineReverbs() const {
        std::vector<audio::ReverbFilter*> out;
        for (const auto& f : rig.engine->filters()) {
            if (auto* r = dynamic_cast<audio::ReverbFilter*>(f.get()))
                out.push_back(r);
        }
        return out;
    }
    // The reverb components on the listener's object ("Main Camera").
    std::vector<ReverbFilterComponent*> listenerReverbs() const {
        return main->gameObject().getComponents<ReverbFilterComponent>();
    }
};

} // namespace tonvale::test
