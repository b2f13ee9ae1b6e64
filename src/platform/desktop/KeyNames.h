#pragma once
// KeyNames: the key names a window delivers (SDL's: "Return", "Escape", "F11", "A", ...), for
// scripts that send keys by name.

#include <optional>
#include <string>

namespace tonvale::desktop {

class KeyNames {
  public:
    // The name as a window would deliver it ("return" gives "Return", "a" gives "A"), or nullopt
    // when no key has that name. Needs no SDL subsystem.
    static std::optional<std::string> canonical(const std::string& name);
};

} // namespace tonvale::desktop
