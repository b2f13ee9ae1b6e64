#pragma once
// FileSettings: the persistent integer settings of the desktop, one small JSON file in the
// private data folder. Every change rewrites the file atomically (temporary file + rename), so
// a crash or a power cut leaves the previous values or the new ones, never a torn file.

#include "platform/Settings.h"

#include <map>
#include <string>

namespace tonvale::desktop {

class FileSettings : public tonvale::Settings {
  public:
    // Reads `path` when it exists; a missing, unreadable or malformed file gives no settings
    // (and is replaced on the next setInt).
    explicit FileSettings(std::string path);

    int getInt(const std::string& key, int defaultValue) const override;
    // Stores the value and rewrites the file before returning; a failed write keeps the value
    // in memory for this run.
    void setInt(const std::string& key, int value) override;

    // Whether the last write reached the disk (true before any write).
    bool lastWriteSucceeded() const { return lastWriteOk_; }
    const std::string& path() const { return path_; }

    // The file name used inside the data folder.
    static constexpr const char* FILE_NAME = "settings.json";

  private:
    std::string path_;
    std::map<std::string, int> values_;
    bool lastWriteOk_ = true;
};

} // namespace tonvale::desktop
