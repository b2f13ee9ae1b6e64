#pragma once
// DemoTimeLabel: shows the scene clock's time since start on its object's Text, three
// decimals, every frame ("1.000" after 60 headless frames). Lets scripts see the clock.

#include "platform/scene/Behaviour.h"

namespace tonvale::app {

class DemoTimeLabel : public scene::Behaviour {
  public:
    void update() override;
};

} // namespace tonvale::app
