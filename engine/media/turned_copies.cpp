#include "engine/media/turned_copies.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace engine {

namespace {

constexpr int kBandRows = 16;
constexpr int kLargest = 8192;  // the largest sizes turned here (16.16 positions stay in range)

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

// The box a turn of a w x h picture about (cx, cy) fills, as SDL's software renderer finds it: the
// turned centres of the corner pixels, rounded outwards. The products of the sine and the cosine
// round, so the box depends on whether SDL's build fused one of each pair into its sum (compilers do
// where the processor can, and the arm64 build of SDL does): the box is given only where the three
// ways agree, which is nearly always. (This file is compiled without contraction, CMakeLists.txt,
// so each way is evaluated as written here.)
bool turnedBox(int w, int h, float cxf, float cyf, double sine, double cosine, SDL_Rect& box) {
    const double cx = cxf, cy = cyf;
    const double xs[2] = {0.5 - cx, (w - 0.5) - cx}, ys[2] = {0.5 - cy, (h - 0.5) - cy};
    SDL_Rect ways[3];
    for (int way = 0; way < 3; ++way) {
        double minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int corner = 0; corner < 4; ++corner) {
            const double sx = xs[corner & 1], sy = ys[corner >> 1];
            double dx, dy;
            if (way == 0) {  // as written
                dx = cosine * sx - sine * sy;
                dy = sine * sx + cosine * sy;
            } else if (way == 1) {  // the first product fused
                dx = std::fma(cosine, sx, -(sine * sy));
                dy = std::fma(sine, sx, cosine * sy);
            } else {  // the second
                dx = std::fma(-sine, sy, cosine * sx);
                dy = std::fma(cosine, sy, sine * sx);
            }
            dx += cx;
            dy += cy;
            minX = corner == 0 ? dx : std::min(minX, dx);
            maxX = corner == 0 ? dx : std::max(maxX, dx);
            minY = corner == 0 ? dy : std::min(minY, dy);
            maxY = corner == 0 ? dy : std::max(maxY, dy);
        }
        const int x0 = int(std::floor(minX)), y0 = int(std::floor(minY));
        ways[way] = {x0, y0, int(std::ceil(maxX)) - x0, int(std::ceil(maxY)) - y0};
    }
    box = ways[0];
    return SDL_RectEquals(&ways[0], &ways[1]) && SDL_RectEquals(&ways[0], &ways[2]);
}

// Whether i * v is exact in a double for every whole |i| <= 65536 and every v = n + 0.5 - c (n
// whole, c the float) with |v| <= most: then every way of evaluating the turn's sums of fixed-point
// products gives the same. v moves in steps of the float's last place (or halves).
bool productsExact(float c, double most) {
    int e = 0;
    std::frexp(c, &e);
    const double step = std::min(0.5, std::ldexp(1.0, e - 24));
    return c > 0 && most / step < 68719476736.0;  // 2^36: 36 + 17 bits fit in 53
}

// n texels of a turned row, from 16.16 source position (sx, sy) on in steps: the picture's row by
// rows, its column by columns (or the column itself where the picture is not scaled across). Kept
// out of line: inlined into the turn, the loop runs short of registers (the turned frame is slower).
[[gnu::noinline]] void copyRun(uint32_t* __restrict out, int n, Uint32 sx, Uint32 stepX, Uint32 sy, Uint32 stepY,
             const uint32_t* const* __restrict rows, const Uint32* __restrict columns) {
    if (columns)
        for (int k = 0; k < n; ++k, sx += stepX, sy += stepY) out[k] = rows[sy >> 16][columns[sx >> 16]];
    else
        for (int k = 0; k < n; ++k, sx += stepX, sy += stepY) out[k] = rows[sy >> 16][sx >> 16];
}

// Narrows [lo, hi] to the whole k with 0 <= a + k * d < limit.
void narrow(int64_t a, int64_t d, int64_t limit, int& lo, int& hi) {
    auto floorDiv = [](int64_t n, int64_t m) { return n / m - ((n % m != 0) && ((n < 0) != (m < 0))); };
    auto ceilDiv = [&](int64_t n, int64_t m) { return -floorDiv(-n, m); };
    if (d == 0) {
        if (a < 0 || a >= limit) hi = lo - 1;
        return;
    }
    const int64_t first = d > 0 ? ceilDiv(-a, d) : ceilDiv(a - (limit - 1), -d);
    const int64_t last = d > 0 ? floorDiv(limit - 1 - a, d) : floorDiv(a, -d);
    lo = int(std::max<int64_t>(lo, first));
    hi = int(std::min<int64_t>(hi, last));
}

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
    if (scratch_) SDL_DestroyTexture(scratch_);
}

