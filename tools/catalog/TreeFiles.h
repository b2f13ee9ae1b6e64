#pragma once
// Writing inside a tree that is still being built beside its target. Nothing reads the tree
// before the publisher swaps it in whole, so plain writes do; each failure is an error.

#include "CatalogError.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace catalog {

inline void makeFolder(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec)
        throw CatalogError("cannot make " + path.string() + ": " + ec.message());
}

inline void writeTreeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out)
        throw CatalogError("cannot write " + path.string());
}

inline void writeTreeFile(const std::filesystem::path& path,
                          const std::vector<std::uint8_t>& bytes) {
    writeTreeFile(path,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace catalog
