// scr_inventory's panel: inventory_draw draws one inventory as a grid of slot frames on a
// background stretched to fit, then every stocked slot's jellyfish (recoloured for its rarity,
// flashing white, rainbow ones under an animated overlay), then every number and slot effect, so
// that numbers lie over jellyfish and jellyfish over frames.
//
// Invariants: each slot's centre (_xx, _yy) is written by the frame pass and read by the later
// passes of the same call; the calling instance's inventory_total_w and inventory_total_h hold
// the size of its last complete panel (a culled panel or a closed player panel reports nothing);
// the text alignment is left and top whenever the call returns.
//
// Threads: main thread only, like all game code.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::inventory_draw {

// Panel styles: the player's panels, the stations' (with a progress pie), the results screen's,
// and the storage's.
enum class InventoryDrawStyle { Player = 0, Station = 1, Results = 2, Storage = 3 };

constexpr int32_t kAlignCentre = 1, kAlignReset = -1;
constexpr int32_t kRed = 255;
constexpr int32_t kPieColour = 6094647;    // (55, 255, 92)
constexpr int32_t kFullColour = 16775680;  // (0, 250, 255): a slot at its capacity
// Draw GUI, Draw GUI Begin and Draw GUI End: the events that draw in GUI pixels.
constexpr int32_t kDrawGui = 64, kDrawGuiBegin = 74, kDrawGuiEnd = 75;
constexpr double kGap = 4, kPad = 10, kOneColumnWidening = 28, kTwoColumnWidening = 14;
constexpr double kCullMargin = 16;
// The open-inventory guide: its place on the panel's top edge and its slide.
constexpr double kGuideDx = 20, kGuideDy = 7, kGuideSlide = 32;
constexpr double kFlashFrames = 12;
constexpr double kShown = 0.01;
// The rainbow overlay: the margin of the alpha stamp around the panel, the jellyfish's stamp and
// the overlay's frame period.
constexpr double kRainbowMargin = 64, kRainbowStamp = 0.9, kRainbowFramePeriod = 24;
constexpr int32_t kRainbowType = 3;
constexpr int32_t kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendInvDestAlpha = 8;

// The panel's layout in the space being drawn.
struct Panel {
  Value slot_w, slot_h, gap;
  int32_t cols = 0, rows = 0;
  Value extra, pad_x, pad_y;
  Value w, h, px, py;
  Value x0, y0;
};

// The grid's shape: one of columns and rows may be -1 or 0 and follow from the slot count.
void Shape(Panel& r_panel, const Value& p_slots, const Value& p_columns, const Value& p_rows) {
  Value cols = p_columns, rows = p_rows;
  if (p_columns == -1 || p_columns == 0) {
    cols = f_ceil(p_slots / p_rows);
    rows = f_min(p_slots, p_rows);
  }
  if (p_rows == -1 || p_rows == 0) {
    cols = f_min(p_slots, p_columns);
    rows = f_ceil(p_slots / p_columns);
  }
  r_panel.cols = cols.Int();
  r_panel.rows = rows.Int();
}

Panel InventoryDrawLayout(const Value& p_inventory, const Value& p_columns, const Value& p_rows,
                          const Value& p_scale, InventoryDrawStyle p_style, bool p_is_player) {
  Panel panel;
  panel.slot_w = f_sprite_get_width(p_inventory[v_slot_sprite]) * p_scale;
  panel.slot_h = f_sprite_get_height(p_inventory[v_slot_sprite]) * p_scale;
  panel.gap = kGap * p_scale;
  Shape(panel, p_inventory[v_slot_number], p_columns, p_rows);
  const Value grid_w = panel.slot_w * panel.cols + panel.gap * (panel.cols - 1);
  const Value grid_h = panel.slot_h * panel.rows + panel.gap * (panel.rows - 1);
  panel.pad_x = kPad * p_scale;
  panel.pad_y = kPad * p_scale;
  panel.extra = 0;
  const bool widened =
      p_style == InventoryDrawStyle::Results || (p_style == InventoryDrawStyle::Player && p_is_player);
  if (widened && panel.cols <= 2)
    panel.extra = (panel.cols <= 1 ? kOneColumnWidening : kTwoColumnWidening) * p_scale;
  panel.pad_x += panel.extra;
  panel.w = grid_w + 2 * panel.pad_x;
  panel.h = grid_h + 2 * panel.pad_y;
  return panel;
}