size_t TurnedCopies::keptCopies() const {
    return size_t(std::count_if(kept_.begin(), kept_.end(), [](const auto& e) { return e.second.copy; }));
}

// Leaves the map entry in place; zeroing bytes means a second call subtracts nothing.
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
        // Drawn this way for the first time (or no copy to be had): turned afresh.
        if (!turn(tex, src, dst, angle, flip)) SDL_RenderCopyExF(r_, tex, &src, &dst, angle, nullptr, flip);
        return;
    }
    // Drawn this way before: from the kept copy. SDL places the turned copy from the whole pixels
    // of the target rectangle's corner.
    TextureState state(tex);
    state.setOn(kept.copy, state.blend == SDL_BLENDMODE_NONE ? SDL_BLENDMODE_BLEND : state.blend);
    int x = int(dst.x) - kept.marginX, y = int(dst.y) - kept.marginY;
    for (const SDL_Rect& b : kept.bands) {
        SDL_FRect to{float(x + b.x), float(y + b.y), float(b.w), float(b.h)};
        SDL_RenderCopyF(r_, kept.copy, &b, &to);
    }
}

// SDL's software renderer turns a picture by copying its rectangle, scaled to the target size by
// nearest neighbour, into a fresh surface; turning that into another fresh, cleared surface the size
// of the turned box, in 16.16 fixed-point steps from each row's start; and blending the whole box
// onto the target. The same copy is made here, only over each row's pixels that fall on the picture
// (and on the viewport), into one scratch texture kept from draw to draw, and blended by SDL's own
// copy in bands of rows cut to those pixels; the rest of a band is transparent, as SDL's cleared
// surface is. Only the common case: a nearest-scaled ARGB picture, blended or added, turned by an
// angle that is not a multiple of 90 degrees, on a renderer without scaling; the rest is SDL's.
bool TurnedCopies::turn(SDL_Texture* tex, const SDL_Rect& srcIn, const SDL_FRect& dst, double angle,
                        SDL_RendererFlip flip) {
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(r_, &scaleX, &scaleY);
    Uint32 format = 0;
    int access = 0, texW = 0, texH = 0;
    SDL_ScaleMode scaleMode = SDL_ScaleModeLinear;
    if (scaleX != 1 || scaleY != 1 || SDL_QueryTexture(tex, &format, &access, &texW, &texH) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || access != SDL_TEXTUREACCESS_STREAMING ||
        SDL_GetTextureScaleMode(tex, &scaleMode) != 0 || scaleMode != SDL_ScaleModeNearest)
        return false;
    TextureState state(tex);
    // Without blending SDL copies the turned texels as they are, which for the opaque pictures the
    // renderer draws so is blending; modulated, it applies the modulation before scaling, its own way.
    if (state.blend == SDL_BLENDMODE_NONE && (state.r & state.g & state.b & state.a) == 255)
        state.blend = SDL_BLENDMODE_BLEND;
    if (state.blend != SDL_BLENDMODE_BLEND && state.blend != SDL_BLENDMODE_ADD) return false;
    if (!(std::fabs(angle) < 1e9) || int(angle / 90) == angle / 90) return false;
    if (!(std::fabs(dst.x) < 1e6f && std::fabs(dst.y) < 1e6f && dst.w < kLargest && dst.h < kLargest))
        return false;
    const int w = int(dst.w), h = int(dst.h);  // SDL's whole-pixel target rectangle
    if (w <= 0 || h <= 0) return false;
    SDL_Rect whole{0, 0, texW, texH}, src;
    if (!SDL_IntersectRect(&srcIn, &whole, &src)) return true;  // SDL draws nothing either
    if (src.w > kLargest || src.h > kLargest) return false;

    // The box and the fixed-point steps, in SDL's order of operations: about the float target
    // rectangle's middle, with the sine and cosine from SDL's own functions.
    const float cxf = dst.w / 2.0f, cyf = dst.h / 2.0f;
    const double rad = angle * (M_PI / 180.0), sine = SDL_sin(rad), cosine = SDL_cos(rad);
    SDL_Rect box;
    if (!turnedBox(w, h, cxf, cyf, sine, cosine, box)) return false;
    const int isin = int(-sine * 65536.0), icos = int(cosine * 65536.0);
    const int icx = int(double(cxf) * 65536.0), icy = int(double(cyf) * 65536.0);
    const double srcX = box.x + 0.5 - double(cxf);
    const double mostY = std::max(std::fabs(box.y + 0.5 - double(cyf)), std::fabs(box.y + box.h - 0.5 - double(cyf)));
    if (!productsExact(cxf, std::fabs(srcX)) || !productsExact(cyf, mostY)) return false;

    // Only the part of the box on the viewport is made (SDL's copy drops the rest).
    SDL_Rect view;
    SDL_RenderGetViewport(r_, &view);
    const int placeX = int(dst.x) + box.x, placeY = int(dst.y) + box.y;
    const int vx0 = std::max(0, -placeX), vx1 = std::min(box.w, view.w - placeX);
    const int vy0 = std::max(0, -placeY), vy1 = std::min(box.h, view.h - placeY);
    if (vx0 >= vx1 || vy0 >= vy1) return true;
    const int outW = vx1 - vx0, outH = vy1 - vy0;

    // The scaled picture's texel (x, y) is the source's (columns[x], rows[y]), as SDL's nearest
    // scaling picks them (without scaling, the same texels).
    void* srcPixels = nullptr;
    int srcPitch = 0;
    if (SDL_LockTexture(tex, nullptr, &srcPixels, &srcPitch) != 0) return false;
    SDL_UnlockTexture(tex);  // (a software texture's pixels stay where they are)
    const auto* srcBytes = static_cast<const uint8_t*>(srcPixels);
    const Uint32 incX = Uint32((src.w << 16) / w), incY = Uint32((src.h << 16) / h);
    const bool scaledX = src.w != w;
    columns_.resize(scaledX ? size_t(w) : 0);
    for (size_t x = 0; x < columns_.size(); ++x) columns_[x] = Uint32(src.x) + ((incX / 2 + Uint32(x) * incX) >> 16);
    rows_.resize(size_t(h));
    for (int y = 0; y < h; ++y)
        rows_[size_t(y)] = reinterpret_cast<const uint32_t*>(
                               srcBytes + size_t(Uint32(src.y) + ((incY / 2 + Uint32(y) * incY) >> 16)) * size_t(srcPitch)) +
                           (scaledX ? 0 : src.x);
    // The turn reads the picture across its rows, which the processor cannot fetch ahead; read once
    // in order first, it comes from the cache (this halves the turn's time).
    uint32_t sum = 0;
    for (int y = 0; y < src.h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(srcBytes + size_t(src.y + y) * size_t(srcPitch)) + src.x;
        for (int x = 0; x < src.w; x += 16) sum += row[x];
    }
    warmed_ = sum;

    if (outW > scratchW_ || outH > scratchH_) {
        if (scratch_) SDL_DestroyTexture(scratch_);
        scratchW_ = std::max(scratchW_, outW);
        scratchH_ = std::max(scratchH_, outH);
        scratch_ = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, scratchW_, scratchH_);
        if (!scratch_) {
            scratchW_ = scratchH_ = 0;
            return false;
        }
    }
    void* outPixels = nullptr;
    int outPitch = 0;
    const SDL_Rect all{0, 0, outW, outH};
    if (SDL_LockTexture(scratch_, &all, &outPixels, &outPitch) != 0) return false;

    // Each row's span of box pixels whose 16.16 source position falls on the picture: SDL's test
    // per pixel, solved for the row's ends. A mirrored copy reads column w-1-x for column x: the
    // same steps backwards from the far end.
    const int64_t limitX = int64_t(w) << 16, limitY = int64_t(h) << 16;
    const Uint32 stepX = Uint32(flip & SDL_FLIP_HORIZONTAL ? -icos : icos);
    const Uint32 stepY = Uint32(flip & SDL_FLIP_VERTICAL ? -isin : isin);
    const size_t pitch = size_t(outPitch) / 4;
    struct Span {
        int lo, hi, sdx, sdy;  // the columns on the picture; the 16.16 position of the row's first pixel
    } spans[kBandRows];
    bands_.clear();
    for (int y0 = vy0; y0 < vy1; y0 += kBandRows) {
        const int rows = std::min(kBandRows, vy1 - y0);
        int bandLo = vx1, bandHi = vx0 - 1;
        for (int i = 0; i < rows; ++i) {
            const double srcY = box.y + (y0 + i) + 0.5 - double(cyf);
            Span& s = spans[i];
            s = {vx0, vx1 - 1, int((icos * srcX - isin * srcY) + icx - 32768), int((isin * srcX + icos * srcY) + icy - 32768)};
            narrow(s.sdx, icos, limitX, s.lo, s.hi);
            narrow(s.sdy, isin, limitY, s.lo, s.hi);
            if (s.lo <= s.hi) {
                bandLo = std::min(bandLo, s.lo);
                bandHi = std::max(bandHi, s.hi);
            }
        }
        if (bandLo > bandHi) continue;
        uint32_t* band = static_cast<uint32_t*>(outPixels) + size_t(y0 - vy0) * pitch - vx0;
        for (int i = 0; i < rows; ++i) {
            const Span& s = spans[i];
            uint32_t* out = band + size_t(i) * pitch;
            if (s.lo > s.hi) {
                std::fill(out + bandLo, out + bandHi + 1, 0u);
                continue;
            }
            std::fill(out + bandLo, out + s.lo, 0u);
            std::fill(out + s.hi + 1, out + bandHi + 1, 0u);
            // (Positions on the span are never negative: unsigned, they index without widening.)
            Uint32 sx = Uint32(s.sdx + s.lo * icos), sy = Uint32(s.sdy + s.lo * isin);
            if (flip & SDL_FLIP_HORIZONTAL) sx = Uint32(limitX - 1) - sx;
            if (flip & SDL_FLIP_VERTICAL) sy = Uint32(limitY - 1) - sy;
            copyRun(out + s.lo, s.hi - s.lo + 1, sx, stepX, sy, stepY, rows_.data(),
                    scaledX ? columns_.data() : nullptr);
        }
        bands_.push_back({bandLo - vx0, y0 - vy0, bandHi - bandLo + 1, rows});
    }
    SDL_UnlockTexture(scratch_);

    state.setOn(scratch_, state.blend);
    for (const SDL_Rect& b : bands_) {
        SDL_FRect to{float(placeX + vx0 + b.x), float(placeY + vy0 + b.y), float(b.w), float(b.h)};
        SDL_RenderCopyF(r_, scratch_, &b, &to);
    }
    ++freshTurns_;
    return true;
}

