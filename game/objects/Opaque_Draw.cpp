// The unblended draw of an opaque picture (Opaque_Draw.h).
#include "game/objects/Opaque_Draw.h"

#include "game/Game_Names.h"

namespace game {

OpaqueDrawScope::OpaqueDrawScope() : m_unblended(f_draw_get_alpha() == 1 && f_gpu_get_blendenable()) {
  if (m_unblended) f_gpu_set_blendenable(false);
}

OpaqueDrawScope::~OpaqueDrawScope() {
  if (m_unblended) f_gpu_set_blendenable(true);
}

}  // namespace game
