#pragma once

struct SDL_Renderer;
struct SDL_Texture;

namespace skarmo::platform {

// The frame drawn at a whole multiple of itself without filtering, for a renderer to filter
// down to a scale between two whole multiples: each frame pixel then spreads over the same
// share of the output, and only the output pixels on an edge blend.
class SharpScale {
public:
    SharpScale() = default;
    ~SharpScale() { release(); }
    SharpScale(const SharpScale&) = delete;
    SharpScale& operator=(const SharpScale&) = delete;

    // The frame `texture` of width x height drawn `multiple` times over into a texture of
    // this object's, which stays valid until the next call or release; null where the
    // renderer cannot draw into a texture.
    SDL_Texture* draw(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height,
                      int multiple);
    // Frees the texture, which must go before its renderer does.
    void release();

private:
    SDL_Texture* target_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace skarmo::platform
