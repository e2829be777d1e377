// o_hammock: the hammock of the island, hung on the trees it overlaps when it is created; it
// takes over their drawing so that they squash and stretch with it. It looks broken until the
// hammock upgrade is bought (global.hammock_available); the story director repairs it on camera
// (hammock_repair: a white flash, a spring, debris and a new colour from the colour bag) and lays
// the player into it (set_player and reset_player). Using it starts the sleep scene. Each of its
// three colours is a set of six sprites: its own two looks and the four of the player lying in
// it, which it hands to the player's sprite set.
//
// Invariant: global.hammock_color is 0, 1 or 2, and the colour bag never holds the current
// colour once a repair has refilled it.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"

namespace game::hammock {

constexpr double kRange = 64;
constexpr int32_t kColours = 3;
// The flash's steps to one full white.
constexpr double kFlashSteps = 12;

// A colour from the bag (none from an empty bag); an emptied bag is refilled with the other two
// colours in ascending order.
void DrawColourFromBag() {
  const bool is_bag = bool(f_is_array(global[v_hammock_colors]));
  const Value len = is_bag ? f_array_length(global[v_hammock_colors]) : Value(0);
  if (len > 0) {
    const Value i = f_irandom(len - 1);
    global[v_hammock_color] = global[v_hammock_colors][i];
    f_array_delete(global[v_hammock_colors], i, 1);
  }
  if (len > 1) return;
  // A bag that is no array starts afresh rather than failing on the first push.
  if (!is_bag) global[v_hammock_colors] = tsl::NewArray();
  for (int32_t colour = 0; colour < kColours; ++colour)
    if (Value(colour) != global[v_hammock_color]) f_array_push(global[v_hammock_colors], colour);
}

}  // namespace game::hammock

// The colour sets: 0 red, 1 green, 2 blue.
TSL_CONSTRUCTOR(___struct___220_40_tsl_Object_o_hammock_Create_0) {
  self[v_idle] = s_hammock_0_idle;
  self[v_destroy] = s_hammock_0_destroy;
  self[v_get_up] = s_hammock_0_get_up;
  self[v_bed_jump] = s_hammock_0_bed_jump;
  self[v_sleep_01] = s_hammock_0_sleep_01;
  self[v_sleep_02] = s_hammock_0_sleep_02;
}
TSL_CONSTRUCTOR(___struct___221_40_tsl_Object_o_hammock_Create_0) {
  self[v_idle] = s_hammock_1_idle;
  self[v_destroy] = s_hammock_1_destroy;
  self[v_get_up] = s_hammock_1_get_up;
  self[v_bed_jump] = s_hammock_1_bed_jump;
  self[v_sleep_01] = s_hammock_1_sleep_01;
  self[v_sleep_02] = s_hammock_1_sleep_02;
}
TSL_CONSTRUCTOR(___struct___222_40_tsl_Object_o_hammock_Create_0) {
  self[v_idle] = s_hammock_2_idle;
  self[v_destroy] = s_hammock_2_destroy;
  self[v_get_up] = s_hammock_2_get_up;
  self[v_bed_jump] = s_hammock_2_bed_jump;
  self[v_sleep_01] = s_hammock_2_sleep_01;
  self[v_sleep_02] = s_hammock_2_sleep_02;
}
// The sleep request handed to the story director.
TSL_CONSTRUCTOR(___struct___223_40_anon_40_1793_40_tsl_Object_o_hammock_Create_0) {
  self[v_state] = "sleep"_s;
}

