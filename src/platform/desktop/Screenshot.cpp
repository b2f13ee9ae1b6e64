/*
 * Turns a surface, or the pixels a renderer currently holds, into PNG or JPEG bytes and stores
 * them under a name. saveRenderer copies the pixels to a temporary surface and passes it to save,
 * which picks the format from the name, encodes through SDL_image into a GrowingBuffer and only
 * then calls the file writer. A failed step fills the error string and returns false, so a picture
 * that cannot be encoded never reaches the file writer.
 */
#include "platform/desktop/Screenshot.h"

#include "platform/Files.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tonvale::desktop {

namespace {

// An SDL_RWops that appends what the encoder writes to a byte vector, so a picture is whole in
// memory before anything reaches the disk.
class GrowingBuffer {
  public:
    // SDL calls these lambdas through plain function pointers, so they capture nothing and find
    // the object through data1. Copying is deleted because a copy would share the stream and free
    // it twice. If the allocation fails, rw() stays null and save reports the failure.
    GrowingBuffer() : rw_(SDL_AllocRW()) {
        if (!rw_)
            return;
        rw_->type = SDL_RWOPS_UNKNOWN;
        rw_->hidden.unknown.data1 = this;
        rw_->size = [](SDL_RWops* rw) -> Sint64 { return Sint64(self(rw).bytes_.size()); };
        // A position past the end is accepted, and the next write fills the gap with zeros.
        // SDL_SetError returns -1, the failure value of a seek.
        rw_->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
            GrowingBuffer& b = self(rw);
            Sint64 base = whence == RW_SEEK_SET   ? 0
                          : whence == RW_SEEK_CUR ? Sint64(b.pos_)
                                                  : Sint64(b.bytes_.size());
            if (base + offset < 0)
                return SDL_SetError("seek before the start of the picture");
            b.pos_ = std::size_t(base + offset);
            return Sint64(b.pos_);
        };
        // Copies whole items only: with 10 bytes left, size 4 and count 5, n is 2, so 8 bytes are
        // copied and 2 stay unread.
        rw_->read = [](SDL_RWops* rw, void* out, size_t size, size_t count) -> size_t {
            GrowingBuffer& b = self(rw);
            if (size == 0 || b.pos_ >= b.bytes_.size())
                return 0;
            const size_t n = std::min(count, (b.bytes_.size() - b.pos_) / size);
            std::memcpy(out, b.bytes_.data() + b.pos_, n * size);
            b.pos_ += n * size;
            return n;
        };
        // Overwrites in place and grows only by what passes the end: 20 bytes written at position
        // 90 of 100 make the vector 110 long.
        rw_->write = [](SDL_RWops* rw, const void* in, size_t size, size_t count) -> size_t {
            GrowingBuffer& b = self(rw);
            const size_t n = size * count;
            if (b.pos_ + n > b.bytes_.size())
                b.bytes_.resize(b.pos_ + n);
            std::memcpy(b.bytes_.data() + b.pos_, in, n);
            b.pos_ += n;
            return count;
        };
        rw_->close = [](SDL_RWops*) -> int { return 0; };
    }
    ~GrowingBuffer() {
        if (rw_)
            SDL_FreeRW(rw_);
    }
    GrowingBuffer(const GrowingBuffer&) = delete;
    GrowingBuffer& operator=(const GrowingBuffer&) = delete;

    SDL_RWops* rw() const { return rw_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    static GrowingBuffer& self(SDL_RWops* rw) {
        return *static_cast<GrowingBuffer*>(rw->hidden.unknown.data1);
    }

    SDL_RWops* rw_;
    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

std::string lowerExtension(std::string_view path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a directory, so "shots.v2/title" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot));
    for (char& c : ext)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

} // namespace

std::optional<Screenshot::Format> Screenshot::formatFor(std::string_view path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".png")
        return Format::Png;
    if (ext == ".jpg" || ext == ".jpeg")
        return Format::Jpeg;
    return std::nullopt;
}

std::string Screenshot::unsupportedFormat(const std::string& path) {
    return "cannot write screenshot '" + path +
           "': pictures are written as PNG or JPEG, so the name must end in .png, .jpg or .jpeg";
}

bool Screenshot::save(SDL_Surface* surface, const std::string& path, std::string& error) {
    const auto format = formatFor(path);
    if (!format) {
        error = unsupportedFormat(path);
        return false;
    }
    GrowingBuffer buffer;
    // Stays -1 when the buffer has no stream, so that case ends in the encoding error below. The 0
    // passed to both encoders leaves the stream open and owned by the buffer.
    int encoded = -1;
    if (buffer.rw() && *format == Format::Png)
        encoded = IMG_SavePNG_RW(surface, buffer.rw(), 0);
    else if (buffer.rw())
        encoded = IMG_SaveJPG_RW(surface, buffer.rw(), 0, JPEG_QUALITY);
    if (encoded != 0 || buffer.bytes().empty()) {
        error = "cannot encode screenshot '" + path + "': " + IMG_GetError();
        return false;
    }
    if (!files::writeFileAtomic(path, buffer.bytes())) {
        error = "cannot write screenshot '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Screenshot::saveRenderer(SDL_Renderer* renderer, const std::string& path, std::string& error) {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
        error = std::string("cannot read the screen's size: ") + SDL_GetError();
        return false;
    }
    // The surface and the read below must name the same pixel format, since the renderer's pixels
    // are written straight into the surface's memory.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = surface && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                              surface->pixels, surface->pitch) == 0;
    if (!ok)
        error = std::string("cannot read the screen's pixels: ") + SDL_GetError();
    // save runs only on pixels that were read, and sets its own error. The surface is freed on
    // success and failure alike.
    ok = ok && save(surface, path, error);
    if (surface)
        SDL_FreeSurface(surface);
    return ok;
}

} // namespace tonvale::desktop
