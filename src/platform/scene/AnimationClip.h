#pragma once
// AnimationClip: a timed animation of an object's properties, played by an Animator. Each
// track is a list of keyframes in time order; values between keyframes are interpolated
// linearly (image keys step). Empty tracks leave their property alone.

#include "platform/scene/Color.h"
#include "platform/scene/Geometry.h"

#include <string>
#include <vector>

namespace tonvale::scene {

template <class T> struct Keyframe {
    float time; // seconds from the clip's start
    T value;
};

struct AnimationClip {
    float duration = 0.0f; // seconds (>= 0)
    bool loop = false;
    std::vector<Keyframe<Vec2>> scale;           // local scale
    std::vector<Keyframe<Vec2>> positionOffset;  // added to the anchored position at play
    std::vector<Keyframe<float>> rotation;       // z, degrees
    std::vector<Keyframe<Color>> color;          // colour of the object's Graphic
    std::vector<Keyframe<std::string>> imageKey; // picture of the object's Image (stepped)
    std::vector<Keyframe<float>> alpha;          // the object's group alpha
    // State entered when a non-looping clip ends (empty: stay on the last frame).
    std::string nextState;
};

} // namespace tonvale::scene