// Whether a room-space panel anchored at (x, y) lies wholly more than 16 pixels outside the view.
bool Culled(const Panel& p_panel, const Value& p_x, const Value& p_y, const Value& p_halign,
            const Value& p_valign) {
  const Value ax = p_halign / 2 + 0.5, ay = p_valign / 2 + 0.5;
  const Value cx = global[v_cam_x], cy = global[v_cam_y];
  return p_x < cx - (p_panel.w * (1 - ax) + kCullMargin) ||
         p_x > cx + global[v_camera_width] + (p_panel.w * ax + kCullMargin) ||
         p_y < cy - (p_panel.h * (1 - ay) + kCullMargin) ||
         p_y > cy + global[v_camera_height] + (p_panel.h * ay + kCullMargin);
}

// Every slot in use in grid order, with its index.
template <typename Visit>
void ForEachSlot(const Panel& p_panel, const Value& p_inventory, Visit&& p_visit) {
  for (int32_t row = 0; row < p_panel.rows; ++row)
    for (int32_t col = 0; col < p_panel.cols; ++col) {
      const int32_t index = row * p_panel.cols + col;
      if (Value(index) >= p_inventory[v_slot_number]) continue;
      p_visit(Value(p_inventory[v_slots][index]), index, row, col);
    }
}

// The open-inventory guide on the player's panel: the input's glyph on its key frame, sliding up
// into place with the player's guide.
void DrawGuide(const Panel& p_panel, const Value& p_alpha) {
  const Value map = o_input[v_current_map];
  const Value glyph = Value(f_struct_get_from_hash(map, f_variable_get_hash("open_inventory"_s)))[v_sprite];
  if (glyph == -1) return;
  const Value gx = p_panel.px + kGuideDx;
  const Value gy =
      p_panel.py - p_panel.h / 2 + kGuideDy + kGuideSlide * (1 - par_player[v_lerp_guide_inventory]);
  f_draw_sprite_ext(s_inventory_guide_key, 0, gx, gy, 1, 1, 0, kWhite, p_alpha);
  f_draw_sprite_ext(glyph, 0, gx, gy - f_sprite_get_height(s_inventory_guide_key) / 2 - 1, 1, 1, 0, kWhite,
                    p_alpha);
}

// The rainbow overlay over one jellyfish: the panel's area stamped with the draw alpha, the
// jellyfish stamped lower, and the overlay added only where the stamp is low.
void DrawRainbow(const Panel& p_panel, const Value& p_slot, const Value& p_xs, const Value& p_ys,
                 const Value& p_alpha) {
  const Value sprite = p_slot[v_jellyfish][v_sprite];
  f_gpu_set_colorwriteenable(false, false, false, true);
  f_draw_rectangle(p_panel.px - p_panel.w / 2 - kRainbowMargin, p_panel.py - p_panel.h / 2 - kRainbowMargin,
                   p_panel.px + p_panel.w / 2 + kRainbowMargin, p_panel.py + p_panel.h / 2 + kRainbowMargin,
                   false);
  f_gpu_set_colorwriteenable(true, true, true, true);
  f_gpu_set_colorwriteenable(false, false, false, true);
  f_gpu_set_blendenable(false);
  f_gpu_set_alphatestenable(true);
  f_draw_sprite_ext(sprite, 0, p_slot[v__xx], p_slot[v__yy], p_xs, p_ys, 0, kRed,
                    1 - p_alpha * kRainbowStamp + 0.01);
  f_gpu_set_colorwriteenable(true, true, true, true);
  f_gpu_set_alphatestenable(false);
  f_gpu_set_blendenable(true);
  f_gpu_set_blendmode_ext(kBlendInvDestAlpha, kBlendOne);
  f_gpu_set_alphatestenable(true);
  f_draw_sprite_ext(global[v_rainbow_jellyfish_sprite], f_floor(global[v_time] / kRainbowFramePeriod),
                    p_slot[v__xx], p_slot[v__yy], p_xs, p_ys, 0, kWhite, 1);
  f_gpu_set_alphatestenable(false);
  f_gpu_set_blendmode_ext(kBlendSrcAlpha, kBlendInvSrcAlpha);
}

