#pragma once
// CatalogIndex: what the songs folder says about its songs beyond their bytes.
//
//   index.json  written by hand, optional: { "FILE": {"title": "...", "author": "..."}, ... }.
//               A file it does not name takes its title from its file name (see describe()).
//   ids.json    kept by the publisher: { "next": N, "ids": { "FILE": ID, ... } }. An id belongs
//               to a file name for good: a file keeps its id across rebuilds, a removed file's
//               id stays reserved (it stays in the map), and a new file takes `next`, so no id
//               ever names two different songs for a client that remembers it.
//
// Ids are the positive 32-bit integers the client's records hold.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace catalog {

struct SongDescription {
    std::string title;
    std::string author;
};

class CatalogIndex {
  public:
    static constexpr const char* INDEX_FILE = "index.json";
    static constexpr const char* IDS_FILE = "ids.json";

    // Reads both files of `songsDir`; either may be absent. Throws CatalogError when one is
    // malformed.
    static CatalogIndex load(const std::filesystem::path& songsDir);

    // The id of `file`: the one the map holds, or else the next free one, now recorded.
    // Throws CatalogError when the 32-bit ids have run out.
    std::int32_t idFor(const std::string& file);

    // The title and author for `file`: the index's when it names them, else from the file
    // name: the name without its extension, '_' read as a blank, and a last " - " parting the
    // title from the author ("Air - Bach.mid" is "Air" by "Bach").
    SongDescription describe(const std::string& file) const;

    // The id map has entries the file does not have yet.
    bool idsChanged() const { return idsChanged_; }
    // ids.json's text for the map in force.
    std::string idsText() const;

  private:
    std::map<std::string, SongDescription> described_;
    std::map<std::string, std::int32_t> ids_;
    std::int64_t next_ = 1;
    bool idsChanged_ = false;
};

} // namespace catalog
