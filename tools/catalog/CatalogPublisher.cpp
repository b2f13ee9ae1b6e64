/*
 * Turns a folder of MIDI files into a static tree of numbered list pages and song files, and puts
 * it in place of the previous one. publish checks the paths, loads the index, reads the songs,
 * gives them ids and descriptions, and writes everything to a temporary sibling folder. Only then
 * are new ids saved and the finished tree swapped in, so a failure while building leaves the
 * published catalogue as it was. Unreadable songs are logged and counted, while faults in the
 * index or the folders stop the build with a CatalogError.
 */
#include "CatalogPublisher.h"

#include "CatalogError.h"
#include "CatalogIndex.h"
#include "FileBytes.h"
#include "MoreAppList.h"
#include "TreeFiles.h"

#include "platform/AtomicFile.h"
#include "platform/midi/MidiError.h"
#include "platform/midi/MidiReader.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

namespace catalog {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// readSongs fills in the file name and bytes; the id and description stay empty until publish sets
// them. The bytes of every song are held in memory until the tree is written.
struct Song {
    std::string file;
    std::int32_t id = 0;
    SongDescription description;
    std::vector<std::uint8_t> bytes;
};

// The JSON writer's own test, so that a name it accepts is one it writes back unchanged.
bool isUtf8(const std::string& text) {
    // dump() is strict by default and throws type_error on invalid UTF-8.
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// These share the folder with the songs and are passed over silently, so they are not reported as
// skipped MIDI files.
bool isPublisherFile(const std::string& name) {
    return name == CatalogIndex::INDEX_FILE || name == CatalogIndex::IDS_FILE ||
           name == MoreAppList::FILE_NAME;
}

// The readable songs of the folder, in file-name order; the rest reported to `log`.
std::vector<Song> readSongs(const fs::path& songsDir, std::ostream& log, int& skipped) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(songsDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.empty() || name[0] == '.' || isPublisherFile(name) ||
            !it->is_regular_file(typeError))
            continue;
        names.push_back(name);
    }
    // A listing that broke off part-way must stop the build, or the songs not reached would vanish
    // from the catalogue.
    if (ec)
        throw CatalogError("cannot list " + songsDir.string() + ": " + ec.message());
    // Directory order is unspecified, and new ids are handed out in this order, so sorting makes
    // them repeatable.
    std::sort(names.begin(), names.end());

    std::vector<Song> songs;
    for (const std::string& name : names) {
        const auto skip = [&](const std::string& why) {
            log << "skipping " << name << ": " << why << "\n";
            ++skipped;
        };
        // The id map is keyed by file name and kept as JSON, which holds only UTF-8.
        if (!isUtf8(name)) {
            skip("its name is not UTF-8");
            continue;
        }
        Song song;
        song.file = name;
        try {
            song.bytes =
                readFileBytes(songsDir / name, tonvale::midi::MidiReader::MAX_STREAM_BYTES);
            // Parsed only to prove that the file is readable and has notes; the tree gets the
            // original bytes.
            const tonvale::midi::MidiFile midi = tonvale::midi::MidiReader::read(song.bytes);
            if (midi.notes.empty()) {
                skip("a MIDI file without notes");
                continue;
            }
        } catch (const tonvale::midi::MidiError& e) {
            skip(std::string("not a readable MIDI file (") + e.what() + ")");
            continue;
        } catch (const CatalogError& e) {
            // A single file that cannot be read costs only that song, not the build.
            skip(e.what());
            continue;
        }
        songs.push_back(std::move(song));
    }
    return songs;
}

