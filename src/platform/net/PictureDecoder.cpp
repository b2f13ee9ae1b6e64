/*
 * Decodes PNG and JPEG bytes into ARGB8888 pixels on one worker thread. decode() queues a job and
 * wakes the worker, work() runs decodeNow() outside the lock and files the result, and takeReady()
 * collects it. One mutex guards the two queues and both flags. decodeNow() checks the signature,
 * then the size in the header, and only then hands the bytes to SDL_image, so a refused picture
 * costs no pixel memory.
 */
#include "platform/net/PictureDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace tonvale::net {

namespace {

enum class Kind { Unknown, Png, Jpeg };

// The length tests come first, so short or empty input ends as Unknown and is not read past its
// end.
Kind kindOf(const std::string& b) {
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0)
        return Kind::Png;
    if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
        static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF)
        return Kind::Jpeg;
    return Kind::Unknown;
}

// The caller makes sure that `at + bytes` lies within `b`. The cast keeps bytes from 0x80 up from
// being sign-extended: 0x01 0xE0 gives 1 * 256 + 224 = 480.
std::uint32_t bigEndian(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The size in the PNG's header chunk, which must come first.
bool pngSize(const std::string& b, std::uint32_t& w, std::uint32_t& h) {
    // Eight signature bytes, a 4-byte chunk length and the 4-byte type put the width at 16 and the
    // height at 20, so 24 bytes hold all that is read here.
    if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0)
        return false;
    w = bigEndian(b, 16, 4);
    h = bigEndian(b, 20, 4);
    return true;
}

// The size in the JPEG's start-of-frame segment, found by walking the segments before it.
bool jpegSize(const std::string& b, std::uint32_t& w, std::uint32_t& h) {
    // Starts behind the two-byte start-of-image marker. Each pass that goes on moves `at` forward,
    // so the walk ends on damaged input too.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (static_cast<unsigned char>(b[at]) != 0xFF)
            return false;
        const unsigned char marker = static_cast<unsigned char>(b[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, or scan data before any frame
            return false;
        const std::uint32_t length = bigEndian(b, at + 2, 2);
        // The length counts its own two bytes, so a smaller value cannot be a real segment.
        if (length < 2)
            return false;
        // Start of frame: every C0..CF except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            // Marker (2 bytes), length (2) and sample precision (1) come before the size, and the
            // height comes before the width.
            if (at + 9 > b.size())
                return false;
            h = bigEndian(b, at + 5, 2);
            w = bigEndian(b, at + 7, 2);
            return true;
        }
        // The 2 is the marker, which the length leaves out: a segment at 2 with length 16 puts the
        // next marker at 20.
        at += 2 + length;
    }
    return false;
}

} // namespace

PictureDecoder::PictureDecoder(std::function<void()> onReady) : onReady_(std::move(onReady)) {
    // Loading the codecs is not safe from two threads at once: done here, on the caller's.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // worker_ is declared last in the class, so the mutex, queue and flags that work() uses exist
    // before the thread starts.
    worker_ = std::thread([this] { work(); });
}

PictureDecoder::~PictureDecoder() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, or the worker could test its condition, miss the change and then
        // sleep through the notification.
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void PictureDecoder::decode(std::uint64_t id, std::string bytes) {
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(id, std::move(bytes));
    }
    wake_.notify_one();
}

void PictureDecoder::takeReady(std::vector<Result>& out) {
    std::lock_guard lock(mutex_);
    for (Result& r : ready_)
        out.push_back(std::move(r));
    ready_.clear();
}

bool PictureDecoder::busy() const {
    std::lock_guard lock(mutex_);
    return working_ || !queue_.empty();
}

void PictureDecoder::work() {
    for (;;) {
        std::pair<std::uint64_t, std::string> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                break;
            job = std::move(queue_.front());
            queue_.pop_front();
            // Set under the same lock that took the job off the queue, so busy() never sees a gap
            // between waiting and decoding.
            working_ = true;
        }
        Result r = decodeNow(job.second);
        r.id = job.first;
        {
            std::lock_guard lock(mutex_);
            // Filing the result and clearing working_ are one step to other threads: once busy()
            // turns false, the result is already there for takeReady().
            ready_.push_back(std::move(r));
            working_ = false;
        }
        // Called with the mutex released, so the callback may itself call busy() or takeReady()
        // without a deadlock.
        if (onReady_)
            onReady_();
    }
    // A picture that would not decode left SDL's error text in this thread's storage, which
    // SDL frees at the end of its own threads only.
    SDL_TLSCleanup();
}

PictureDecoder::Result PictureDecoder::decodeNow(const std::string& bytes) {
    Result r;
    const Kind kind = kindOf(bytes);
    std::uint32_t w = 0, h = 0;
    if (kind == Kind::Unknown) {
        r.error = "not a PNG or JPEG picture";
        return r;
    }
    if (!(kind == Kind::Png ? pngSize(bytes, w, h) : jpegSize(bytes, w, h))) {
        r.error = "broken picture header";
        return r;
    }
    // The limit also bounds the memory for the pixels: at most 4096 * 4096 * 4 bytes, which is 64
    // MiB.
    if (w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) {
        r.error = "picture of " + std::to_string(w) + " x " + std::to_string(h) +
                  " pixels is outside 1.." + std::to_string(MAX_SIDE);
        return r;
    }
    // The stream reads straight from `bytes` without a copy. The 1 in the load call makes
    // SDL_image close the stream, on failure too.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? IMG_LoadTyped_RW(rw, 1, kind == Kind::Png ? "PNG" : "JPG") : nullptr;
    if (!loaded) {
        r.error = std::string("cannot decode the picture: ") + IMG_GetError();
        return r;
    }
    // The loaded surface may have a palette or no alpha. After the conversion each pixel is 32
    // bits with alpha on top, as the copy and the opacity test below expect.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) {
        r.error = std::string("cannot convert the picture: ") + SDL_GetError();
        return r;
    }
    auto picture = std::make_shared<PictureStore::Picture>();
    picture->width = argb->w;
    picture->height = argb->h;
    picture->argb.resize(std::size_t(argb->w) * std::size_t(argb->h));
    bool opaque = true;
    SDL_LockSurface(argb);
    // Copied row by row because the pitch, counted in bytes, may be larger than width * 4.
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const unsigned char*>(argb->pixels) + std::size_t(y) * argb->pitch);
        std::uint32_t* to = picture->argb.data() + std::size_t(y) * argb->w;
        std::memcpy(to, row, std::size_t(argb->w) * sizeof(std::uint32_t));
        for (int x = 0; x < argb->w; ++x)
            opaque = opaque && (row[x] >> 24) == 0xFF;
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    picture->opaque = opaque;
    r.picture = std::move(picture);
    return r;
}

} // namespace tonvale::net
