#include "tests/app/transition/Scene_Probe.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

#include "game/Game_Names.h"

namespace scene_probe {
namespace {

constinit tsl::Function f_audio_listener_get_data{"audio_listener_get_data"};
constinit tsl::Function f_variable_global_get{"variable_global_get"};
constexpr int32_t kListener = 0;

// The controller's End Steps (counted from the run's first) at which the light and the first
// text appear, once the dive shows (its first 49 frames are black) and the player is there, and at
// which the second hit merges into the first.
constexpr int32_t kAppear = 60;
constexpr int32_t kMerge = kAppear + 10;
// The light: in the middle of the view, a red ellipse twice as tall as it is wide.
constexpr double kLightScale = 0.2, kLightXScale = 0.5;
constexpr int32_t kRed = 255;
constexpr int32_t kTextColour = 0xFFFFFF;
constexpr int32_t kFirstHit = 7, kSecondHit = 5;
constexpr int32_t kRight = 1;
// The flight of a text: its speed eases away; once nearly still it fades by this much a step.
constexpr double kSlowing = 0.1, kStill = 0.5, kFading = 0.05;

// The sprites' blend, which leaves their own colours.
constexpr int32_t kWhite = 0xFFFFFF;

bool g_on = false;
bool g_listener_only = false;
bool g_sprites = false;
bool g_sprites_shown = false;
int32_t g_steps = 0;

// The listener's position, where the dump shows it.
void RecordListener() {
  const Value data = f_audio_listener_get_data(kListener);
  if (data == -1) return;
  f_variable_global_set("probe_listener_x"_s, f_ds_map_find_value(data, "x"_s));
  f_variable_global_set("probe_listener_y"_s, f_ds_map_find_value(data, "y"_s));
  f_ds_map_destroy(data);
}

// The managed particle systems watched: every system a holder has named is remembered (in the
// global probe_seen_systems), one that no longer exists is forgotten, and the count of those left,
// the systems still alive whether or not a holder names them, goes into probe_live_systems.
void WatchSystems() {
  Value seen = f_variable_global_get("probe_seen_systems"_s);
  if (!f_is_array(seen)) {
    seen = tsl::NewArray();
    f_variable_global_set("probe_seen_systems"_s, seen);
  }
  const Value holders = global[v_part_system_holders];
  for (int32_t i = 0; f_is_array(holders) && i < f_array_length(holders).Int(); ++i) {
    const Value id = holders[i][v_id];
    bool known = false;
    for (int32_t k = 0; k < f_array_length(seen).Int() && !known; ++k) known = seen[k] == id;
    if (!known) f_array_push(seen, id);
  }
  for (int32_t k = 0; k < f_array_length(seen).Int(); ++k) {
    if (f_part_system_exists(seen[k])) continue;
    f_array_delete(seen, k, 1);
    --k;
  }
  f_variable_global_set("probe_live_systems"_s, f_array_length(seen));
}

// The run-time sprites' shapes, once, when they are to be shown.
void RecordSprites() {
  if (g_sprites_shown || g_steps < kShowSprites || !f_instance_exists(par_player)) return;
  g_sprites_shown = true;
  const Value shapes = tsl::NewArray();
  for (const Value& sprite : {Value(global[v_magma_jellyfish_explosion_sprite_01]),
                              Value(global[v_magma_jellyfish_explosion_sprite_02]),
                              Value(global[v_magma_jellyfish_explosion_sprite_03]),
                              Value(par_player[v_pie_ui_sprite]), Value(par_player[v_pie_icon_ui_sprite])})
    f_array_push(shapes, tsl::NewStruct({{v_image_number, f_sprite_get_number(sprite)},
                                         {v_width, f_sprite_get_width(sprite)},
                                         {v_height, f_sprite_get_height(sprite)},
                                         {v_xoffset, f_sprite_get_xoffset(sprite)},
                                         {v_yoffset, f_sprite_get_yoffset(sprite)}}));
  f_variable_global_set("probe_sprites"_s, shapes);
}

// The texts' upkeep: each flies along its direction, slows, then fades; a faded one is removed.
void FlyTexts() {
  const Value texts = global[v_text_vfxs];
  for (int32_t i = 0; i < f_array_length(texts).Int(); ++i) {
    const Value text = texts[i];
    text[v_x] += f_dcos(text[v_dir]) * text[v_vel];
    text[v_y] -= f_dsin(text[v_dir]) * text[v_vel];
    text[v_vel] = f_lerp(text[v_vel], 0, kSlowing);
    if (text[v_vel] < kStill) text[v_image_alpha] -= kFading;
    if (text[v_image_alpha] > 0) continue;
    f_array_delete(texts, i, 1);
    --i;
  }
}

}  // namespace

void Configure() {
  const char* form = std::getenv("SCENE_PROBE");
  g_on = form != nullptr;
  g_listener_only = g_on && std::string_view(form) == "listener";
  g_sprites = g_on && std::string_view(form) == "sprites";
}

void AddFunctionLinks(std::vector<script::LinkName*>& r_table) {
  r_table.push_back(f_audio_listener_get_data.Link());
  r_table.push_back(f_variable_global_get.Link());
}

void EndStep() {
  if (!g_on) return;
  RecordListener();
  WatchSystems();
  if (g_listener_only) return;
  ++g_steps;
  if (g_sprites) return RecordSprites();
  if (!f_instance_exists(par_player)) return;
  if (g_steps == kAppear) {
    // Hidden before its Create, so that only the Create can make it show.
    const Value light = f_instance_create_depth(global[v_cam_x] + global[v_camera_width] / 2,
                                                global[v_cam_y] + global[v_camera_height] / 2, 0, par_light,
                                                tsl::NewStruct({{v_visible, false}}));
    light[v_light_scale] = kLightScale;
    light[v_light_xscale] = kLightXScale;
    light[v_light_color] = kRed;
    create_text_vfx(par_player, kFirstHit, kRight, kTextColour, false);
  }
  if (g_steps == kMerge)
    create_text_vfx(par_player, kSecondHit, kRight, kTextColour, false, global[v_text_vfxs][0]);
  FlyTexts();
}

void DrawGui() {
  if (!g_sprites_shown) return;
  f_draw_set_colour(kPanelColour);
  f_draw_rectangle(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, false);
  f_draw_set_colour(kWhite);
  const Value ring = global[v_magma_jellyfish_explosion_sprite_01];
  for (size_t i = 0; i < std::size(kRingFrames); ++i)
    f_draw_sprite_ext(ring, kRingFrames[i], kRingsX + int32_t(i) * kRingsApart, kRingsY, 1, 1, 0, kWhite, 1);
  const Value pie = par_player[v_pie_icon_ui_sprite];
  for (size_t i = 0; i < std::size(kPieFrames); ++i)
    f_draw_sprite_ext(pie, kPieFrames[i], kPiesX + int32_t(i) * kPiesApart, kPiesY, 1, 1, 0, kWhite, 1);
}

}  // namespace scene_probe
