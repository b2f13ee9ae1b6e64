/*
 * Streams float values into a 16-bit WAV file across two threads. The caller's thread encodes into
 * the current piece and hands full pieces to a bounded queue; the worker writes them in order and
 * returns their buffers for reuse. lock_ and one condition variable carry the queue, closing and
 * failure state between the two. The constructor starts the worker, and commit() joins it before
 * deciding whether the file may replace its target.
 */
#include "WavStreamWriter.h"

#include "platform/WavFormat.h"
#include "recording/WavUtility.h"

#include <cerrno>
#include <cstdint>
#include <limits>

namespace tonvale::app {

WavStreamWriter::WavStreamWriter(const std::string& path, std::size_t values, int rate)
    : file_(path), expected_(values) {
    // Worked out in 64 bits, so the limit below is tested before int(fileSize) narrows it.
    const long long fileSize = static_cast<long long>(values) * WavUtility::BlockSize_16Bit + 44;
    if (!file_.ok()) {
        ok_ = false;
        return;
    }
    if (fileSize > std::numeric_limits<std::int32_t>::max()) {
        errno = EFBIG;
        ok_ = false;
        return;
    }
    WavUtility::MemoryStream header;
    WavUtility::WriteFileHeader(header, int(fileSize));
    WavUtility::WriteFileFormat(header, 1, rate, 16);
    wav::appendDataChunkHeader(header, std::uint32_t(fileSize - 44));
    // The header starts the first piece, so the file is written in whole pieces from its start.
    piece_ = take();
    std::copy(header.begin(), header.end(), piece_.bytes.get());
    piece_.size = header.size();
    // Started last: after an early return above, worker_ is not joinable, which is what the
    // destructor tests.
    worker_ = std::thread([this] { work(); });
}

// Without commit() the worker still works off the queue, but the part-filled piece_ is never
// handed over. The join is needed because destroying a joinable std::thread terminates the
// process.
WavStreamWriter::~WavStreamWriter() {
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            closing_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
}

// Allocates only when no buffer is spare, so at most 18 exist: one being filled, 16 queued and one
// with the worker.
WavStreamWriter::Piece WavStreamWriter::take() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!spare_.empty()) {
            Piece piece{std::move(spare_.back()), 0};
            spare_.pop_back();
            return piece;
        }
    }
    // Left uninitialised: every byte is written before the piece goes out.
    return Piece{std::make_unique_for_overwrite<std::uint8_t[]>(PIECE), 0};
}

void WavStreamWriter::add(std::span<const float> values) {
    received_ += values.size();
    if (!ok_ || unfit_)
        return;
    while (!values.empty()) {
        // Two bytes a value: after the 44-byte header the first piece has room for 131050 values,
        // later ones for 131072.
        const std::size_t n = std::min(values.size(), (PIECE - piece_.size) / 2);
        // The WAV writer's own conversion; the values are clamped already, so all of them fit.
        if (wav::encodePcm16Unlimited(values.first(n), piece_.bytes.get() + piece_.size) != n) {
            fail(ERANGE);
            unfit_ = true; // commit() says so
            return;
        }
        piece_.size += 2 * n;
        values = values.subspan(n);
        if (PIECE - piece_.size < 2) {
            hand(std::move(piece_));
            piece_ = take();
        }
    }
}

void WavStreamWriter::hand(Piece&& piece) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return queue_.size() < QUEUE; });
    queue_.push_back(std::move(piece));
    guard.unlock();
    changed_.notify_all();
}

void WavStreamWriter::fail(int error) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!failed_) {
        failed_ = true;
        error_ = error;
    }
}

void WavStreamWriter::work() {
    for (;;) {
        Piece piece;
        bool failed;
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                return; // closing, and nothing left
            piece = std::move(queue_.front());
            queue_.pop_front();
            // Copied under the lock, since the caller's thread may call fail() too; the write
            // itself runs unlocked so that hand() can go on queueing.
            failed = failed_;
        }
        changed_.notify_all();
        // After a failure the pieces are only drained, so the renderer never waits on a dead
        // file.
        if (!failed && !file_.write(piece.bytes.get(), piece.size))
            fail(errno);
        {
            std::lock_guard<std::mutex> guard(lock_);
            spare_.push_back(std::move(piece.bytes));
        }
    }
}

bool WavStreamWriter::commit() {
    if (!ok_)
        return false;
    if (piece_.size > 0)
        hand(std::move(piece_));
    piece_ = {};
    {
        // Set only after the last hand(), or the worker could find the queue empty and leave
        // before that piece arrives.
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
    ok_ = false; // spent, whatever comes next
    // Read without lock_: the join has ended the only other thread that touches these fields.
    if (failed_) {
        errno = error_;
        return false;
    }
    // Catches too many values as well as too few.
    if (received_ != expected_) {
        errno = EINVAL;
        return false;
    }
    return file_.commit();
}

} // namespace tonvale::app
