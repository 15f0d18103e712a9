#include "engine/media/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/director.h"
#include "engine/core/log.h"

namespace engine {

// --- DrawContext -------------------------------------------------------------------------------

void DrawContext::drawQuad(Texture2D* tex, const DrawVertex (&q)[4], const AffineTransform& toWorld,
                           BlendMode blend, bool solid) {
    AffineTransform m = worldToTarget_ * toWorld;
    float iw = tex && tex->getPixelsWide() > 0 ? 1.0f / float(tex->getPixelsWide()) : 0;
    float ih = tex && tex->getPixelsHigh() > 0 ? 1.0f / float(tex->getPixelsHigh()) : 0;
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

void DrawContext::drawRect(Texture2D* tex, const Rect& t, const Rect& l, const AffineTransform& toWorld,
                           Color4B color, BlendMode blend, bool solid) {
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
SDL_BlendMode sdlBlend(BlendMode m) { return m == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

}  // namespace

// Children with local z below 0, the node itself, then the rest; opacity multiplies down.
void Renderer::visit(DrawContext& ctx, Node* node, const AffineTransform& parentToWorld, float parentOpacity) {
    if (!node->isVisible()) return;
    AffineTransform toWorld = parentToWorld * node->getNodeToParentTransform();
    float opacity = parentOpacity * float(node->getOpacity()) / 255.0f;
    std::vector<Node*> kids = node->sortedChildren();
    size_t k = 0;
    for (; k < kids.size() && kids[k]->getLocalZOrder() < 0; ++k) visit(ctx, kids[k], toWorld, opacity);
    ctx.z_ = node->getGlobalZOrder();
    node->draw(ctx, toWorld, uint8_t(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255)));
    for (; k < kids.size(); ++k) visit(ctx, kids[k], toWorld, opacity);
}

Renderer::Renderer(SDL_Renderer* target) : r_(target) {
    SDL_RendererInfo info{};
    if (r_ && SDL_GetRendererInfo(r_, &info) == 0) software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

Renderer::~Renderer() {
    for (auto& [p, c] : copies_) {
        if (c.normal) SDL_DestroyTexture(c.normal);
        if (c.white) SDL_DestroyTexture(c.white);
    }
}

AffineTransform Renderer::exactFit(Size design, int pixelsWide, int pixelsHigh) {
    float sx = design.width > 0 ? float(pixelsWide) / design.width : 1;
    float sy = design.height > 0 ? float(pixelsHigh) / design.height : 1;
    return {sx, 0, 0, -sy, 0, float(pixelsHigh)};
}

void Renderer::drawTree(Node* root, const AffineTransform& worldToTarget, const AffineTransform& parentToWorld,
                        float parentOpacity) {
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
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    Size design{640, 960};
    Director* d = Director::getInstance();
    if (d && d->getOpenGLView()) design = d->getOpenGLView()->getDesignResolutionSize();
    drawTree(scene, exactFit(design, w, h));
    if (blackness > 0) {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, uint8_t(std::lround(std::min(blackness, 1.0f) * 255)));
        SDL_RenderFillRect(r_, nullptr);
    }
    sweep();
}

void Renderer::flush(DrawContext& ctx) {
    static_assert(sizeof(DrawContext::Vertex) == sizeof(SDL_Vertex) &&
                  offsetof(DrawContext::Vertex, color) == offsetof(SDL_Vertex, color) &&
                  offsetof(DrawContext::Vertex, u) == offsetof(SDL_Vertex, tex_coord));
    auto& draws = ctx.draws_;
    std::stable_sort(draws.begin(), draws.end(), [](const auto& a, const auto& b) { return a.z < b.z; });
    for (size_t i = 0; i < draws.size();) {
        const DrawContext::Draw& first = draws[i];
        batch_.clear();
        size_t j = i;
        for (; j < draws.size() && draws[j].tex == first.tex && draws[j].blend == first.blend &&
               draws[j].solid == first.solid;
             ++j)
            batch_.insert(batch_.end(), ctx.verts_.begin() + ptrdiff_t(draws[j].first),
                          ctx.verts_.begin() + ptrdiff_t(draws[j].first + 6));
        SDL_Texture* t = first.tex ? textureFor(first.tex, first.solid) : nullptr;
        if (!first.tex || t) {
            if (t)
                SDL_SetTextureBlendMode(t, sdlBlend(first.blend));
            else
                SDL_SetRenderDrawBlendMode(r_, sdlBlend(first.blend));
            SDL_RenderGeometry(r_, t, reinterpret_cast<const SDL_Vertex*>(batch_.data()), int(batch_.size()),
                               nullptr, 0);
        }
        i = j;
    }
    draws.clear();
    ctx.verts_.clear();
}

SDL_Texture* Renderer::textureFor(Texture2D* tex, bool solid) {
    if (!tex || tex->getPixelsWide() <= 0 || tex->getPixelsHigh() <= 0 || !r_) return nullptr;
    Copy& c = copies_[tex];
    if (c.tex.get() != tex || c.version != tex->version()) {
        if (c.normal) SDL_DestroyTexture(c.normal);
        if (c.white) SDL_DestroyTexture(c.white);
        c = Copy{WeakRef<Texture2D>(tex), tex->version()};
    }
    SDL_Texture*& slot = solid ? c.white : c.normal;
    if (slot || c.failed) return slot;

    int w = tex->getPixelsWide(), h = tex->getPixelsHigh();
    std::vector<uint8_t> rgba = tex->pixels();
    if (solid)
        for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    std::vector<uint8_t> argb(rgba.size());
    slot = SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!slot || SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba.data(), w * 4, SDL_PIXELFORMAT_ARGB8888,
                                   argb.data(), w * 4) != 0 ||
        SDL_UpdateTexture(slot, nullptr, argb.data(), w * 4) != 0) {
        log("renderer: cannot upload %s (%dx%d): %s", tex->key().c_str(), w, h, SDL_GetError());
        if (slot) SDL_DestroyTexture(slot);
        slot = nullptr;
        c.failed = true;
        return nullptr;
    }
    SDL_SetTextureScaleMode(slot, software_ ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    return slot;
}

void Renderer::sweep() {
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (it->second.tex.expired()) {
            if (it->second.normal) SDL_DestroyTexture(it->second.normal);
            if (it->second.white) SDL_DestroyTexture(it->second.white);
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
