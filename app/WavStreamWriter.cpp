#include "WavStreamWriter.h"

#include "platform/WavFormat.h"
#include "recording/WavUtility.h"

#include <cerrno>
#include <cstdint>
#include <limits>

namespace tonvale::app {

WavStreamWriter::WavStreamWriter(const std::string& path, std::size_t values, int rate)
    : file_(path), expected_(values) {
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
    if (!file_.write(header.data(), header.size())) {
        ok_ = false;
        return;
    }
    piece_.reserve(PIECE);
    worker_ = std::thread([this] { work(); });
}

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

void WavStreamWriter::add(std::span<const float> values) {
    received_ += values.size();
    if (!ok_)
        return;
    while (!values.empty()) {
        const std::size_t n = std::min(values.size(), PIECE - piece_.size());
        piece_.insert(piece_.end(), values.begin(), values.begin() + std::ptrdiff_t(n));
        values = values.subspan(n);
        if (piece_.size() == PIECE) {
            hand(std::move(piece_));
            piece_ = {};
            piece_.reserve(PIECE);
        }
    }
}

void WavStreamWriter::hand(std::vector<float>&& piece) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return queue_.size() < QUEUE; });
    queue_.push_back(std::move(piece));
    guard.unlock();
    changed_.notify_all();
}

void WavStreamWriter::work() {
    std::vector<std::uint8_t> bytes;
    for (;;) {
        std::vector<float> piece;
        {
            std::unique_lock<std::mutex> guard(lock_);
            changed_.wait(guard, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty())
                return; // closing, and nothing left
            piece = std::move(queue_.front());
            queue_.pop_front();
            if (failed_) {
                guard.unlock();
                changed_.notify_all();
                continue; // drained, so the renderer never waits on a dead file
            }
        }
        changed_.notify_all();
        // The WAV writer's own conversion; the values are clamped already, so all of them fit.
        bytes.resize(piece.size() * WavUtility::BlockSize_16Bit);
        bool written = wav::encodePcm16Unlimited(piece, bytes.data()) == piece.size();
        if (!written)
            errno = ERANGE;
        written = written && file_.write(bytes.data(), bytes.size());
        if (!written) {
            std::lock_guard<std::mutex> guard(lock_);
            failed_ = true;
            error_ = errno;
        }
    }
}

bool WavStreamWriter::commit() {
    if (!ok_)
        return false;
    if (!piece_.empty())
        hand(std::move(piece_));
    piece_ = {};
    {
        std::lock_guard<std::mutex> guard(lock_);
        closing_ = true;
    }
    changed_.notify_all();
    worker_.join();
    ok_ = false; // spent, whatever comes next
    if (failed_) {
        errno = error_;
        return false;
    }
    if (received_ != expected_) {
        errno = EINVAL;
        return false;
    }
    return file_.commit();
}

} // namespace tonvale::app
