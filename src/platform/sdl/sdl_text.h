#pragma once

// Text through SDL2_ttf: one font file opened at each pixel size in use, and rendered lines kept as
// white textures (tinted when drawn) while they are in use.

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/render.h"

namespace crumble {

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

class TextCache {
  public:
    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // False (logged) when the font cannot be opened; text is then not drawn.
    bool SetFont(const std::filesystem::path& ttf);
    bool hasFont() const { return !fontPath_.empty(); }

    // The text at `pixelSize`, wrapped at `wrapWidth` pixels when that is > 0 (lines aligned as
    // `alignment` says). Null texture for empty text or when rendering fails.
    TextTexture Get(const std::string& text, int pixelSize, int wrapWidth, TextAlignment alignment);

    // Frees the textures not used in the last `frames` frames; call once a frame.
    void EndFrame(int frames = 120);
    std::size_t size() const { return entries_.size(); }
    void Clear();
    // Textures made so far: a drawer can tell a new texture that took a freed one's address.
    std::uint64_t texturesMade() const { return texturesMade_; }

  private:
    TTF_Font* Font(int pixelSize);
    struct Entry {
        TextTexture tex;
        std::uint64_t lastUsed = 0;
    };
    SDL_Renderer* renderer_;
    std::filesystem::path fontPath_;
    std::map<int, TTF_Font*> fonts_;
    std::map<std::string, Entry> entries_;
    std::uint64_t frame_ = 0;
    std::uint64_t texturesMade_ = 0;
    bool reported_ = false;
};

}  // namespace crumble