std::string dumpJson(const json& value) {
    // A title from a hand-written index is UTF-8 already (the parser checks); replacing is only
    // a guard, so that one odd byte never stops a build.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void writeTree(const fs::path& root, const std::vector<Song>& songs, int pageSize,
               const std::optional<MoreAppList>& moreApps, const std::string& baseUrl) {
    const fs::path marimba = root / "marimba";
    makeFolder(marimba / "tablistv2");
    makeFolder(marimba / "tab");

    // Rounds up: 45 songs at 20 a page make 3 pages, and no songs make 0, which checkin then
    // reports.
    const int pages = int((songs.size() + std::size_t(pageSize) - 1) / std::size_t(pageSize));
    writeTreeFile(marimba / "checkin", std::to_string(pages) + "\n");
    for (int page = 1; page <= pages; ++page) {
        const std::size_t first = std::size_t(page - 1) * std::size_t(pageSize);
        const std::size_t last = std::min(songs.size(), first + std::size_t(pageSize));
        json list = json::array();
        // Pages run from the lowest ids to the highest, but each lists its songs highest first:
        // with 45 songs at 20 a page, page 3 holds songs[44] down to songs[40]. Comparing before
        // the decrement takes effect lets the unsigned index stop correctly when `first` is 0.
        for (std::size_t k = last; k-- > first;)
            list.push_back({{"i", songs[k].id},
                            {"n", songs[k].description.title},
                            {"a", songs[k].description.author}});
        writeTreeFile(marimba / "tablistv2" / std::to_string(page), dumpJson({{"list", list}}));
    }
    for (const Song& song : songs)
        writeTreeFile(marimba / "tab" / std::to_string(song.id), song.bytes);
    if (moreApps)
        moreApps->write(marimba, baseUrl);
}

// OUT_DIR as an absolute path naming the folder itself ("out/" and "out/." are "out").
fs::path normalOut(const fs::path& outDir) {
    fs::path out = fs::absolute(outDir).lexically_normal();
    // A trailing slash leaves an empty last component, which would spoil the sibling folder's name
    // that publish builds from it.
    if (out.filename().empty())
        out = out.parent_path();
    if (out.filename().empty() || out == out.root_path())
        throw CatalogError("OUT_DIR " + outDir.string() + " cannot be replaced");
    return out;
}

// Guards against wiping out something that is not a catalogue, since swapIn deletes whatever stood
// at `out`. It has to run before anything is written.
void checkReplaceable(const fs::path& out, const fs::path& songsDir) {
    std::error_code songsError, targetError, ec;
    const fs::path songs = fs::weakly_canonical(songsDir, songsError);
    const fs::path target = fs::weakly_canonical(out, targetError);
    if (songsError || targetError)
        throw CatalogError("cannot resolve " + (songsError ? songsDir : out).string() + ": " +
                           (songsError ? songsError : targetError).message());
    // Compares whole path components after resolving links: /srv/a is refused for songs in /srv/a
    // or /srv/a/songs, but not for songs in /srv/ab.
    const auto [mismatch, rest] =
        std::mismatch(target.begin(), target.end(), songs.begin(), songs.end());
    if (mismatch == target.end())
        throw CatalogError("OUT_DIR " + out.string() + " holds the songs folder; choose another");
    if (!fs::exists(fs::symlink_status(out, ec)))
        return;
    // symlink_status does not follow links, so an OUT_DIR that is itself a symbolic link is
    // refused as well.
    if (!fs::is_directory(fs::symlink_status(out, ec)))
        throw CatalogError("OUT_DIR " + out.string() + " exists and is not a folder");
    // An empty folder is free to use; otherwise marimba/checkin, which writeTree puts in every
    // tree, marks an earlier catalogue.
    if (fs::is_empty(out, ec) || fs::is_regular_file(out / "marimba" / "checkin", ec))
        return;
    throw CatalogError("OUT_DIR " + out.string() +
                       " holds something other than a catalogue; refusing to replace it");
}

