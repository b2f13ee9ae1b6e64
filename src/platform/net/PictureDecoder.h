#pragma once
// PictureDecoder: turns the bytes of a downloaded picture (PNG or JPEG) into pixels on a worker
// thread of its own, so that a download never stalls a frame.
//
// Only PNG and JPEG are decoded, told apart by their first bytes rather than by what the
// server says. The picture's size is read from its header before anything is decoded: a small
// file can claim a huge picture, and one wider or taller than MAX_SIDE is refused unread.
// decode() and takeReady() are for the main thread; `onReady` runs on the worker after each
// result, to wake whoever waits for it.

#include "platform/net/PictureStore.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tonvale::net {

class PictureDecoder {
  public:
    struct Result {
        std::uint64_t id = 0;
        std::shared_ptr<const PictureStore::Picture> picture; // null on failure
        std::string error;                                    // why it failed
    };

    // Larger than any texture a phone's GPU is sure to take.
    static constexpr int MAX_SIDE = 4096;

    explicit PictureDecoder(std::function<void()> onReady = {});
    ~PictureDecoder(); // waits for the picture being decoded, drops the rest
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Queues `bytes` for decoding; its result carries `id`.
    void decode(std::uint64_t id, std::string bytes);
    // Moves the finished results into `out` (appended).
    void takeReady(std::vector<Result>& out);
    // True while a picture waits or is being decoded.
    bool busy() const;

    // The decoding itself, on the calling thread.
    static Result decodeNow(const std::string& bytes);

  private:
    void work();

    std::function<void()> onReady_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::uint64_t, std::string>> queue_;
    std::vector<Result> ready_;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tonvale::net
