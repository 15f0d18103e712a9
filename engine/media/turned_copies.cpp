#include "engine/media/turned_copies.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace engine {

namespace {

constexpr int kBandRows = 16;

uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The texture's drawing state, set on another texture or put back.
struct TextureState {
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    explicit TextureState(SDL_Texture* t) {
        SDL_GetTextureBlendMode(t, &blend);
        SDL_GetTextureColorMod(t, &r, &g, &b);
        SDL_GetTextureAlphaMod(t, &a);
    }
    void setOn(SDL_Texture* t, SDL_BlendMode mode) const {
        SDL_SetTextureBlendMode(t, mode);
        SDL_SetTextureColorMod(t, r, g, b);
        SDL_SetTextureAlphaMod(t, a);
    }
};

}  // namespace

bool TurnedCopies::Key::operator==(const Key& o) const {
    return tex == o.tex && src.x == o.src.x && src.y == o.src.y && src.w == o.src.w && src.h == o.src.h &&
           w == o.w && h == o.h && angle == o.angle && flip == o.flip;
}

size_t TurnedCopies::KeyHash::operator()(const Key& k) const {
    // 64 bits on every width: two 32-bit fields go into one value (a 32-bit size_t has no room).
    uint64_t h = std::hash<const void*>()(k.tex);
    auto mix = [&h](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(uint64_t(uint32_t(k.src.x)) << 32 | uint32_t(k.src.y));
    mix(uint64_t(uint32_t(k.src.w)) << 32 | uint32_t(k.src.h));
    mix(uint64_t(k.w) << 32 | k.h);
    mix(std::hash<double>()(k.angle));
    mix(uint64_t(k.flip));
    return size_t(h ^ h >> 32);
}

TurnedCopies::TurnedCopies(SDL_Renderer* target) : r_(target) {}

TurnedCopies::~TurnedCopies() {
    for (auto& [k, kept] : kept_) release(kept);
}

size_t TurnedCopies::keptCopies() const {
    return size_t(std::count_if(kept_.begin(), kept_.end(), [](const auto& e) { return e.second.copy; }));
}

void TurnedCopies::release(Kept& kept) {
    if (kept.copy) SDL_DestroyTexture(kept.copy);
    kept.copy = nullptr;
    bytes_ -= kept.bytes;
    kept.bytes = 0;
}

void TurnedCopies::draw(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle,
                        SDL_RendererFlip flip) {
    Key k{tex, src, bitsOf(dst.w), bitsOf(dst.h), angle, int(flip)};
    auto [it, fresh] = kept_.try_emplace(k);
    Kept& kept = it->second;
    kept.used = true;
    if (fresh || kept.failed || (!kept.copy && !build(k, tex, dst, kept))) {
        SDL_RenderCopyExF(r_, tex, &src, &dst, angle, nullptr, flip);
        return;
    }
    // SDL places the turned copy from the whole pixels of the target rectangle's corner.
    TextureState state(tex);
    state.setOn(kept.copy, state.blend == SDL_BLENDMODE_NONE ? SDL_BLENDMODE_BLEND : state.blend);
    int x = int(dst.x) - kept.marginX, y = int(dst.y) - kept.marginY;
    for (const SDL_Rect& b : kept.bands) {
        SDL_FRect to{float(x + b.x), float(y + b.y), float(b.w), float(b.h)};
        SDL_RenderCopyF(r_, kept.copy, &b, &to);
    }
}

// The turned copy as SDL makes it, drawn without blending onto a cleared texture with room around
// the target rectangle for the turn, then read back to find the bands worth copying.
bool TurnedCopies::build(const Key& k, SDL_Texture* tex, const SDL_FRect& dst, Kept& kept) {
    int w = int(dst.w), h = int(dst.h);
    double rad = k.angle * M_PI / 180, c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    kept.marginX = std::max(0, int(std::ceil((w * c + h * s - w) / 2))) + 2;
    kept.marginY = std::max(0, int(std::ceil((w * s + h * c - h) / 2))) + 2;
    int cw = w + 2 * kept.marginX + 1, ch = h + 2 * kept.marginY + 1;
    size_t bytes = size_t(cw) * size_t(ch) * 4;
    if (w <= 0 || h <= 0 || bytes_ + bytes > kBudgetBytes) return false;  // tried again next time

    Uint32 format = 0;
    SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr);
    SDL_Texture* copy = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_TARGET, cw, ch);
    if (!copy) {
        kept.failed = true;
        return false;
    }
    SDL_Texture* before = SDL_GetRenderTarget(r_);
    Uint8 dr, dg, db, da;
    SDL_GetRenderDrawColor(r_, &dr, &dg, &db, &da);
    TextureState state(tex);
    std::vector<uint32_t> px(size_t(cw) * size_t(ch));
    bool ok = SDL_SetRenderTarget(r_, copy) == 0;
    if (ok) {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
        SDL_RenderClear(r_);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_FRect at{float(kept.marginX), float(kept.marginY), dst.w, dst.h};
        ok = SDL_RenderCopyExF(r_, tex, &k.src, &at, k.angle, nullptr, SDL_RendererFlip(k.flip)) == 0 &&
             SDL_RenderReadPixels(r_, nullptr, format, px.data(), cw * 4) == 0;
        state.setOn(tex, state.blend);
    }
    SDL_SetRenderTarget(r_, before);
    SDL_SetRenderDrawColor(r_, dr, dg, db, da);
    const SDL_PixelFormatEnum alphaFormats[] = {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888,
                                                SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_BGRA8888};
    uint32_t alphaMask = 0;
    for (SDL_PixelFormatEnum f : alphaFormats)
        if (format == Uint32(f)) {
            int bpp;
            Uint32 rm, gm, bm;
            SDL_PixelFormatEnumToMasks(f, &bpp, &rm, &gm, &bm, &alphaMask);
        }
    if (!ok || !alphaMask) {
        SDL_DestroyTexture(copy);
        kept.failed = true;
        return false;
    }

    // A texel whose alpha is 0 changes nothing when blended or added, so only the columns between
    // the first and the last other texel of each band are copied.
    for (int y0 = 0; y0 < ch; y0 += kBandRows) {
        int rows = std::min(kBandRows, ch - y0), x0 = cw, x1 = -1;
        for (int y = y0; y < y0 + rows; ++y) {
            const uint32_t* row = px.data() + size_t(y) * size_t(cw);
            int a = 0;
            while (a < x0 && !(row[a] & alphaMask)) ++a;
            int b = cw - 1;
            while (b > x1 && !(row[b] & alphaMask)) --b;
            x0 = std::min(x0, a);
            x1 = std::max(x1, b);
        }
        if (x1 >= x0) kept.bands.push_back({x0, y0, x1 - x0 + 1, rows});
    }
    kept.copy = copy;
    kept.bytes = bytes;
    bytes_ += bytes;
    return true;
}

void TurnedCopies::forget(SDL_Texture* tex) {
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (it->first.tex == tex) {
            release(it->second);
            it = kept_.erase(it);
        } else {
            ++it;
        }
    }
}

void TurnedCopies::endFrame() {
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (!it->second.used) {
            release(it->second);
            it = kept_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

}  // namespace engine