// Puts the finished tree `built` where `out` is; the old catalogue goes away.
void swapIn(const fs::path& built, const fs::path& out) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(out, ec))) {
        if (std::rename(built.c_str(), out.c_str()) != 0)
            throw CatalogError("cannot rename " + built.string() + " to " + out.string() + ": " +
                               std::strerror(errno));
        return;
    }
    // One atomic exchange: a server reading OUT_DIR sees the old tree or the new one.
    if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) != 0) {
        // These two codes mean that the file system or the kernel lacks the exchange; any other
        // error is a real failure that plain renames would not cure.
        if (errno != EINVAL && errno != ENOSYS)
            throw CatalogError("cannot swap " + built.string() + " with " + out.string() + ": " +
                               std::strerror(errno));
        // A file system without the exchange: two renames, OUT_DIR missing for a moment.
        const fs::path old = built.string() + "-old";
        if (std::rename(out.c_str(), old.c_str()) != 0)
            throw CatalogError("cannot move " + out.string() + " aside: " + std::strerror(errno));
        if (std::rename(built.c_str(), out.c_str()) != 0) {
            // Saved first because the rename that puts the old catalogue back may overwrite errno.
            const int error = errno;
            std::rename(old.c_str(), out.c_str());
            throw CatalogError("cannot rename " + built.string() + " to " + out.string() + ": " +
                               std::strerror(error));
        }
        // The new tree is already in place, so a failure to delete the old one is ignored.
        fs::remove_all(old, ec);
        return;
    }
    // `built` now names the old tree.
    fs::remove_all(built, ec);
}

} // namespace

PublishReport CatalogPublisher::publish(const PublishOptions& options, std::ostream& log) {
    if (options.pageSize < 1 || options.pageSize > MAX_PAGE_SIZE)
        throw CatalogError("the page size must be 1.." + std::to_string(MAX_PAGE_SIZE));
    std::error_code ec;
    if (!fs::is_directory(options.songsDir, ec))
        throw CatalogError("SONGS_DIR " + options.songsDir.string() + " is not a folder");
    const fs::path out = normalOut(options.outDir);
    checkReplaceable(out, options.songsDir);

    CatalogIndex index = CatalogIndex::load(options.songsDir);
    const std::optional<MoreAppList> moreApps = MoreAppList::load(options.songsDir);

    PublishReport report;
    std::vector<Song> songs = readSongs(options.songsDir, log, report.skipped);
    // Ids are given after reading, so a skipped file uses up none.
    for (Song& song : songs) {
        song.id = index.idFor(song.file);
        song.description = index.describe(song.file);
    }
    // Ordering by id puts new songs at the end: if a.mid and c.mid hold 1 and 2, a later b.mid
    // gets 3 and follows c.mid, leaving the earlier songs' places alone.
    std::sort(songs.begin(), songs.end(), [](const Song& a, const Song& b) { return a.id < b.id; });
    report.songs = int(songs.size());
    report.pages =
        int((songs.size() + std::size_t(options.pageSize) - 1) / std::size_t(options.pageSize));

    makeFolder(out.parent_path());
    // A sibling of `out`, because rename cannot cross file systems; the process id keeps two
    // builds running at once out of each other's folder.
    const fs::path built = out.parent_path() / ("." + out.filename().string() + ".building-" +
                                                std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left, so that no stale
    // files get into the new tree.
    fs::remove_all(built, ec);
    try {
        makeFolder(built);
        writeTree(built, songs, options.pageSize, moreApps, options.baseUrl);
        // Before the swap: ids a failed swap recorded are only reserved, never lost, so the
        // next build gives the same files the same ids.
        if (index.idsChanged()) {
            const fs::path idsPath = options.songsDir / CatalogIndex::IDS_FILE;
            if (!tonvale::files::writeFileAtomic(idsPath.string(), index.idsText()))
                throw CatalogError("cannot write " + idsPath.string() + ": " +
                                   std::strerror(errno));
        }
        swapIn(built, out);
    } catch (...) {
        // Uses the error-code form so that a failed clean-up cannot replace the exception being
        // passed on.
        fs::remove_all(built, ec);
        throw;
    }
    return report;
}

} // namespace catalog
