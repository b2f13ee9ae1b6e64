#pragma once
// Whole-file reads for the publisher's inputs.

#include "CatalogError.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace catalog {

// The bytes of `path`. Throws CatalogError when it cannot be read or is larger than `limit`.
inline std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path,
                                               std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CatalogError("cannot read " + path.string());
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw CatalogError("cannot read " + path.string());
    if (std::size_t(size) > limit)
        throw CatalogError(path.string() + " is larger than " + std::to_string(limit) + " bytes");
    in.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw CatalogError("cannot read " + path.string());
    return bytes;
}

} // namespace catalog
