/*
 * Constructs a graphic by giving it the GRAPHIC trait.
 */
#include "platform/scene/Graphic.h"

namespace tonvale::scene {

Graphic::Graphic() {
    addTrait(GRAPHIC);
}

} // namespace tonvale::scene
