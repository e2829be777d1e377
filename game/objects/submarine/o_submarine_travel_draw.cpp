// The hub submarine's drawing. Draw: the hull in the room with its trail behind it, outlined while
// selected and flashing white. Draw GUI: the travel screen in GUI pixels while lerp_ui is above
// 0.01: the dimmed backdrop, the title, the main panel with one row per biome (a biome card, then
// a depth card per depth), the confirm panel beside it and the two dialog buttons below. The pass
// also reads the grid's input (gamepad navigation, mouse hover, the confirm press) and advances
// the cards' springs, flashes and unlock countdowns once per drawn frame, unless paused. It
// restores the world matrix, font, alignment, fog and shader it changes.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"
#include "game/objects/submarine/Travel_Screen.h"

namespace game::submarine::travel_draw {

// At or below this lerp_ui the travel screen's pass returns at once, so its input, card springs
// and unlock countdowns stand still too.
constexpr double kClosed = 0.01;
constexpr double kBackdrop = 0.7;
constexpr double kDimFactor = 0.4;
constexpr double kPanelWidth = 300;
// The panel's height before and after the reveal, blended by lerp_reveal: at 0.5 it is 160.
constexpr double kPanelLow = 72, kPanelHigh = 248;
constexpr double kPanelGap = 8;
constexpr double kSlide = 32;
constexpr double kInfoDrop = 10;
constexpr double kTitleAbove = 12;
constexpr double kCardGap = 8, kRowGap = 16, kFirstRow = 32;
constexpr double kConfirmRise = 4;
// The shake covers the last 20 counts before an unlock and grows to at most 4 pixels per axis.
constexpr double kShakeSteps = 20, kShakeAmplitude = 4;
constexpr double kLockedShade = 0.65;
constexpr int32_t kCardFlash = 12;
constexpr double kDepthTextBelow = 5;
constexpr double kSelectorScale = 1.4, kSelectorPulse = 0.1, kPulseDivisor = 6;
constexpr double kButtonsApart = 38, kButtonsBelow = 16;
constexpr int32_t kKeyboardAndMouse = 0;
constexpr int32_t kSoundPriority = 0;
constexpr double kLockedPitchSpread = 0.1;
constexpr double kLockedAngle = 12;
constexpr double kUnlockKick = 1.4;
constexpr int32_t kUnlockFlash = 36;
// The card springs.
constexpr double kCardEase = 0.2, kAngleSpring = 0.8, kAngleRate = 0.3;
// The biome cards: the pop, its decay, the confirmation's ease; the frame's pulse around the card.
constexpr double kHolderEase = 0.3, kPopDecay = 0.2, kPopScale = 1.1;
constexpr double kHolderFrameBase = 4, kHolderFramePulse = 3, kHolderFramePop = 12;
// The card faces' frames.
constexpr int32_t kFace = 0, kFrame = 1, kSilhouette = 2;
constexpr int32_t kAlignLeft = -1, kAlignCentre = 1;

// The sprites' sizes the layout is built on.
struct Cards {
  Value card_w = f_sprite_get_width(s_depth_card);
  Value card_h = f_sprite_get_height(s_depth_card);
  Value biome_card_w = f_sprite_get_width(s_biome_card);
  Value biome_card_h = f_sprite_get_height(s_biome_card);
};

// The grid pass's working values, reset each pass.
struct Grid {
  // -1 stands for no card. It stays so when the mouse is over none, or when Navigate doesn't run.
  Value target_index = -1;
  bool nav_done = false;
  Value first_pending = -1;
  Value grid_row = 0;
  Value row_start = 0;
  Value grid_column = 0;
};

// Squares the linear progress values so that movement starts gently (0.5 gives 0.25). It must run
// before the pass changes anything, because the world matrix and font saved here are what the pass
// later restores.
TravelFrame ComputeFrame(tsl::Holder& self) {
  TravelFrame frame;
  frame.ui_ease = self[v_lerp_ui] * self[v_lerp_ui];
  frame.state_ease = self[v_lerp_state] * self[v_lerp_state];
  frame.confirm_ease = self[v_lerp_confirm] * self[v_lerp_confirm];
  frame.info_alpha = frame.ui_ease * frame.state_ease * frame.confirm_ease;
  frame.saved_world = f_matrix_get(kMatrixWorld);
  frame.previous_font = f_draw_get_font();
  frame.panel_h = f_lerp(kPanelLow, kPanelHigh, self[v_lerp_reveal]);
  const Value panel_shift = (kInfoWidth + kPanelGap) / 2;
  frame.panel_x = global[v_ui_width] / 2 - panel_shift;
  frame.panel_y = global[v_ui_height] / 2 + kSlide * (1 - frame.ui_ease);
  // The terms reduce to the panel's right edge plus the 8 pixel gap plus half of kInfoWidth. With
  // panel_x moved left by panel_shift, the two panels together stay centred on the screen, and
  // info_x is always the screen's centre plus 154.
  frame.info_x =
      frame.panel_x + kPanelWidth / 2 - kInfoWidth / 2 + (kInfoWidth + kPanelGap) / 2 + panel_shift;
  // The confirm panel settles only when the screen, its state and the confirmation have all eased
  // in; while any one of them is at 0 it sits the full 32 pixels lower.
  frame.info_y = global[v_ui_height] / 2 + kInfoDrop +
                 kSlide * (1 - f_min(frame.ui_ease, frame.state_ease) * frame.confirm_ease);
  return frame;
}

// Places one record relative to the panel's centre, since the world matrix adds the panel's
// position. The row is centred as a whole, biome card included. Were depth cards 40 wide, the
// biome card 48 and depths 3, the total would be 120 + 16 + 48 + 8 = 192, slot_xstart -96 + 56 =
// -40, and the card centres -20, 28 and 76, ending at 96.
void Layout(const Value& s, const Cards& p_cards, const TravelFrame& p_frame, const Grid& p_grid) {
  s[v_slots_h_n] = s[v_depth_number];
  s[v_slots_totalw] =
      p_cards.card_w * s[v_slots_h_n] + kCardGap * (s[v_slots_h_n] - 1) + p_cards.biome_card_w + kCardGap;
  s[v_slot_xstart] = -s[v_slots_totalw] / 2 + p_cards.biome_card_w + kCardGap;
  s[v_slot_ystart] = -p_frame.panel_h / 2 + kFirstRow;
  s[v_rest_x] = s[v_slot_xstart] + p_cards.card_w / 2 + (p_cards.card_w + kCardGap) * s[v_depth_index];
  // The row comes from the grid pass's running count, so records must be laid out in list order.
  // The first row's centre is 32 below the panel's top edge and moves with it as the panel grows.
  s[v_rest_y] = s[v_slot_ystart] + (p_cards.card_h + kRowGap) * p_grid.grid_row;
}

// Gamepad navigation: a slot is always selected; left and right wrap within the row, up and down
// move a row and wrap between the first and the last.
void Navigate(tsl::Holder& self, const Value& s, const Value& i, Grid& r_grid) {
  // During "block" only the slots up to depths_to_start_revealing can be reached; otherwise the
  // whole list can.
  const Value limit =
      self[v_reveal_state] == "block"_s ? self[v_depths_to_start_revealing] : self[v_biome_slots_n];
  const Value clamped = f_clamp(self[v_biome_slot_selected_index], 0, limit - 1);
  // A highlighted slot beyond the pad's reach (one chosen in a game whose reveal had played) lets
  // go, so that the pass's hand-over highlights the clamped one instead.
  if (clamped != self[v_biome_slot_selected_index]) self[v_select_biome_slot](-1, false);
  self[v_biome_slot_selected_index] = clamped;
  // GridPass calls this for each slot, but the move is made only on reaching the selected one,
  // when row_start belongs to its row. nav_done stops a second move in the same pass.
  if (r_grid.nav_done || i != self[v_biome_slot_selected_index]) return;
  r_grid.target_index = self[v_biome_slot_selected_index];
  const Value input = o_input;
  const Value dx = input[v_right_menu_pressed] - input[v_left_menu_pressed];
  const Value dy = input[v_down_menu_pressed] - input[v_up_menu_pressed];
  // A horizontal press wins over a vertical one, and opposite directions pressed together cancel
  // out.
  if (dx != 0) {
    // With 3 columns, going left from index 0 gives -1 % 3 = -1, raised to 2; going right from 5
    // gives 0, plus row_start 3 is index 3. Without the correction a negative remainder would
    // leave the row.
    Value r = (r_grid.target_index + dx) % s[v_slots_h_n];
    if (r < 0) r += s[v_slots_h_n];
    r_grid.target_index = r_grid.row_start + r;
  } else if (dy != 0) {
    // With 3 columns and a limit of 9, up from 1 gives -2 and wraps to 7, and down from 7 gives 10
    // and wraps to 1. The column is kept as long as the limit is a multiple of the row length.
    r_grid.target_index += dy * s[v_slots_h_n];
    if (r_grid.target_index < 0)
      r_grid.target_index += limit;
    else if (r_grid.target_index >= limit)
      r_grid.target_index -= limit;
  }
  r_grid.nav_done = true;
}

// A confirm press on the selected card: the dialog's answer on the confirmed one, a confirmation
// on an unlocked one, the locked shake on a locked one. The press is used up either way.
void ConfirmPress(tsl::Holder& self, const Value& s, bool p_mouse_mode) {
  // The dialog buttons are drawn after the grid, so their is_selected here dates from the previous
  // drawn frame. With the mouse, a press on the confirmed card itself counts as yes; with a
  // gamepad and neither button selected, nothing runs.
  if (s[v_is_confirmed]) {
    if (self[v_confirm_button][v_is_selected])
      self[v_confirm_button][v_action]();
    else if (self[v_cancel_button][v_is_selected])
      self[v_cancel_button][v_action]();
    else if (p_mouse_mode)
      self[v_confirm_button][v_action]();
  } else if (s[v_is_unlocked]) {
    // is_unlocked decides here, while the card's look follows is_unlocked_effected, so a card
    // still counting down can be confirmed although it is drawn locked.
    self[v_confirm_biome_slot](s);
  } else {
    f_audio_stop_sound(snd_depth_locked);
    play_sound(snd_depth_locked, kSoundPriority, undefined, kLockedPitchSpread);
    // Only the angle is kicked; AdvanceCard's spring swings it back. From 12 the speed becomes 0.3
    // * -9.6 = -2.88 and the angle 9.12 after one frame.
    s[v_spring_angle] = f_choose(kLockedAngle, -kLockedAngle);
  }
  // Clearing the press keeps later cards in this pass, and the dialog buttons drawn after it, from
  // acting on it as well.
  o_input[v_enter_pressed] = false;
}

// One depth card, as its record's state shows it.
void DrawCard(const Value& s, const Cards& p_cards, const TravelFrame& p_frame) {
  // The drawn place is set even for a hidden card, before the early return, because ParticlePass
  // reads it. The rest place stays untouched by the lift and the shake.
  s[v_slot_x] = s[v_rest_x];
  s[v_slot_y] = s[v_rest_y] - kConfirmRise * s[v_lerp_confirmed];
  if (!global[v_pause] && s[v_delay_unlock] != -1) {
    // The shake grows as the countdown nears 0: at 20 the amplitude is 0, at 10 it is 4 * 0.25 =
    // 1, at 0 it is 4. Above 20 there is none.
    const Value amplitude = s[v_delay_unlock] <= kShakeSteps
                                ? kShakeAmplitude * f_power(1 - s[v_delay_unlock] / kShakeSteps, 2)
                                : Value(0);
    // Each axis draws its distance, then its side.
    const Value shake_x = f_random(amplitude);
    s[v_slot_x] += shake_x * f_choose(-1, 1);
    const Value shake_y = f_random(amplitude);
    s[v_slot_y] += shake_y * f_choose(-1, 1);
  }
  if (!s[v_is_revealed]) return;
  // While a choice is being confirmed, the other cards fade to 40% and the confirmed one keeps
  // full strength.
  s[v_slot_alpha] = s[v_is_confirmed]
                        ? p_frame.ui_ease
                        : f_lerp(p_frame.ui_ease, p_frame.ui_ease * kDimFactor, p_frame.state_ease);
  const Value alpha = s[v_slot_alpha];
  if (f_part_system_exists(s[v_unlock_particle])) {
    f_part_system_position(s[v_unlock_particle], s[v_rest_x] - 2, s[v_rest_y] + 2);
    // Fog from 0 to 1 paints the particles flat black, making them the burst's shadow under the
    // card. It must be switched off again or everything drawn next would be black too.
    f_gpu_set_fog(true, kBlack, 0, 1);
    f_part_system_drawit(s[v_unlock_particle]);
    f_gpu_set_fog(false, kBlack, 0, 1);
  } else {
    s[v_unlock_particle] = -1;
  }
  // The shadow stays at the rest place while the face uses the drawn one, so a confirmed card,
  // raised by up to 4 pixels, uncovers it.
  game::hub::SpriteDraw card{.sprite = s_depth_card,
                             .frame = kSilhouette,
                             .x = s[v_rest_x],
                             .y = s[v_rest_y],
                             .xscale = s[v_xscl],
                             .yscale = s[v_yscl],
                             .angle = s[v_spring_angle],
                             .colour = kBlack,
                             .alpha = alpha};
  game::hub::Draw(card);
  card.frame = kFace;
  card.x = s[v_slot_x];
  card.y = s[v_slot_y];
  card.colour = kWhite;
  game::hub::Draw(card);
  if (s[v_is_unlocked_effected]) {
    game::hub::SpriteDraw icon = card;
    icon.sprite = s[v_depth_icon];
    icon.x = card.x - 1;
    icon.y = card.y + 2;
    icon.colour = kBlack;
    game::hub::Draw(icon);
    game::hub::Draw({.sprite = icon.sprite,
                     .frame = kFace,
                     .x = card.x,
                     .y = card.y,
                     .xscale = card.xscale,
                     .yscale = card.yscale,
                     .angle = card.angle,
                     .colour = kWhite,
                     .alpha = alpha});
  }
  // From here the same record carries the card's frame; the shade, the lock and the flash reuse
  // its place, scale and angle, so that all layers tilt and squash together.
  card.frame = kFrame;
  if (s[v_is_confirmed])
    game::hub::DrawOutlined(sh_outline_confirmed, card, p_frame.ui_ease);
  else
    game::hub::Draw(card);
  if (!s[v_is_unlocked_effected]) {
    game::hub::SpriteDraw shade = card;
    shade.frame = kSilhouette;
    shade.colour = kBlack;
    shade.alpha = alpha * kLockedShade;
    game::hub::Draw(shade);
    game::hub::Draw({.sprite = s_depth_lock,
                     .frame = 0,
                     .x = card.x,
                     .y = card.y,
                     .xscale = card.xscale,
                     .yscale = card.yscale,
                     .angle = card.angle,
                     .colour = kWhite,
                     .alpha = alpha});
  }
  if (s[v_delay_white] > 0) {
    // The flash divides by 12, but an unlock starts it at 36: the ratio stays at 1 or more until
    // the count falls below 12, and only then fades.
    card.frame = kSilhouette;
    game::hub::DrawWhite(card, p_frame.ui_ease * s[v_delay_white] / kCardFlash);
  }
  draw_set_align(kAlignCentre, kAlignCentre);
  // The name hangs from the rest place, so it neither shakes nor rises with the card.
  draw_text_outline(s[v_rest_x], s[v_rest_y] + p_cards.card_h / 2 + kDepthTextBelow, s[v_depth_name], 1,
                    undefined, undefined, undefined, alpha);
  draw_set_align(kAlignLeft, kAlignLeft);
  if (s[v_is_selected]) {
    const Value k =
        kSelectorScale * s[v_selector_scl] + kSelectorPulse * f_dcos(global[v_time] / kPulseDivisor);
    f_draw_sprite_ext(s_selection_frame, 0, card.x, card.y, k, k, s[v_spring_angle], kWhite, p_frame.ui_ease);
  }
}

// One unpaused frame of a card: its springs and flash, and its unlock countdown.
void AdvanceCard(const Value& s, const TravelFrame& p_frame) {
  // Runs after the card was drawn, so what it changes shows in the next frame.
  s[v_selector_scl] = f_lerp(s[v_selector_scl], 1, kCardEase);
  s[v_spring_angle_spd] = f_lerp(s[v_spring_angle_spd], -s[v_spring_angle] * kAngleSpring, kAngleRate);
  s[v_spring_angle] += s[v_spring_angle_spd];
  s[v_xscl] = f_lerp(s[v_xscl], 1, kCardEase);
  s[v_yscl] = f_lerp(s[v_yscl], 1, kCardEase);
  s[v_lerp_selected] = f_lerp(s[v_lerp_selected], s[v_is_selected], kCardEase);
  s[v_lerp_confirmed] = f_lerp(s[v_lerp_confirmed], s[v_is_confirmed], kCardEase);
  if (s[v_delay_white] > 0) s[v_delay_white] -= 1;
  // delay_unlock is -1 when no unlock is waiting. A value of 2 goes to 1, then 0, and the unlock
  // fires on the third call.
  if (s[v_delay_unlock] == -1) return;
  if (s[v_delay_unlock] > 0) {
    s[v_delay_unlock] -= 1;
    return;
  }
  f_audio_stop_sound(snd_depth_unlock);
  play_sound(snd_depth_unlock, kSoundPriority, s[v_pitch_unlock], undefined, undefined, p_frame.ui_ease);
  s[v_xscl] = kUnlockKick;
  // The height is the inverse of the width, 1.4 against about 0.71, so the stretch keeps the
  // card's area. It is set after this frame's easing, so the next frame shows it in full.
  s[v_yscl] = 1 / s[v_xscl];
  s[v_delay_white] = kUnlockFlash;
  s[v_is_unlocked_effected] = true;
  s[v_unlock_particle] = create_part_system(0, 0, 0, ps_depth_unlock);
  // The system is drawn by hand, once as a shadow in DrawCard and once in colour in ParticlePass;
  // automatic drawing would add another copy outside the screen's layers.
  f_part_system_automatic_draw(s[v_unlock_particle], false);
  global[v_depths_unlocked_effected] += 1;
  // Back to -1, so the sound, the burst and the global count happen once per countdown.
  s[v_delay_unlock] = -1;
}

void GridPass(tsl::Holder& self, const Cards& p_cards, const TravelFrame& p_frame, bool p_mouse_mode,
              bool p_active, Grid& r_grid) {
  for (Value i = 0; i < self[v_biome_slots_n]; ++i) {
    const Value s = self[v_biome_slots][i];
    // Must come first: navigation needs the row length, and the hover test and drawing need the
    // rest place it writes.
    Layout(s, p_cards, p_frame, r_grid);
    if (!p_mouse_mode && p_active && self[v_state] == "biome"_s) Navigate(self, s, i, r_grid);
    // The mouse is tested in GUI pixels, hence the added panel position. Using the rest place
    // keeps a lifted or shaking card from slipping out from under the pointer.
    if (p_mouse_mode && p_active && s[v_is_revealed] &&
        mouse_gui(p_frame.panel_x + s[v_rest_x] - p_cards.card_w / 2,
                  p_frame.panel_y + s[v_rest_y] - p_cards.card_h / 2,
                  p_frame.panel_x + s[v_rest_x] + p_cards.card_w / 2,
                  p_frame.panel_y + s[v_rest_y] + p_cards.card_h / 2))
      r_grid.target_index = i;
    // is_selected was set by an earlier selection; this pass's hover or navigation is handed over
    // only after the grid is drawn. A press refused here isn't used up.
    if (p_active && s[v_is_selected] && o_input[v_enter_pressed] &&
        (r_grid.first_pending == -1 || i >= r_grid.first_pending))
      ConfirmPress(self, s, p_mouse_mode);
    DrawCard(s, p_cards, p_frame);
    // A hidden card's countdown waits until it is revealed, and a pause holds it as well.
    if (s[v_is_revealed] && !global[v_pause]) AdvanceCard(s, p_frame);
    // After a row's last card the row advances: with 3 columns, index 2 makes grid_row 1,
    // row_start 3 and the column 0 again. depth_number must be at least 1, as the column is taken
    // modulo it.
    if (r_grid.grid_column >= s[v_slots_h_n] - 1) {
      r_grid.grid_row += 1;
      r_grid.row_start += s[v_slots_h_n];
    }
    r_grid.grid_column = (r_grid.grid_column + 1) % s[v_slots_h_n];
  }
}

// The biome records follow the confirmation: a biome card pops once when its biome becomes the
// confirmed one.
void HolderPass(tsl::Holder& self) {
  for (Value j = 0; j < self[v_biome_holders_n]; ++j) {
    const Value h = self[v_biome_holders][j];
    if (!global[v_pause]) {
      h[v_lerp_confirmed] = f_lerp(h[v_lerp_confirmed], h[v_is_confirmed], kHolderEase);
      h[v_confirm_effect] = f_lerp(h[v_confirm_effect], 0, kPopDecay);
      if (h[v_delay_white] > 0) h[v_delay_white] -= 1;
    }
    const Value confirmed = self[v_biome_slot_confirmed];
    // A record's id is compared with its list position, so the two must agree.
    if (confirmed != -1 && confirmed[v_biome_holder][v_id] == j) {
      if (!h[v_is_confirmed]) {
        h[v_is_confirmed] = true;
        // Set after the decay above and before BiomeCardPass, so the pop's first drawn frame has
        // its full size.
        h[v_confirm_effect] = 1;
      }
    } else {
      h[v_is_confirmed] = false;
    }
  }
}

void BiomeCardPass(tsl::Holder& self, const Cards& p_cards, const TravelFrame& p_frame) {
  for (Value i = 0; i < self[v_biome_slots_n]; ++i) {
    const Value s = self[v_biome_slots][i];
    // Only the slot at depth 0 draws the biome card, giving one per row. It uses the places that
    // GridPass has just written.
    if (s[v_depth_index] > 0 || !s[v_is_revealed]) continue;
    const Value h = s[v_biome_holder];
    const Value a = h[v_is_confirmed]
                        ? p_frame.ui_ease
                        : f_lerp(p_frame.ui_ease, p_frame.ui_ease * kDimFactor, p_frame.state_ease);
    // At the pop's peak the card is 1.1 wide and about 0.91 high, and both return to 1 as
    // confirm_effect decays.
    const Value xs = f_lerp(1, kPopScale, h[v_confirm_effect]);
    const Value ys = 1 / xs;
    game::hub::SpriteDraw card{.sprite = s_biome_card,
                               .frame = kFace,
                               .x = s[v_slot_xstart] - kCardGap - p_cards.biome_card_w / 2,
                               .y = s[v_rest_y],
                               .xscale = xs,
                               .yscale = ys,
                               .angle = 0,
                               .colour = kWhite,
                               .alpha = a};
    game::hub::SpriteDraw icon = card;
    icon.sprite = s[v_biome_icon];
    game::hub::SpriteDraw frame = card;
    frame.frame = kFrame;
    game::hub::Draw(card);
    game::hub::Draw(icon);
    game::hub::DrawOutlined(sh_outline_confirmed, frame, h[v_is_confirmed] ? a : Value(0));
    if (h[v_delay_white] > 0) {
      const Value flash = a * h[v_delay_white] / kCardFlash;
      for (const game::hub::SpriteDraw& part : {card, icon, frame}) game::hub::DrawWhite(part, flash);
    }
    if (h[v_is_confirmed]) {
      // The margin around the card in pixels: between 1 and 7 at rest, up to 19 when the pop
      // starts. Dividing by the frame sprite's size below turns the wanted size into a scale.
      const Value g = kHolderFrameBase + kHolderFramePulse * f_dcos(global[v_time] / kPulseDivisor) +
                      kHolderFramePop * h[v_confirm_effect];
      f_draw_sprite_ext(s_selection_frame, 0, card.x, card.y,
                        xs * (p_cards.biome_card_w + g) / f_sprite_get_width(s_selection_frame),
                        ys * (p_cards.biome_card_h + g) / f_sprite_get_height(s_selection_frame), 0, kWhite,
                        p_frame.ui_ease);
    }
  }
}

// The unlock bursts above every card.
void ParticlePass(tsl::Holder& self, const TravelFrame& p_frame) {
  for (Value i = 0; i < self[v_biome_slots_n]; ++i) {
    const Value system = self[v_biome_slots][i][v_unlock_particle];
    if (!f_part_system_exists(system)) continue;
    // Follows the drawn place, so the burst moves with a raised card, while its shadow in DrawCard
    // uses the rest place.
    f_part_system_position(system, self[v_biome_slots][i][v_slot_x], self[v_biome_slots][i][v_slot_y]);
    f_part_system_color(system, kWhite, p_frame.ui_ease);
    f_part_system_drawit(system);
  }
}

void SubmarineTravelDrawDrawTitle(tsl::Holder& self, const TravelFrame& p_frame) {
  game::submarine::UseHeadingFont();
  draw_set_align(kAlignCentre, kAlignCentre);
  // Drawn before the panel's matrix is set, so it passes the spring scale itself. It follows the
  // panel's height, not its slide: 48 above the screen's centre at height 72, 136 at 248.
  draw_text_outline(p_frame.panel_x, global[v_ui_height] / 2 - p_frame.panel_h / 2 - kTitleAbove,
                    f_ds_map_find_value(global[v_string_map], "biome_select"_s), self[v_ui_spring_xscl],
                    self[v_ui_spring_yscl], undefined, undefined, p_frame.ui_ease);
  draw_set_align(kAlignLeft, kAlignLeft);
  f_draw_set_font(p_frame.previous_font);
}

}  // namespace game::submarine::travel_draw

