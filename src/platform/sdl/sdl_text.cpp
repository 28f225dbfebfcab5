/*
 * Turns strings into SDL textures and keeps them for reuse. Get looks up a key built from text,
 * size, wrap width and alignment; on a miss it takes a font from Font, renders a surface and
 * uploads it. EndFrame advances the frame counter that Get stamps on entries, and drops those left
 * unused. The cache owns the textures it hands out, so callers must not destroy them or hold them
 * past eviction.
 */
#include "platform/sdl/sdl_text.h"

#include <algorithm>

#include "platform/log.h"

namespace crumble {

namespace {

constexpr int kMinPixelSize = 4;
constexpr int kMaxPixelSize = 300;
constexpr std::size_t kMaxEntries = 1024;
constexpr std::size_t kMaxTextBytes = 4096;

int WrapAlignOf(TextAlignment a) {
    switch (a) {
        case TextAlignment::UpperCenter:
        case TextAlignment::MiddleCenter:
        case TextAlignment::LowerCenter:
            return TTF_WRAPPED_ALIGN_CENTER;
        case TextAlignment::UpperRight:
        case TextAlignment::MiddleRight:
        case TextAlignment::LowerRight:
            return TTF_WRAPPED_ALIGN_RIGHT;
        default:
            return TTF_WRAPPED_ALIGN_LEFT;
    }
}

}  // namespace

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {}

TextCache::~TextCache() {
    // Textures and fonts are released here, so the renderer and SDL_ttf must still be running at
    // this point.
    Clear();
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
}

bool TextCache::SetFont(const std::filesystem::path& ttf) {
    TTF_Font* probe = TTF_OpenFont(ttf.string().c_str(), 16);
    if (!probe) {
        Log("Can not open font " + ttf.string() + ": " + TTF_GetError() + "; text is not drawn");
        fontPath_.clear();
        return false;
    }
    TTF_CloseFont(probe);
    // Keys do not name the font, so textures kept from the old one would be returned for the new.
    Clear();
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
    fontPath_ = ttf;
    return true;
}

TTF_Font* TextCache::Font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(fontPath_.string().c_str(), pixelSize);
    if (!font) return nullptr;
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    fonts_[pixelSize] = font;
    return font;
}

TextTexture TextCache::Get(const std::string& text, int pixelSize, int wrapWidth, TextAlignment alignment) {
    if (text.empty() || fontPath_.empty()) return {};
    // Clamped before the key is built, so sizes 2 and 4 share one entry.
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const std::string shown = text.size() > kMaxTextBytes ? text.substr(0, kMaxTextBytes) : text;
    const int align = WrapAlignOf(alignment);
    std::string key = shown;
    key += '\x1f';
    key += std::to_string(pixelSize) + ':' + std::to_string(std::max(0, wrapWidth)) + ':' +
           std::to_string(align);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsed = frame_;
        return it->second.tex;
    }
    TTF_Font* font = Font(pixelSize);
    if (!font) return {};
    const SDL_Color white{255, 255, 255, 255};
    // Alignment is state of the shared font, so it is set again before each render.
    TTF_SetFontWrappedAlign(font, align);
    // Wrapped rendering also breaks at newlines; a width of 0 breaks only there.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, shown.c_str(), white,
                                                          static_cast<Uint32>(std::max(0, wrapWidth)));
    if (!surface) {
        // Logged once per cache, as a failing text may be asked for again every frame.
        if (!reported_) Log(std::string("Can not render text: ") + TTF_GetError());
        reported_ = true;
        return {};
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    TextTexture out{texture, surface->w, surface->h};
    SDL_FreeSurface(surface);
    if (!texture) return {};
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    ++texturesMade_;
    entries_[key] = Entry{out, frame_};
    return out;
}

void TextCache::EndFrame(int frames) {
    ++frame_;
    // Measured once, so a pass that starts over the limit drops every entry with age above 1, even
    // after the count falls below it.
    const bool full = entries_.size() > kMaxEntries;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry used in the frame just ended has age 1 and survives a full cache. With frames
        // at 120, one last used at frame 10 goes when the counter reaches 131.
        const std::uint64_t age = frame_ - it->second.lastUsed;
        if (age > static_cast<std::uint64_t>(frames) || (full && age > 1)) {
            SDL_DestroyTexture(it->second.tex.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void TextCache::Clear() {
    for (auto& [key, e] : entries_) SDL_DestroyTexture(e.tex.texture);
    entries_.clear();
}

}  // namespace crumble
