#pragma once
// CatalogError: a build of the catalogue that cannot go on (a bad argument, a malformed index
// file, a folder that cannot be written). The message names the file and the fault.

#include <stdexcept>
#include <string>

namespace catalog {

class CatalogError : public std::runtime_error {
  public:
    explicit CatalogError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace catalog