// One stocked slot's pie (stations), jellyfish, white flash and rainbow overlay.
void InventoryDrawDrawJellyfish(const Panel& p_panel, const Value& p_slot, int32_t p_index,
                                const Value& p_scale, const Value& p_alpha, InventoryDrawStyle p_style,
                                const Value& p_progress, const Value& p_pie, const Value& p_pie_frames) {
  const Value stack = p_slot[v_jellyfish];
  if (stack[v_id] == -1 || !(p_slot[v_show_quantity] > 0)) return;
  const Value xs = p_slot[v_xscl] * p_slot[v_spring_xscl] * p_scale;
  const Value ys = p_slot[v_yscl] * p_slot[v_spring_yscl] * p_scale;
  const Value x = p_slot[v__xx], y = p_slot[v__yy];
  if (p_index <= 0 && p_style == InventoryDrawStyle::Station && p_progress > 0)
    f_draw_sprite_ext(p_pie, p_progress * (p_pie_frames - 1), x, y, 1, 1, 0, kPieColour, p_alpha);
  const bool recoloured = stack[v_type] > 0;
  if (recoloured) jellyfish_set_shader(stack[v_type]);
  f_draw_sprite_ext(stack[v_sprite], 0, x, y, xs, ys, 0, kWhite, p_alpha);
  if (recoloured) jellyfish_reset_shader();
  if (p_slot[v_delay_white] > 0) {
    f_gpu_set_fog(true, kWhite, 0, 1);
    f_draw_sprite_ext(stack[v_sprite], 0, x, y, xs, ys, 0, kWhite,
                      p_alpha * p_slot[v_delay_white] / kFlashFrames);
    f_gpu_set_fog(false, kWhite, 0, 1);
  }
  if (stack[v_type] == kRainbowType) DrawRainbow(p_panel, p_slot, xs, ys, p_alpha);
}

// One slot's number (white, or the full colour at the capacity; glowing white while it flashes)
// at its lower right corner, and its particle effect drawn here.
void InventoryDrawDrawNumber(const Panel& p_panel, const Value& p_slot, const Value& p_capacity,
                             const Value& p_scale, const Value& p_alpha) {
  const Value q = p_slot[v_show_quantity];
  const Value tx = p_slot[v__xx] + p_panel.slot_w / 2;
  const Value ty = p_slot[v__yy] + p_panel.slot_h / 2;
  if (Value(p_slot[v_jellyfish][v_id]) != -1 && q > 0) {
    const Value text = f_string_format(q, 1, 0);
    const Value nx = p_slot[v_number_xscl] * p_scale, ny = p_slot[v_number_yscl] * p_scale;
    draw_text_outline(tx, ty, text, nx, ny, q >= p_capacity ? kFullColour : kWhite, undefined, p_alpha);
    if (p_slot[v_delay_number_white] > 0)
      draw_text_outline(tx, ty, text, nx, ny, kWhite, kWhite,
                        p_alpha * p_slot[v_delay_number_white] / kFlashFrames, undefined, kWhite);
  }
  const Value part = p_slot[v_part];
  if (f_part_system_exists(part)) {
    f_part_system_position(part, p_slot[v__xx], p_slot[v__yy]);
    f_part_system_drawit(part);
    f_part_system_color(part, kWhite, p_alpha);
  } else {
    p_slot[v_part] = -1;
  }
}

