#include "platform/desktop/DamagePresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>

namespace tonvale::desktop {

struct DamagePresenter::Glx {
#if defined(SDL_VIDEO_DRIVER_X11)
    using CopySubBuffer = void (*)(Display*, XID, int, int, int, int);
    using QueryExtensions = const char* (*)(Display*, int);
    using QueryDrawable = void (*)(Display*, XID, int, unsigned int*);
    Display* display = nullptr;
    Window drawable = 0;
    CopySubBuffer copySubBuffer = nullptr;
    QueryDrawable queryDrawable = nullptr;
    int checkedWidth = -1, checkedHeight = -1; // the renderer's size when last compared
    bool sizesAgree = false;                   // with the X window's then
#endif
};

namespace {

bool rendererNamed(SDL_Renderer* renderer, const char* name) {
    SDL_RendererInfo info{};
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name &&
           std::strcmp(info.name, name) == 0;
}

// Whole words only: one extension's name may begin another's.
bool hasWord(const char* list, const char* word) {
    const std::size_t n = std::strlen(word);
    for (const char* p = list; p && (p = std::strstr(p, word)); p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

} // namespace

DamagePresenter::DamagePresenter(SDL_Window* window, SDL_Renderer* renderer)
    : window_(window), renderer_(renderer) {
    if (!window_ || !renderer_)
        return;
    if (rendererNamed(renderer_, "software")) {
        // Made for a window, it draws into the window's surface and presents all of it.
        way_ = Way::SurfaceRects;
        return;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!rendererNamed(renderer_, "opengl") || !SDL_GetWindowWMInfo(window_, &wm) ||
        wm.subsystem != SDL_SYSWM_X11)
        return;
    auto query = reinterpret_cast<Glx::QueryExtensions>(
        SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    auto copy =
        reinterpret_cast<Glx::CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    auto size = reinterpret_cast<Glx::QueryDrawable>(SDL_GL_GetProcAddress("glXQueryDrawable"));
    if (!query || !copy || !size ||
        !hasWord(query(wm.info.x11.display, DefaultScreen(wm.info.x11.display)),
                 "GLX_MESA_copy_sub_buffer"))
        return;
    glx_ = std::make_unique<Glx>();
    glx_->display = wm.info.x11.display;
    glx_->drawable = wm.info.x11.window; // SDL makes its GL context current on the window
    glx_->copySubBuffer = copy;
    glx_->queryDrawable = size;
    way_ = Way::GlxSubBuffer;
#endif
}

DamagePresenter::~DamagePresenter() = default;

bool DamagePresenter::present(const std::vector<SDL_Rect>& rects) {
    if (way_ == Way::Whole)
        return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0)
        return false;
    clipped_.clear();
    const SDL_Rect all{0, 0, w, h};
    for (const SDL_Rect& r : rects) {
        SDL_Rect c;
        if (SDL_IntersectRect(&r, &all, &c))
            clipped_.push_back(c);
    }
    if (SDL_RenderFlush(renderer_) != 0)
        return false;
    if (way_ == Way::SurfaceRects)
        return clipped_.empty() ||
               SDL_UpdateWindowSurfaceRects(window_, clipped_.data(), int(clipped_.size())) == 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    // The GL driver counts rows from the bottom of its buffer, which it sizes after the X
    // window when it starts and after a swap or SDL's new binding of the context on a resize,
    // while the renderer's size follows SDL's events: after a fullscreen switch without a
    // window manager the two differ for good. A rectangle outside the driver's buffer is an X
    // error that ends the program; a whole present is always right. The window's size is asked
    // of the X server (a round trip) only when the renderer's changes.
    if (w != glx_->checkedWidth || h != glx_->checkedHeight) {
        unsigned int xw = 0, xh = 0;
        glx_->queryDrawable(glx_->display, glx_->drawable, 0x801D, &xw); // GLX_WIDTH
        glx_->queryDrawable(glx_->display, glx_->drawable, 0x801E, &xh); // GLX_HEIGHT
        glx_->checkedWidth = w;
        glx_->checkedHeight = h;
        glx_->sizesAgree = int(xw) == w && int(xh) == h;
    }
    if (!glx_->sizesAgree)
        return false;
    for (const SDL_Rect& r : clipped_)
        glx_->copySubBuffer(glx_->display, glx_->drawable, r.x, h - r.y - r.h, r.w, r.h);
    return true;
#else
    return false;
#endif
}

} // namespace tonvale::desktop
