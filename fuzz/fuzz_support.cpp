/*
 * Steps the stage before clearing, so whatever that last frame logs or loads is cleared too;
 * sheets go before unused textures.
 */
#include "fuzz/fuzz_support.h"

#include "engine/core/files.h"
#include "engine/core/trace.h"
#include "engine/media/sprite.h"
#include "engine/media/texture.h"

namespace fuzzing {

void settle() {
    engine::Stage::instance()->step();
    engine::Trace::get().clear();
    engine::Trace::get().keepNone();
    engine::SpriteSheets::instance()->removeAll();
    engine::TextureStore::instance()->dropUnused();
}

}  // namespace fuzzing