namespace game::hammock {

// set_sprites(): the current colour's set; the player takes its four sleeping sprites.
TSL_SCRIPT_IN(game::hammock, anon_40_898_40_tsl_Object_o_hammock_Create_0) {
  self[v_sprites] = self[v_all_sprites][global[v_hammock_color]];
  if (!f_instance_exists(par_player)) return;
  const Value player_sprites = par_player[v_sprites];
  for (const tsl::Variable* field : {&v_bed_jump, &v_get_up, &v_sleep_01, &v_sleep_02})
    player_sprites[*field] = self[v_sprites][*field];
}

// set_player(): the player lies in the hammock at the hammock's offset; its sprites show the
// hammock, so the hammock hides its own.
TSL_SCRIPT_IN(game::hammock, anon_40_1226_40_tsl_Object_o_hammock_Create_0) {
  par_player[v_player_xoffset] = self[v_player_xoffset];
  par_player[v_player_yoffset] = self[v_player_yoffset];
  self[v_do_draw_self] = false;
}

// reset_player(): the player out of the hammock.
TSL_SCRIPT_IN(game::hammock, anon_40_1381_40_tsl_Object_o_hammock_Create_0) {
  par_player[v_player_xoffset] = 0;
  par_player[v_player_yoffset] = 0;
  self[v_do_draw_self] = true;
}

// can_interact(): the hammock bought, no screen, transition or scene under way, the player neither
// asleep nor in a scene. Any number of sleeps.
TSL_SCRIPT_IN(game::hammock, anon_40_1587_40_tsl_Object_o_hammock_Create_0) {
  return !global[v_transitioning] && !global[v_skill_tree_ui] && bool(global[v_hammock_available]) &&
         !global[v_in_cutscene] && par_player[v_state] != "sleep"_s && par_player[v_state] != "cutscene"_s;
}

// when_interact(): the sleep scene starts; the guide arrow fades.
TSL_SCRIPT_IN(game::hammock, anon_40_1793_40_tsl_Object_o_hammock_Create_0) {
  f_instance_create_depth(
      0, 0, 0, o_cutscene_setup,
      tsl::New(tsl_Script____struct___223_40_anon_40_1793_40_tsl_Object_o_hammock_Create_0));
  self[v_lerp_guide_arrow_goal] = 0;
}

// hammock_repair(): whole again, with its sound, a white flash, a squash, debris and a new colour.
TSL_SCRIPT_IN(game::hammock, anon_40_1950_40_tsl_Object_o_hammock_Create_0) {
  self[v_state] = "idle"_s;
  game::hub::RepairShow(self);
  DrawColourFromBag();
  self[v_set_sprites]();
}

// draw_trees(x, y, alpha, white): each attached tree placed at its offset from (x, y) and drawn.
TSL_SCRIPT_IN(game::hammock, anon_40_3372_40_tsl_Object_o_hammock_Create_0, x, y, alpha, white) {
  for (Value i = 0; i < self[v_trees_attached_n]; ++i) {
    tsl::With(self[v_trees_attached][i], [&] {
      tsl::Holder& tree = tsl::Context::Innermost()->Self();
      tree[v_x] = x + tree[v_tree_xoffset];
      tree[v_y] = y + tree[v_tree_yoffset];
      tree[v_self_draw](alpha, white);
    });
  }
}

// The trees under the hammock at its creation stop drawing themselves and keep their offsets.
void AttachTrees(tsl::Holder& self) {
  self[v_trees_attached] = tsl::NewArray();
  self[v_trees_attached_n] = 0;
  const Value list = f_ds_list_create();
  const Value count = f_instance_place_list(self[v_x], self[v_y], par_tree, list, false);
  for (Value i = 0; i < count; ++i) {
    const Value tree = f_ds_list_find_value(list, i);
    tree[v_do_draw_self] = false;
    tree[v_tree_xoffset] = tree[v_x] - self[v_x];
    tree[v_tree_yoffset] = tree[v_y] - self[v_y];
    f_array_push(self[v_trees_attached], tree);
    self[v_trees_attached_n] += 1;
  }
  f_ds_list_destroy(list);
}

TSL_EVENT_IN(game::hammock, o_hammock, Create, 0) {
  self[v_state] = "idle"_s;
  self[v_do_draw_self] = true;
  self[v_all_sprites] =
      tsl::NewArray({tsl::New(tsl_Script____struct___220_40_tsl_Object_o_hammock_Create_0),
                     tsl::New(tsl_Script____struct___221_40_tsl_Object_o_hammock_Create_0),
                     tsl::New(tsl_Script____struct___222_40_tsl_Object_o_hammock_Create_0)});
  self[v_set_sprites] = tsl::Method(tsl_Script_anon_40_898_40_tsl_Object_o_hammock_Create_0, self);
  self[v_set_player] = tsl::Method(tsl_Script_anon_40_1226_40_tsl_Object_o_hammock_Create_0, self);
  self[v_reset_player] = tsl::Method(tsl_Script_anon_40_1381_40_tsl_Object_o_hammock_Create_0, self);
  self[v_player_xoffset] = 0;
  self[v_player_yoffset] = 0;
  self[v_set_sprites]();
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_1587_40_tsl_Object_o_hammock_Create_0, self);
  self[v_when_interact] = tsl::Method(tsl_Script_anon_40_1793_40_tsl_Object_o_hammock_Create_0, self);
  self[v_hammock_repair] = tsl::Method(tsl_Script_anon_40_1950_40_tsl_Object_o_hammock_Create_0, self);
  AttachTrees(self);
  self[v_draw_trees] = tsl::Method(tsl_Script_anon_40_3372_40_tsl_Object_o_hammock_Create_0, self);
  f_event_inherited();
  self[v_receive_camera_focus] = true;
  game::hub::RestSprings(self);
  self[v_range] = kRange;
  self[v_range_xoffset] = 0;
  self[v_range_yoffset] = 0;
}

