/*
 * Renders a frame into a texture of its own and hands that back, keeping the texture between calls
 * and replacing it only when the size asked for changes.
 */
#include "platform/sdl/sharp_scale.h"

#include <SDL.h>

namespace skarmo::platform {

SDL_Texture* SharpScale::draw(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height,
                              int multiple) {
    const int targetWidth = width * multiple;
    const int targetHeight = height * multiple;
    // Only the product counts: 320x200 at 4 and 640x400 at 2 both need 1280x800 and share one
    // texture. After a failed creation target_ is null, so the next call tries again.
    if (target_ == nullptr || targetWidth != width_ || targetHeight != height_) {
        release();
        if (SDL_RenderTargetSupported(renderer) != SDL_TRUE) {
            return nullptr;
        }
        target_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                    targetWidth, targetHeight);
        if (target_ == nullptr) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
        width_ = targetWidth;
        height_ = targetHeight;
    }
    if (SDL_SetRenderTarget(renderer, target_) != 0) {
        return nullptr;
    }
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    const int copied = SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    // Reset even after a failed copy, or later drawing would still go into the texture.
    SDL_SetRenderTarget(renderer, nullptr);
    return copied == 0 ? target_ : nullptr;
}

void SharpScale::release() {
    if (target_ != nullptr) {
        SDL_DestroyTexture(target_);
        target_ = nullptr;
    }
    width_ = 0;
    height_ = 0;
}

}  // namespace skarmo::platform
