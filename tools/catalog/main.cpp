// tonvale-catalog: publishes a folder of MIDI files as the static tree the app's song catalogue
// reads (see CatalogPublisher.h for the tree, CatalogIndex.h and MoreAppList.h for the files
// of the songs folder). Exit status 0 on success, 1 on any error.

#include "CatalogError.h"
#include "CatalogPublisher.h"

#include <charconv>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Shown on standard error after a command-line mistake and on standard output at the head of the
// help.
constexpr const char* USAGE =
    "usage: tonvale-catalog build SONGS_DIR OUT_DIR [--page-size N] [--base-url URL]\n"
    "       tonvale-catalog --help\n";

// Printed straight after USAGE, hence the blank line it begins with.
constexpr const char* HELP =
    "\n"
    "Builds the song catalogue's static tree in OUT_DIR from the MIDI files in SONGS_DIR:\n"
    "  marimba/checkin           the number of pages\n"
    "  marimba/tablistv2/1..N    the pages: {\"list\": [{\"i\": id, \"n\": title, \"a\": "
    "author}]}\n"
    "  marimba/tab/ID            each song's MIDI file\n"
    "  marimba/moreapp/android   the promoted apps, when SONGS_DIR has moreapps.json\n"
    "Serve OUT_DIR with any static web server and point the app at its address.\n"
    "\n"
    "Files of SONGS_DIR:\n"
    "  *                 every top-level file is a song; one that is not a readable MIDI\n"
    "                    file is skipped with a message\n"
    "  index.json        optional titles and authors:\n"
    "                    {\"FILE\": {\"title\": \"...\", \"author\": \"...\"}}; without one a "
    "song\n"
    "                    is named after its file (\"Title - Author.mid\")\n"
    "  ids.json          the song ids, kept by this tool: a file keeps its id for good, a new\n"
    "                    file takes the next unused one; keep it with the songs\n"
    "  moreapps.json     optional: {\"list\": [{\"name\", \"icon\", \"video\", \"link\"}]}; an\n"
    "                    icon that is a .png or .jpg file of SONGS_DIR is copied into the tree\n"
    "\n"
    "Options:\n"
    "  --page-size N     songs per page (default 20)\n"
    "  --base-url URL    where OUT_DIR will be served, e.g. https://songs.example.org; needed\n"
    "                    when an icon of moreapps.json is a file\n"
    "\n"
    "OUT_DIR is replaced whole, and only when the new tree is complete; a folder that holds\n"
    "anything but a catalogue is never replaced.\n";

// For mistakes in the command line only, since it repeats the usage; errors while building are
// printed without it. Returns the exit status so that main can write "return fail(...)".
int fail(const std::string& message) {
    std::cerr << "tonvale-catalog: " << message << "\n" << USAGE;
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Help is recognised only as the sole argument; after "build", "--help" is an unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << USAGE << HELP;
        return 0;
    }
    // The empty test comes first because args[0] does not exist without arguments.
    if (args.empty() || args[0] != "build")
        return fail(args.empty() ? "no command given" : "unknown command '" + args[0] + "'");

    catalog::PublishOptions options;
    std::vector<std::string> folders;
    // Options and folders may be mixed in any order. An option given twice keeps its last value.
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg == "--page-size" || arg == "--base-url") {
            if (k + 1 == args.size())
                return fail(arg + " needs a value");
            // Steps over the value, so that the loop does not take it for a folder. Whatever
            // follows the option is its value, even if it starts with "--".
            const std::string& value = args[++k];
            if (arg == "--base-url") {
                options.baseUrl = value;
                while (!options.baseUrl.empty() && options.baseUrl.back() == '/')
                    options.baseUrl.pop_back();
                if (options.baseUrl.find("://") == std::string::npos)
                    return fail("--base-url needs a full address (scheme://host...)");
                continue;
            }
            int size = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), size);
            // The end test refuses "20x", which from_chars would read as 20. Overflow and an empty
            // value come back as an error, and from_chars takes no leading blank or '+'.
            if (error != std::errc() || end != value.data() + value.size() || size < 1 ||
                size > catalog::CatalogPublisher::MAX_PAGE_SIZE)
                return fail("--page-size needs a whole number 1.." +
                            std::to_string(catalog::CatalogPublisher::MAX_PAGE_SIZE));
            options.pageSize = size;
        } else if (arg.rfind("--", 0) == 0) {
            // Two dashes mark an option; an argument with a single dash is taken as a folder.
            return fail("unknown option '" + arg + "'");
        } else {
            folders.push_back(arg);
        }
    }
    if (folders.size() != 2)
        return fail("build needs SONGS_DIR and OUT_DIR");
    options.songsDir = folders[0];
    options.outDir = folders[1];

    try {
        // Messages about skipped files go to standard error, which leaves standard output with the
        // summary alone.
        const catalog::PublishReport report =
            catalog::CatalogPublisher::publish(options, std::cerr);
        std::cout << report.songs << " songs on " << report.pages << " pages in "
                  << options.outDir.string();
        if (report.skipped > 0)
            std::cout << "; " << report.skipped << " files skipped";
        std::cout << "\n";
        return 0;
    } catch (const catalog::CatalogError& e) {
        std::cerr << "tonvale-catalog: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Other standard exceptions, such as bad_alloc, also end in a message and status 1 instead
        // of std::terminate.
        std::cerr << "tonvale-catalog: " << e.what() << "\n";
        return 1;
    }
}
