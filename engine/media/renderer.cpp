#include "engine/media/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/log.h"
#include "engine/core/stage.h"
#include "engine/media/turned_copies.h"

namespace engine {

// --- DrawContext -------------------------------------------------------------------------------

void DrawContext::drawQuad(Texture* tex, const DrawVertex (&q)[4], const AffineTransform& toWorld,
                           BlendMode blend, bool solid) {
    AffineTransform m = worldToTarget_ * toWorld;
    float iw = tex && tex->pixelWidth() > 0 ? 1.0f / float(tex->pixelWidth()) : 0;
    float ih = tex && tex->pixelHeight() > 0 ? 1.0f / float(tex->pixelHeight()) : 0;
    Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m.apply(q[i].pos);
        v[i] = {p.x, p.y, q[i].color, q[i].uv.x * iw, q[i].uv.y * ih};
    }
    // SDL's software renderer draws an upright quad as a plain rectangle copy, which cannot
    // mirror or turn the picture. A quad that is upright on the target but whose picture runs
    // another way (flipped, turned by 180 degrees, a turned sheet frame) is moved off the upright
    // by a fraction of a pixel so that it is drawn as the two triangles it is.
    bool upright = v[0].y == v[1].y && v[0].x == v[2].x;
    bool sameWay = (v[1].x - v[0].x) * (v[1].u - v[0].u) > 0 && v[1].v == v[0].v &&
                   (v[2].y - v[0].y) * (v[2].v - v[0].v) > 0 && v[2].u == v[0].u;
    if (tex && upright && !sameWay) v[3].x += 1.0f / 1024;
    draws_.push_back({tex, blend, solid, z_, verts_.size()});
    for (int i : {0, 1, 2, 2, 1, 3}) verts_.push_back(v[i]);
}

void DrawContext::drawRect(Texture* tex, const Rect& t, const Rect& l, const AffineTransform& toWorld,
                           Rgba color, BlendMode blend, bool solid) {
    const DrawVertex q[4] = {
        {{l.getMinX(), l.getMinY()}, {t.getMinX(), t.getMaxY()}, color},
        {{l.getMaxX(), l.getMinY()}, {t.getMaxX(), t.getMaxY()}, color},
        {{l.getMinX(), l.getMaxY()}, {t.getMinX(), t.getMinY()}, color},
        {{l.getMaxX(), l.getMaxY()}, {t.getMaxX(), t.getMinY()}, color},
    };
    drawQuad(tex, q, toWorld, blend, solid);
}

// --- Renderer ----------------------------------------------------------------------------------

namespace {

// Straight-alpha pictures: "premultiplied" sprites are composited as normal alpha.
SDL_BlendMode sdlBlend(BlendMode m) {
    return m == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

}  // namespace

// Children with local z below 0, the node itself, then the rest; opacity multiplies down.
void Renderer::visit(DrawContext& ctx, Node* node, const AffineTransform& parentToWorld,
                     float parentOpacity) {
    if (!node->isVisible()) return;
    AffineTransform toWorld = parentToWorld * node->toParentTransform();
    float opacity = parentOpacity * float(node->getOpacity()) / 255.0f;
    std::vector<Node*> kids = node->sortedChildren();
    size_t k = 0;
    for (; k < kids.size() && kids[k]->zOrder() < 0; ++k) visit(ctx, kids[k], toWorld, opacity);
    ctx.z_ = node->drawLayer();
    node->draw(ctx, toWorld, uint8_t(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255)));
    for (; k < kids.size(); ++k) visit(ctx, kids[k], toWorld, opacity);
}

Renderer::Renderer(SDL_Renderer* target, Lifetime lifetime)
    : r_(target), lasting_(lifetime == Lifetime::Lasting) {
    SDL_RendererInfo info{};
    if (r_ && SDL_GetRendererInfo(r_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            takesRgba_ = takesRgba_ || info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32;
    }
    if (r_ && software_) turned_ = std::make_unique<TurnedCopies>(r_);
}

Renderer::~Renderer() {
    for (auto& [p, c] : copies_) drop(c);
}

void Renderer::destroy(SDL_Texture* t) {
    if (!t) return;
    if (turned_) turned_->forget(t);
    SDL_DestroyTexture(t);
}

void Renderer::drop(Copy& c) {
    if (Texture* t = c.tex.get(); t && c.normal && lasting_) t->copyGone();
    destroy(c.normal);
    destroy(c.white);
}

AffineTransform Renderer::exactFit(Size design, int widthPx, int heightPx) {
    float sx = design.width > 0 ? float(widthPx) / design.width : 1;
    float sy = design.height > 0 ? float(heightPx) / design.height : 1;
    return {sx, 0, 0, -sy, 0, float(heightPx)};
}

void Renderer::drawTree(Node* root, const AffineTransform& worldToTarget,
                        const AffineTransform& parentToWorld, float parentOpacity) {
    if (!root || !r_) return;
    DrawContext ctx;
    ctx.worldToTarget_ = worldToTarget;
    visit(ctx, root, parentToWorld, parentOpacity);
    flush(ctx);
    SDL_RenderFlush(r_);
}

void Renderer::drawScene(Scene* scene, float blackness) {
    if (!r_) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r_, &w, &h);
    if (turned_) turned_->endFrame();  // what the last frame drew stays kept
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    Size design{640, 960};
    Stage* d = Stage::instance();
    if (d && d->surface()) design = d->surface()->designSize();
    drawTree(scene, exactFit(design, w, h));
    if (blackness > 0) {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, uint8_t(std::lround(std::min(blackness, 1.0f) * 255)));
        SDL_RenderFillRect(r_, nullptr);
    }
    sweep();
}