// inventory_draw(inventory, x, y, columns, rows, halign, valign, scale, alpha, style = 3,
// progress = 1, is_player = false): the inventory as a panel anchored at (x, y); reports its size
// to the calling instance.
TSL_SCRIPT_IN(game::inventory_draw, inventory_draw, inventory, x, y, columns, rows, halign, valign, scale,
              alpha, style, progress, is_player) {
  const InventoryDrawStyle kind =
      style.IsUndefined() ? InventoryDrawStyle::Storage : InventoryDrawStyle(style.Int());
  if (progress.IsUndefined()) progress = 1;
  const bool player = !is_player.IsUndefined() && bool(is_player);
  draw_set_align(kAlignCentre, kAlignCentre);
  const Value event = global[v_event_number];
  const bool gui = event == kDrawGuiBegin || event == kDrawGui || event == kDrawGuiEnd;
  const Value pie = kind == InventoryDrawStyle::Station ? Value(self[v_pie_ui_sprite]) : Value(-1);
  const Value pie_frames =
      kind == InventoryDrawStyle::Station ? Value(self[v_pie_ui_sprite_number]) : Value(0);
  Panel panel = InventoryDrawLayout(inventory, columns, rows, scale, kind, player);
  if (!gui && Culled(panel, x, y, halign, valign)) {
    draw_set_align(kAlignReset, kAlignReset);
    return;
  }
  panel.px = x - panel.w * halign / 2;
  panel.py = y - panel.h * valign / 2;
  const Value bg = inventory[v_bg_sprite];
  const Value bx = panel.w / (f_sprite_get_width(bg) * scale) * scale;
  const Value by = panel.h / (f_sprite_get_height(bg) * scale) * scale;
  if (kind == InventoryDrawStyle::Player)
    f_draw_sprite_ext(bg, 0, panel.px - self[v_shadow_xoffset], panel.py + self[v_shadow_yoffset], bx, by, 0,
                      kBlack, alpha);
  f_draw_sprite_ext(bg, 0, panel.px, panel.py, bx, by, 0, kWhite, alpha);
  panel.x0 = panel.px - panel.w / 2 + panel.pad_x + panel.slot_w / 2;
  panel.y0 = panel.py - panel.h / 2 + panel.pad_y + panel.slot_h / 2;
  ForEachSlot(panel, inventory, [&](const Value& slot, int32_t, int32_t row, int32_t col) {
    slot[v__xx] = panel.x0 + (panel.slot_w + panel.gap) * col;
    slot[v__yy] = panel.y0 + (panel.slot_h + panel.gap) * row;
    f_draw_sprite_ext(inventory[v_slot_sprite], 0, slot[v__xx], slot[v__yy], scale, scale, 0, kWhite, alpha);
  });
  if (kind == InventoryDrawStyle::Player && player) DrawGuide(panel, alpha);
  if (kind == InventoryDrawStyle::Player && player && !global[v_player_inventory_open] &&
      par_player[v_inventory_camera_offset] <= kShown) {
    draw_set_align(kAlignReset, kAlignReset);
    return;
  }
  ForEachSlot(panel, inventory, [&](const Value& slot, int32_t index, int32_t, int32_t) {
    InventoryDrawDrawJellyfish(panel, slot, index, scale, alpha, kind, progress, pie, pie_frames);
  });
  const Value capacity = inventory[v_slot_capacity];
  ForEachSlot(panel, inventory, [&](const Value& slot, int32_t, int32_t, int32_t) {
    InventoryDrawDrawNumber(panel, slot, capacity, scale, alpha);
  });
  self[v_inventory_total_w] = panel.w - 2 * panel.extra;
  self[v_inventory_total_h] = panel.h;
  draw_set_align(kAlignReset, kAlignReset);
}

}  // namespace game::inventory_draw