TSL_EVENT_IN(game::hammock, o_hammock, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  game::hub::StepSprings(self);
  // Until the first sleep the guide arrow shows the way to a revealed, bought hammock.
  if (!global[v_has_played_hammock_cutscene] && global[v_hammock_available] &&
      global[v_has_revealed_hammock] && !global[v_in_cutscene])
    self[v_lerp_guide_arrow_goal] = 1;
  if (!global[v_hammock_available]) self[v_state] = "destroy"_s;
  if (self[v_state] == "idle"_s)
    self[v_sprite_index] = self[v_sprites][v_idle];
  else if (self[v_state] == "destroy"_s)
    self[v_sprite_index] = self[v_sprites][v_destroy];
  f_event_inherited();
}

// In the hammock's own frame (origin at the hammock, scaled by its spring): the trees, their white
// silhouette, the hammock outlined (unless the player lies in it) and its own white silhouette.
TSL_EVENT_IN(game::hammock, o_hammock, Draw, 0) {
  const Value xs = self[v_imagexscale] * self[v_springxscale];
  const Value ys = self[v_imageyscale] * self[v_springyscale];
  const Value white = self[v_delay_white] / kFlashSteps * self[v_image_alpha];
  const Value world = f_matrix_get(kMatrixWorld);
  f_matrix_set(kMatrixWorld, f_matrix_build(self[v_x], self[v_y], 0, 0, 0, 0, xs, ys, 1));
  self[v_draw_trees](0, 0, self[v_image_alpha], 0);
  if (white > 0) {
    f_gpu_set_fog(true, kWhite, 0, 1);
    self[v_draw_trees](0, 0, white, white);
    f_gpu_set_fog(false, kWhite, 0, 1);
  }
  const game::hub::SpriteDraw body{.sprite = self[v_sprite_index],
                                   .frame = self[v_image_index],
                                   .x = 0,
                                   .y = 0,
                                   .angle = self[v_image_angle],
                                   .colour = self[v_image_blend],
                                   .alpha = self[v_image_alpha]};
  if (self[v_do_draw_self]) game::hub::DrawOutlined(sh_outline, body, self[v_lerp_selected]);
  if (white > 0) game::hub::DrawWhite(body, white);
  f_matrix_set(kMatrixWorld, world);
}

}  // namespace game::hammock
