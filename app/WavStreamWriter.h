#pragma once
// WavStreamWriter: the app's export file (WavUtility's 44-byte header, then 16-bit values)
// written while its values are still being made. Values handed in are gathered into pieces that
// a thread of its own encodes and writes, so the encoding and the disk keep pace with the
// rendering instead of following it. The file goes through a temporary and a rename like every
// file the app writes: until commit() succeeds the target is untouched, and a writer dropped
// without it leaves nothing behind. Its own methods from one thread only.

#include "platform/AtomicFile.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace tonvale::app {

class WavStreamWriter {
  public:
    // A file of `values` one-channel 16-bit values at `rate` Hz at `path`. ok() tells whether
    // the temporary file could be made (errno says why not).
    WavStreamWriter(const std::string& path, std::size_t values, int rate);
    ~WavStreamWriter();
    WavStreamWriter(const WavStreamWriter&) = delete;
    WavStreamWriter& operator=(const WavStreamWriter&) = delete;

    bool ok() const { return ok_; }
    // The next values, each within -1..1 (the export's clamped values).
    void add(std::span<const float> values);
    // Writes what is left, flushes the file to disk and puts it in place. False with errno when
    // any write failed or fewer values came than announced; nothing is then left behind.
    bool commit();

  private:
    // Values per piece: 128 KB of file.
    static constexpr std::size_t PIECE = std::size_t(64) << 10;
    // Pieces waiting at most; the renderer waits beyond that (the disk sets the pace).
    static constexpr std::size_t QUEUE = 8;

    void hand(std::vector<float>&& piece);
    void work();

    files::AtomicFileWriter file_;
    std::size_t expected_;
    std::size_t received_ = 0;
    std::vector<float> piece_;
    bool ok_ = true;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::vector<float>> queue_;
    bool closing_ = false;
    bool failed_ = false; // guarded by lock_
    int error_ = 0;       // errno of the first failed write
    std::thread worker_;
};

} // namespace tonvale::app
