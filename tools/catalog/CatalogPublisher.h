#pragma once
// CatalogPublisher: turns a folder of MIDI files into the static tree the app's catalogue reads,
// servable by any static web server:
//
//   marimba/checkin        the number of pages, in decimal, and a newline
//   marimba/tablistv2/K    page K: {"list": [{"i": ID, "n": TITLE, "a": AUTHOR}, ...]}
//   marimba/tab/ID         the song's MIDI file, byte for byte
//   marimba/moreapp/android  the promoted apps, when the songs folder has a list (MoreAppList)
//
// Songs are the top-level files of the songs folder (not its sub-folders, hidden files or the
// publisher's own files); one that the MIDI reader refuses or that holds no note is skipped
// with a message. Ids come from CatalogIndex. Pages hold the songs in rising id order, page 1
// the lowest ids, each page listing its songs highest id first: the app asks for the last page
// first and appends the pages as they come, so its list runs from the newest song down.
//
// Only ids reach the tree's paths; titles and authors stay inside the JSON. The tree is built in
// a hidden folder beside OUT_DIR and swapped in whole, so a build that fails leaves OUT_DIR as it
// was and a server never sees half a tree.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace catalog {

struct PublishOptions {
    std::filesystem::path songsDir;
    std::filesystem::path outDir;
    int pageSize = 20; // songs per page, 1..MAX_PAGE_SIZE
    // Where the tree will be served (scheme, host, maybe a path; no trailing '/'). Needed only
    // for icon files of the more-apps list.
    std::string baseUrl;
};

struct PublishReport {
    int songs = 0;
    int pages = 0;
    int skipped = 0;
};

class CatalogPublisher {
  public:
    static constexpr int MAX_PAGE_SIZE = 100000;

    // Builds the tree into options.outDir, replacing the catalogue there. `log` gets a line for
    // each skipped file. Throws CatalogError, leaving OUT_DIR untouched; refuses to replace an
    // OUT_DIR that holds anything but a catalogue, or that holds the songs folder.
    static PublishReport publish(const PublishOptions& options, std::ostream& log);
};

} // namespace catalog
