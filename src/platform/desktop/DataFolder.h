#pragma once
// DataFolder: where the app keeps its private data, and whether it can keep anything there.

#include <string>

namespace tonvale::desktop {

class DataFolder {
  public:
    // TONVALE_DATA_DIR when set and not empty, else SDL's preference path for "Tonvale"
    // (~/.local/share/Tonvale on Linux); absolute, without a trailing '/', created if missing.
    // Never fails: a folder that cannot be had or written to is reported by problem().
    static DataFolder resolve();

    // The folder asked for (may be empty when not even its name could be had).
    const std::string& path() const { return path_; }
    // The folder exists (it may still refuse writes).
    bool exists() const { return exists_; }
    // Files can be written into it.
    bool writable() const { return problem_.empty(); }
    // Why nothing can be saved, in a sentence for the user; empty while saving works.
    const std::string& problem() const { return problem_; }

  private:
    std::string path_;
    bool exists_ = false;
    std::string problem_;
};

} // namespace tonvale::desktop
