#include "platform/desktop/GlFramebufferCopy.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>
#include <type_traits>

namespace tonvale::desktop {

struct GlFramebufferCopy::Gl {
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    void(APIENTRY* getIntegerv)(GLenum, GLint*) = nullptr;
    GLboolean(APIENTRY* isEnabled)(GLenum) = nullptr;
    void(APIENTRY* enable)(GLenum) = nullptr;
    void(APIENTRY* disable)(GLenum) = nullptr;
    GLenum(APIENTRY* getError)() = nullptr;
    void(APIENTRY* texImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                               const void*) = nullptr;

    void clearErrors() const {
        for (int i = 0; i < 16 && getError() != GL_NO_ERROR; ++i) {
        }
    }
};

std::unique_ptr<GlFramebufferCopy> GlFramebufferCopy::create(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        std::strcmp(info.name, "opengl") != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE))
        return nullptr;
    // Switching targets makes the renderer's context the current one.
    SDL_SetRenderTarget(renderer, nullptr);
    if (!SDL_GL_GetCurrentContext())
        return nullptr;
    // Blits between framebuffers (GL 3.0, and the extensions it took them from).
    if (!SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object") &&
        !SDL_GL_ExtensionSupported("GL_EXT_framebuffer_blit"))
        return nullptr;
    auto gl = std::make_unique<Gl>();
    auto load = [](auto& fn, const char* name, const char* alternative = nullptr) {
        void* p = SDL_GL_GetProcAddress(name);
        if (!p && alternative)
            p = SDL_GL_GetProcAddress(alternative);
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
        return p != nullptr;
    };
    if (!load(gl->bindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT") ||
        !load(gl->blitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT") ||
        !load(gl->getIntegerv, "glGetIntegerv") || !load(gl->isEnabled, "glIsEnabled") ||
        !load(gl->enable, "glEnable") || !load(gl->disable, "glDisable") ||
        !load(gl->getError, "glGetError") || !load(gl->texImage2D, "glTexImage2D"))
        return nullptr;
    return std::unique_ptr<GlFramebufferCopy>(new GlFramebufferCopy(renderer, std::move(gl)));
}

GlFramebufferCopy::GlFramebufferCopy(SDL_Renderer* renderer, std::unique_ptr<Gl> gl)
    : renderer_(renderer), gl_(std::move(gl)) {}

GlFramebufferCopy::~GlFramebufferCopy() = default;

bool GlFramebufferCopy::adopt(SDL_Texture* texture) {
    int w = 0, h = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0)
        return false;
    // SDL binds the texture to the unit it draws with and keeps track of that.
    if (SDL_GL_BindTexture(texture, nullptr, nullptr) != 0)
        return false;
    GLint rectangle = 0;
    gl_->getIntegerv(0x84F6, &rectangle); // GL_TEXTURE_BINDING_RECTANGLE
    gl_->clearErrors();
    bool ok = false;
    if (rectangle == 0) {
        // An unsized format with BGRA bytes: Mesa stores it as BGRA, as the window is.
        gl_->texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        ok = gl_->getError() == GL_NO_ERROR;
    }
    SDL_GL_UnbindTexture(texture);
    return ok;
}

bool GlFramebufferCopy::copy(SDL_Texture* source, const std::vector<SDL_Rect>& rects, int height) {
    if (rects.empty())
        return true;
    // With the window as the target SDL has the window's framebuffer bound (not always 0).
    if (SDL_GetRenderTarget(renderer_) != nullptr && SDL_SetRenderTarget(renderer_, nullptr) != 0)
        return false;
    GLint window = 0;
    gl_->getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &window);
    // Switching the target flushes SDL's queue and binds the texture's framebuffer for reading
    // and drawing; drawing goes back to the window's.
    if (SDL_SetRenderTarget(renderer_, source) != 0)
        return false;
    gl_->clearErrors();
    gl_->bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(window));
    const bool scissor = gl_->isEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    if (scissor)
        gl_->disable(GL_SCISSOR_TEST); // a scissored blit takes the drawing path
    for (const SDL_Rect& r : rects) {
        // Source rows as SDL drew them (row y at GL's y), to the window's rows (row y at GL's
        // height - 1 - y): turned over in GL's terms, the same order in memory.
        const GLint x0 = r.x, x1 = r.x + r.w;
        gl_->blitFramebuffer(x0, r.y, x1, r.y + r.h, x0, height - r.y, x1, height - r.y - r.h,
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (scissor)
        gl_->enable(GL_SCISSOR_TEST);
    const bool ok = gl_->getError() == GL_NO_ERROR;
    // SDL binds the window's framebuffer for both again.
    SDL_SetRenderTarget(renderer_, nullptr);
    return ok;
}

} // namespace tonvale::desktop
