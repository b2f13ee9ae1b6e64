#pragma once
// ReverbFilter: an I3DL2-style stereo reverb (tapped early reflections, then a diffused
// 8-line feedback delay network with per-line HF damping), usable as an output filter.
//
// Parameters are set on the main thread and read back there at once; the audio thread picks
// the newest set up at its next block through a wait-free hand-off, gliding the gains.

#include "platform/audio/AudioFilter.h"
#include "platform/audio/ReverbSettings.h"

#include <array>
#include <atomic>
#include <memory>
#include <string_view>

namespace tonvale::audio {

class ReverbCore;

class ReverbFilter final : public AudioFilter {
  public:
    static constexpr int PRESET_OFF = 0;   // dry signal only
    static constexpr int PRESET_USER = 27; // the parameters as set one by one
    static constexpr int PRESET_COUNT = 28;

    ReverbFilter();
    ~ReverbFilter() override;

    // Names of presets 0..27 in number order: "Off", the 26 environments ("Generic" ..
    // "Psychotic"), "User".
    static const std::array<std::string_view, PRESET_COUNT>& presetNames();
    // The parameters a preset sets (the published I3DL2 values for 1..26; PRESET_USER gives
    // the defaults). Out of range gives the defaults.
    static ReverbSettings presetSettings(int preset);

    // Main thread. Presets 0..26 load their values; PRESET_USER keeps the current values as the
    // user's own. Out-of-range numbers are ignored.
    void setPreset(int preset);
    int preset() const { return preset_; }

    // Main thread. Sets one parameter, clamped to its range. A value that differs from the
    // current one makes the preset PRESET_USER.
    void setParameter(ReverbParameter p, float value);
    float parameter(ReverbParameter p) const { return settings_.get(p); }
    const ReverbSettings& settings() const { return settings_; }
    // Main thread. All 14 at once (clamped); the preset becomes PRESET_USER.
    void setSettings(const ReverbSettings& settings);

    // Named forms of setParameter / parameter (units as in ReverbSettings.h).
    void setDryLevel(float mB) { setParameter(ReverbParameter::DryLevel, mB); }
    void setRoom(float mB) { setParameter(ReverbParameter::Room, mB); }
    void setRoomHF(float mB) { setParameter(ReverbParameter::RoomHF, mB); }
    void setRoomLF(float mB) { setParameter(ReverbParameter::RoomLF, mB); }
    void setDecayTime(float s) { setParameter(ReverbParameter::DecayTime, s); }
    void setDecayHFRatio(float r) { setParameter(ReverbParameter::DecayHFRatio, r); }
    void setReflectionsLevel(float mB) { setParameter(ReverbParameter::ReflectionsLevel, mB); }
    void setReflectionsDelay(float s) { setParameter(ReverbParameter::ReflectionsDelay, s); }
    void setReverbLevel(float mB) { setParameter(ReverbParameter::ReverbLevel, mB); }
    void setReverbDelay(float s) { setParameter(ReverbParameter::ReverbDelay, s); }
    void setHFReference(float hz) { setParameter(ReverbParameter::HFReference, hz); }
    void setLFReference(float hz) { setParameter(ReverbParameter::LFReference, hz); }
    void setDiffusion(float percent) { setParameter(ReverbParameter::Diffusion, percent); }
    void setDensity(float percent) { setParameter(ReverbParameter::Density, percent); }
    float dryLevel() const { return parameter(ReverbParameter::DryLevel); }
    float room() const { return parameter(ReverbParameter::Room); }
    float roomHF() const { return parameter(ReverbParameter::RoomHF); }
    float roomLF() const { return parameter(ReverbParameter::RoomLF); }
    float decayTime() const { return parameter(ReverbParameter::DecayTime); }
    float decayHFRatio() const { return parameter(ReverbParameter::DecayHFRatio); }
    float reflectionsLevel() const { return parameter(ReverbParameter::ReflectionsLevel); }
    float reflectionsDelay() const { return parameter(ReverbParameter::ReflectionsDelay); }
    float reverbLevel() const { return parameter(ReverbParameter::ReverbLevel); }
    float reverbDelay() const { return parameter(ReverbParameter::ReverbDelay); }
    float hfReference() const { return parameter(ReverbParameter::HFReference); }
    float lfReference() const { return parameter(ReverbParameter::LFReference); }
    float diffusion() const { return parameter(ReverbParameter::Diffusion); }
    float density() const { return parameter(ReverbParameter::Density); }

    // Sizes every buffer for the largest settings at this rate (main thread, may allocate).
    // Not called before the first process(): prepares itself for 48000 Hz, 4096 frames.
    void prepare(int sampleRate, int channels, int maxFrames) override;
    // Stereo (or mono) in place. Real-time safe; flushes denormals while it runs.
    void process(float* data, int frames, int channels) noexcept override;
    // Clears the delay lines (main thread, never while process() can run).
    void reset();

  private:
    void publish();

    ReverbSettings settings_;
    int preset_ = PRESET_USER;
    std::unique_ptr<ReverbCore> core_;
};

} // namespace tonvale::audio
