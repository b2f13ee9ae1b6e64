#pragma once
// WavStreamWriter: the app's export file (WavUtility's 44-byte header, then 16-bit values)
// written while its values are still being made. Values handed in are encoded at once into
// pieces of the file that a thread of its own writes, so the disk keeps pace with the rendering
// instead of following it; the pieces' buffers go round, so a long song touches no fresh memory
// after its first few pieces. The file goes through a temporary and a rename like every file
// the app writes: until commit() succeeds the target is untouched, and a writer dropped without
// it leaves nothing behind. Its own methods from one thread only.

#include "platform/AtomicFile.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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
    // Bytes per piece: 256 KB of file, 128 Ki values, small enough to stay in the cache between
    // its encoding and its write.
    static constexpr std::size_t PIECE = std::size_t(256) << 10;
    // Pieces waiting at most; the renderer waits beyond that (the disk sets the pace).
    static constexpr std::size_t QUEUE = 16;

    struct Piece {
        std::unique_ptr<std::uint8_t[]> bytes; // PIECE of them, size used
        std::size_t size = 0;
    };

    // A spent piece's buffer, or a new one.
    Piece take();
    void hand(Piece&& piece);
    void fail(int error);
    void work();

    files::AtomicFileWriter file_;
    std::size_t expected_;
    std::size_t received_ = 0;
    Piece piece_; // being filled
    bool ok_ = true;
    bool unfit_ = false; // a value did not fit 16 bits: the rest is ignored

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Piece> queue_;
    std::vector<std::unique_ptr<std::uint8_t[]>> spare_; // written, ready to be filled again
    bool closing_ = false;
    bool failed_ = false; // guarded by lock_
    int error_ = 0;       // errno of the first failure
    std::thread worker_;
};

} // namespace tonvale::app