namespace {

// SDL's software renderer draws textured triangles pixel by pixel through a slow general path.
// A quad that is a turned rectangle (no shear) with the picture's rectangle upright in it and one
// colour is the same as SDL's rotating copy, which is many times faster; this finds its figures.
bool asTurnedCopy(const DrawContext::Vertex* q, int texW, int texH, SDL_Rect& src, SDL_FRect& dst,
                  double& angle, SDL_RendererFlip& flip) {
    const DrawContext::Vertex &bl = q[0], &br = q[1], &tl = q[2], &tr = q[5];
    if (!(bl.color == br.color && bl.color == tl.color && bl.color == tr.color)) return false;
    if (br.v != bl.v || tl.u != bl.u) return false;  // the picture turned inside the quad
    float ex = br.x - bl.x, ey = br.y - bl.y, ux = tl.x - bl.x, uy = tl.y - bl.y;
    float w = std::hypot(ex, ey), h = std::hypot(ux, uy);
    if (w < 1e-3f || h < 1e-3f || std::fabs(ex * ux + ey * uy) > 1e-3f * w * h) return false;  // sheared
    float u0 = std::min(bl.u, br.u) * float(texW), v0 = std::min(bl.v, tl.v) * float(texH);
    src = {int(std::lround(u0)), int(std::lround(v0)), int(std::lround(std::fabs(br.u - bl.u) * float(texW))),
           int(std::lround(std::fabs(tl.v - bl.v) * float(texH)))};
    if (src.w <= 0 || src.h <= 0) return false;
    // Picture x runs along bottom-left to bottom-right; its top is towards the top-left corner.
    angle = std::atan2(ey, ex) * 180 / M_PI;
    bool mirrored = ex * uy - ey * ux > 0;  // y grows downwards on the target
    int f = SDL_FLIP_NONE;
    if (br.u < bl.u) f |= SDL_FLIP_HORIZONTAL;
    if ((tl.v > bl.v) != mirrored) f |= SDL_FLIP_VERTICAL;
    flip = SDL_RendererFlip(f);
    float cx = (bl.x + tr.x) / 2, cy = (bl.y + tr.y) / 2;
    dst = {cx - w / 2, cy - h / 2, w, h};
    return true;
}

}  // namespace

void Renderer::flush(DrawContext& ctx) {
    static_assert(sizeof(DrawContext::Vertex) == sizeof(SDL_Vertex) &&
                  offsetof(DrawContext::Vertex, color) == offsetof(SDL_Vertex, color) &&
                  offsetof(DrawContext::Vertex, u) == offsetof(SDL_Vertex, tex_coord));
    auto& draws = ctx.draws_;
    std::stable_sort(draws.begin(), draws.end(), [](const auto& a, const auto& b) { return a.z < b.z; });
    auto submit = [this](SDL_Texture* t) {
        if (!batch_.empty())
            SDL_RenderGeometry(r_, t, reinterpret_cast<const SDL_Vertex*>(batch_.data()), int(batch_.size()),
                               nullptr, 0);
        batch_.clear();
    };
    for (size_t i = 0; i < draws.size();) {
        const DrawContext::Draw& first = draws[i];
        size_t j = i + 1;
        while (j < draws.size() && draws[j].tex == first.tex && draws[j].blend == first.blend &&
               draws[j].solid == first.solid)
            ++j;
        SDL_Texture* t = first.tex ? textureFor(first.tex, first.solid) : nullptr;
        if (first.tex && !t) {
            i = j;
            continue;
        }
        // An opaque picture drawn at full opacity needs no blending (a plain copy is much cheaper).
        bool opaque = t && first.tex->isOpaque() && first.blend != BlendMode::Additive;
        for (size_t k = i; k < j && opaque; ++k)
            for (size_t v = 0; v < 6 && opaque; ++v) opaque = ctx.verts_[draws[k].first + v].color.a == 255;
        if (t)
            SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : sdlBlend(first.blend));
        else
            SDL_SetRenderDrawBlendMode(r_, sdlBlend(first.blend));
        for (size_t k = i; k < j; ++k) {
            const DrawContext::Vertex* q = &ctx.verts_[draws[k].first];
            SDL_Rect src;
            SDL_FRect dst;
            double angle = 0;
            SDL_RendererFlip flip = SDL_FLIP_NONE;
            // Upright quads too: SDL would turn them into the same copy itself, but from the
            // normalised texture positions, whose rounding can make the source a texel narrower
            // than the target and send the copy down SDL's far slower scaling path.
            if (software_ && t &&
                asTurnedCopy(q, first.tex->pixelWidth(), first.tex->pixelHeight(), src, dst, angle, flip)) {
                submit(t);
                SDL_SetTextureColorMod(t, q[0].color.r, q[0].color.g, q[0].color.b);
                SDL_SetTextureAlphaMod(t, q[0].color.a);
                if (angle == 0 && flip == SDL_FLIP_NONE)
                    SDL_RenderCopyF(r_, t, &src, &dst);
                else
                    turned_->draw(t, src, dst, angle, flip);
                SDL_SetTextureColorMod(t, 255, 255, 255);
                SDL_SetTextureAlphaMod(t, 255);
            } else {
                batch_.insert(batch_.end(), q, q + 6);
            }
        }
        submit(t);
        i = j;
    }
    draws.clear();
    ctx.verts_.clear();
}

