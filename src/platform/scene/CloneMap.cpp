/*
 * Looks objects and components up by address, handing back the argument itself, null included,
 * when no copy was recorded.
 */
#include "platform/scene/CloneMap.h"

namespace tonvale::scene {

SceneObject* CloneMap::map(SceneObject* original) const {
    auto it = objects_.find(original);
    return it == objects_.end() ? original : it->second;
}

Component* CloneMap::map(Component* original) const {
    auto it = components_.find(original);
    return it == components_.end() ? original : it->second;
}

} // namespace tonvale::scene