namespace game::submarine {

// For a non-orthodox language the current font stays in use. The caller must restore the font
// afterwards.
void UseHeadingFont() {
  if (!global[v_is_non_orthodox_language]) f_draw_set_font(fnt_title);
}

}  // namespace game::submarine

namespace game::submarine::travel_draw {

// The hull in the room: its trail behind it, outlined while selected, and its white flash.
TSL_EVENT_IN(game::submarine::travel_draw, o_submarine_travel, Draw, 0) {
  if (!self[v_do_draw_self] || global[v_skill_tree_disable_draw]) return;
  const Value x = self[v_x] + self[v_xoffset];
  const Value y = self[v_y] + self[v_yoffset];
  // Drawn before the hull so that the trail lies behind it.
  self[v_draw_particles](x, y);
  const game::hub::SpriteDraw hull{.sprite = self[v_sprite_index],
                                   .frame = self[v_image_index],
                                   .x = x,
                                   .y = y,
                                   .xscale = self[v_imagexscale] * self[v_springxscale],
                                   .yscale = self[v_imageyscale] * self[v_springyscale],
                                   .angle = self[v_image_angle] + self[v_angle_offset],
                                   .colour = self[v_image_blend],
                                   .alpha = self[v_image_alpha]};
  game::hub::DrawOutlined(sh_outline, hull, self[v_lerp_selected]);
  // The flash fades in proportion to timer_white, which must not be 0 while delay_white is
  // running.
  if (self[v_delay_white] > 0)
    game::hub::DrawWhite(hull, self[v_image_alpha] * self[v_delay_white] / self[v_timer_white]);
}

// The travel screen.
TSL_EVENT_IN(game::submarine::travel_draw, o_submarine_travel, Draw, 64) {
  if (self[v_lerp_ui] <= kClosed) return;
  TravelFrame frame = ComputeFrame(self);
  const Cards cards;
  const bool mouse_mode = o_input[v_state] == kKeyboardAndMouse;
  const bool screen_active = global[v_interactable_ui] == self[v_id] &&
                             (self[v_reveal_state] == "block"_s || self[v_reveal_state] == "revealed"_s);
  Grid grid;
  // Found before the grid pass, because AdvanceCard clears countdowns during it and the answer
  // must be the same for every card.
  for (Value i = 0; i < self[v_biome_slots_n]; ++i) {
    if (self[v_biome_slots][i][v_delay_unlock] == -1) continue;
    grid.first_pending = i;
    break;
  }
  f_draw_set_alpha(kBackdrop * frame.ui_ease);
  f_draw_set_colour(kBlack);
  f_draw_rectangle(0, 0, global[v_ui_width], global[v_ui_height], false);
  f_draw_set_colour(kWhite);
  f_draw_set_alpha(1);
  SubmarineTravelDrawDrawTitle(self, frame);
  // Until the matrix is restored, coordinates are relative to the panel's centre, and the panel
  // and cards tilt and stretch together with its spring.
  f_matrix_set(kMatrixWorld, f_matrix_build(frame.panel_x, frame.panel_y, 0, 0, 0, self[v_ui_spring_angle],
                                            self[v_ui_spring_xscl], self[v_ui_spring_yscl], 1));
  f_draw_sprite_ext(s_ui_panel, 0, -kPanelWidth / 2, -frame.panel_h / 2,
                    kPanelWidth / f_sprite_get_width(s_ui_panel),
                    frame.panel_h / f_sprite_get_height(s_ui_panel), 0, kWhite, frame.ui_ease);
  GridPass(self, cards, frame, mouse_mode, screen_active, grid);
  HolderPass(self);
  BiomeCardPass(self, cards, frame);
  ParticlePass(self, frame);
  // Outside "biome" a gamepad pass leaves target_index at -1. Handing that over would drop the
  // selected card, which ConfirmPress needs to answer the dialog.
  if (screen_active && (self[v_state] == "biome"_s || mouse_mode))
    self[v_select_biome_slot](grid.target_index);
  // Taken after the grid's input, so the confirm panel gets the state as this pass's press and
  // selection left it.
  frame.remembered_state = self[v_state];
  f_matrix_set(kMatrixWorld, frame.saved_world);
  game::submarine::DrawConfirmPanel(self, frame);
  // The buttons are placed and hover-tested in plain GUI pixels, so no panel transform may remain
  // in force.
  f_matrix_set(kMatrixWorld, frame.saved_world);
  const Value buttons_y = frame.panel_y + frame.panel_h / 2 + kButtonsBelow;
  // This call also reads the button's input, so it comes after the grid has had its chance to use
  // up the press.
  self[v_button_draw](frame.panel_x - kButtonsApart, buttons_y, self[v_confirm_button], frame.ui_ease);
  self[v_button_draw](frame.panel_x + kButtonsApart, buttons_y, self[v_cancel_button], frame.ui_ease);
}

}  // namespace game::submarine::travel_draw
