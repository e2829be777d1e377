// o_camera_area: a camera area placed in rooms; it declares the offset zone's placement variables
// with their defaults and has no behaviour of its own.

#include "game/Game_Names.h"

TSL_EVENT(o_camera_area, PreCreate, 0) {
  self[v_xoffset] = 0;
  self[v_yoffset] = 0;
  self[v_xorientation_progress] = 0;
  self[v_lerp_progress_min] = 0;
  self[v_lerp_progress_max] = 0;
}
