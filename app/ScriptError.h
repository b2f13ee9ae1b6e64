#pragma once
// ScriptError: a script that cannot run on; the message names the file and line.

#include <stdexcept>
#include <string>

namespace tonvale::app {

class ScriptError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace tonvale::app
