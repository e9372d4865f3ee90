/*
 * Draws ImGui frames through an SDL_Renderer and keeps the textures they use, with each texture's
 * pointer serving as its id. attach creates the renderer, lends it to the texture store and starts
 * the two ImGui backends; new_frame and render then run per frame. detach takes this down in
 * reverse, and works from any point at which attach stopped.
 */
#include "gui/renderer_sdl.h"

#include <set>
#include <string>

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

namespace quorvel {
namespace {

std::string sdl_error(std::string_view what) { return std::string(what) + ": " + SDL_GetError(); }

class SdlTextures final : public TextureBackend {
public:
    // Borrowed, not owned; while it is null, create_rgba returns an empty id.
    void set_renderer(SDL_Renderer* renderer) { renderer_ = renderer; }

    TextureId create_rgba(int width, int height, const uint8_t* pixels) override {
        content_changed();
        if (renderer_ == nullptr || width <= 0 || height <= 0 || pixels == nullptr) return {};
        // ABGR8888 is R, G, B, A in memory on little-endian machines; RGBA32 names that byte order everywhere.
        SDL_Texture* texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
        if (texture == nullptr) return {};
        // The pitch is the bytes in one packed row: 100 pixels wide gives 400.
        if (SDL_UpdateTexture(texture, nullptr, pixels, width * 4) != 0) {
            // Not yet in live_, so destroy_all would miss it; it has to be freed here.
            SDL_DestroyTexture(texture);
            return {};
        }
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        live_.insert(texture);
        return TextureId{reinterpret_cast<uintptr_t>(texture)};
    }

    bool update_rgba(TextureId id, int x, int y, int w, int h, const uint8_t* pixels) override {
        content_changed();
        auto* texture = reinterpret_cast<SDL_Texture*>(id.value);
        // The id is looked up as a plain pointer value before SDL touches it, so an id already
        // destroyed is refused and not dereferenced.
        if (!live_.count(texture) || pixels == nullptr || w <= 0 || h <= 0) return false;
        const SDL_Rect rect{x, y, w, h};
        return SDL_UpdateTexture(texture, &rect, pixels, w * 4) == 0;
    }

    void destroy(TextureId id) override {
        auto it = live_.find(reinterpret_cast<SDL_Texture*>(id.value));
        if (it == live_.end()) return;
        SDL_DestroyTexture(*it);
        live_.erase(it);
    }

    // Must run before the renderer is destroyed, since SDL frees a renderer's textures with it and
    // these pointers would then dangle.
    void destroy_all() {
        for (SDL_Texture* t : live_) SDL_DestroyTexture(t);
        live_.clear();
    }

private:
    SDL_Renderer* renderer_ = nullptr;
    std::set<SDL_Texture*> live_;
};

class SdlRenderer final : public Renderer {
public:
    ~SdlRenderer() override { detach(); }

    RendererKind kind() const override { return RendererKind::SecondGpu; }
    Result<void> prepare() override { return {}; }
    // SDL_CreateRenderer works on a plain window, so no flag is needed up front.
    uint32_t window_flags() const override { return 0; }

    Result<void> attach(SDL_Window* window) override {
        renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        // A driver may refuse vsync; a second try without it accepts unsynchronised frames in
        // preference to failing.
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, 0);
        if (renderer_ == nullptr) return fail(sdl_error("SDL renderer"));
        // Set before the backends start, so detach has to clear it even when one of them fails.
        textures_.set_renderer(renderer_);
        if (!ImGui_ImplSDL2_InitForSDLRenderer(window)) return fail("ImGui SDL backend");
        platform_ready_ = true;
        if (!ImGui_ImplSDLRenderer_Init(renderer_)) return fail("ImGui SDL renderer backend");
        renderer_ready_ = true;
        return {};
    }

    void new_frame() override {
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
    }

    void render(ImDrawData* draw_data) override {
        SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
        // The back buffer's content is undefined after a present, so each frame begins with a full
        // clear.
        SDL_RenderClear(renderer_);
        ImGui_ImplSDLRenderer_RenderDrawData(draw_data);
        SDL_RenderPresent(renderer_);
    }

    TextureBackend& textures() override { return textures_; }

    // ImGui's backends go first because they still use the renderer, then the textures, then the
    // renderer itself. Each step checks or resets its own state, so repeating the call is
    // harmless.
    void detach() override {
        if (renderer_ready_) ImGui_ImplSDLRenderer_Shutdown();
        renderer_ready_ = false;
        if (platform_ready_) ImGui_ImplSDL2_Shutdown();
        platform_ready_ = false;
        textures_.destroy_all();
        textures_.set_renderer(nullptr);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }

private:
    SDL_Renderer* renderer_ = nullptr;
    bool platform_ready_ = false;
    bool renderer_ready_ = false;
    SdlTextures textures_;
};

}  // namespace

std::unique_ptr<Renderer> make_sdl_renderer() { return std::make_unique<SdlRenderer>(); }

}  // namespace quorvel