SDL_Texture* Renderer::textureFor(Texture* tex, bool solid) {
    if (!tex || tex->pixelWidth() <= 0 || tex->pixelHeight() <= 0 || !r_) return nullptr;
    Copy& c = copies_[tex];
    if (c.tex.get() != tex || c.version != tex->version()) {
        drop(c);
        c = Copy{WeakRef<Texture>(tex), tex->version()};
    }
    SDL_Texture*& slot = solid ? c.white : c.normal;
    if (slot || c.failed) return slot;

    // The picture is written once, straight into the texture: in the target's own ARGB order for
    // the software renderer (its copies then need no conversion), as it is where the GPU takes RGBA.
    int w = tex->pixelWidth(), h = tex->pixelHeight();
    const PictureBytes& rgba = tex->pixels();
    if (rgba.size() != size_t(w) * h * 4) {  // its file could not be decoded again (logged)
        c.failed = true;
        return nullptr;
    }
    bool direct = !software_ && takesRgba_ && !solid;
    Uint32 format = direct ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB8888;
    auto write = [&](void* dst, int pitch) {
        if (!solid)
            return SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4, format, dst, pitch) ==
                   0;
        for (int y = 0; y < h; ++y) {
            const uint8_t* in = rgba.data() + size_t(y) * w * 4;
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst) + size_t(y) * pitch);
            for (int x = 0; x < w; ++x) out[x] = uint32_t(in[x * 4 + 3]) << 24 | 0xFFFFFFu;
        }
        return true;
    };
    bool ok = false;
    if (direct) {
        slot = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_STATIC, w, h);
        ok = slot && SDL_UpdateTexture(slot, nullptr, rgba.data(), w * 4) == 0;
    } else if (software_) {
        slot = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
        void* dst = nullptr;
        int pitch = 0;
        ok = slot && SDL_LockTexture(slot, nullptr, &dst, &pitch) == 0;
        if (ok) {
            ok = write(dst, pitch);
            SDL_UnlockTexture(slot);
        }
    } else {
        std::vector<uint8_t> staged(rgba.size());
        slot = SDL_CreateTexture(r_, format, SDL_TEXTUREACCESS_STATIC, w, h);
        ok = slot && write(staged.data(), w * 4) &&
             SDL_UpdateTexture(slot, nullptr, staged.data(), w * 4) == 0;
    }
    if (!ok) {
        log("renderer: cannot upload %s (%dx%d): %s", tex->key().c_str(), w, h, SDL_GetError());
        destroy(slot);
        slot = nullptr;
        c.failed = true;
        return nullptr;
    }
    SDL_SetTextureScaleMode(slot, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    if (!lasting_)
        tex->drawnWithoutACopy();
    else if (!solid)
        tex->copyMade();
    else
        tex->letGoOfPixels();  // (its white copy was made from them)
    return slot;
}

void Renderer::sweep() {
    for (auto it = copies_.begin(); it != copies_.end();) {
        Texture* t = it->second.tex.get();
        if (!t || (t->isKeptAsideOnly() && t->holdsPixels())) {
            drop(it->second);
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::dropCopiesKeptAside() {
    for (auto it = copies_.begin(); it != copies_.end();) {
        Texture* t = it->second.tex.get();
        if (!t || (t->isKeptAside() && !t->isShared())) {
            drop(it->second);
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