// The turned copy as SDL makes it, drawn without blending onto a cleared texture with room around
// the target rectangle for the turn, then read back to find the bands worth copying.
bool TurnedCopies::build(const Key& k, SDL_Texture* tex, const SDL_FRect& dst, Kept& kept) {
    int w = int(dst.w), h = int(dst.h);
    double rad = k.angle * M_PI / 180, c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    // The margin is half of what the turned bounding box exceeds the rectangle by, plus 2 spare
    // pixels. For 100x100 at 45 degrees the box is about 141.4 wide, so the margin is 21 + 2 = 23
    // and the copy is 147x147, or 86436 bytes.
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
    // Saved before the changes below, since tex belongs to the caller and must come back with its
    // own modulation and blend mode.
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
    // Stays 0 for a format not in the list; the transparent texels could not be told apart then,
    // so the picture is left to SDL.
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
        // The range starts out empty (x0 past the end, x1 before the start). With 147 rows the
        // tenth band has only 3.
        int rows = std::min(kBandRows, ch - y0), x0 = cw, x1 = -1;
        for (int y = y0; y < y0 + rows; ++y) {
            const uint32_t* row = px.data() + size_t(y) * size_t(cw);
            int a = 0;
            while (a < x0 && !(row[a] & alphaMask)) ++a;
            // Stopping at x1, which is -1 at first, keeps a fully transparent row from reading
            // before its start and leaves the range unchanged.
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

// Clearing used here gives an entry until the next call to be drawn again; if it is not, that call
// frees it.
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
