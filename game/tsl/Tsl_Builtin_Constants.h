#pragma once
// The script language's built-in constants, by their script names, for game code to write in
// place of numbers: keys (vk_*), mouse buttons (mb_*), gamepad codes (gp_*), buffer kinds, data
// types and seek bases (buffer_*), the instance targets (noone, all), event types (ev_*) and
// event subtypes, primitive kinds (pr_*), time-source units, audio effect types
// (AudioEffectType::Gain for the script's AudioEffectType.Gain).
//
// The values are written out, so that every game source can include this header without the
// runner's subsystem headers; Tsl_Builtin_Constants_Check.cpp compares each one with the
// runner's own definition of the number (the window backends' key codes, the gamepad codes the
// pad built-ins translate, the buffer enumerations, the event table) at compile time, so the
// constants and the runner cannot disagree. A new constant gets its line here and its check
// there. The names stand at global scope, as the script language has them; the game's names
// header includes this one. `self`, `other` and `global` are the facade's holders in every game
// function (a holder passes as the object it holds), so they are not numbers here.
//
// Threads: constants only.

#include <cstdint>

// --- Instance targets -----------------------------------------------------------------------------
inline constexpr int32_t noone = -4;
inline constexpr int32_t all = -3;

// --- Keys -----------------------------------------------------------------------------------------
inline constexpr int32_t vk_nokey = 0;
inline constexpr int32_t vk_anykey = 1;
inline constexpr int32_t vk_backspace = 8;
inline constexpr int32_t vk_tab = 9;
inline constexpr int32_t vk_enter = 13;
inline constexpr int32_t vk_shift = 16;
inline constexpr int32_t vk_control = 17;
inline constexpr int32_t vk_alt = 18;
inline constexpr int32_t vk_pause = 19;
inline constexpr int32_t vk_escape = 27;
inline constexpr int32_t vk_space = 32;
inline constexpr int32_t vk_pageup = 33;
inline constexpr int32_t vk_pagedown = 34;
inline constexpr int32_t vk_end = 35;
inline constexpr int32_t vk_home = 36;
inline constexpr int32_t vk_left = 37;
inline constexpr int32_t vk_up = 38;
inline constexpr int32_t vk_right = 39;
inline constexpr int32_t vk_down = 40;
inline constexpr int32_t vk_printscreen = 44;
inline constexpr int32_t vk_insert = 45;
inline constexpr int32_t vk_delete = 46;
inline constexpr int32_t vk_numpad0 = 96;
inline constexpr int32_t vk_numpad1 = 97;
inline constexpr int32_t vk_numpad2 = 98;
inline constexpr int32_t vk_numpad3 = 99;
inline constexpr int32_t vk_numpad4 = 100;
inline constexpr int32_t vk_numpad5 = 101;
inline constexpr int32_t vk_numpad6 = 102;
inline constexpr int32_t vk_numpad7 = 103;
inline constexpr int32_t vk_numpad8 = 104;
inline constexpr int32_t vk_numpad9 = 105;
inline constexpr int32_t vk_multiply = 106;
inline constexpr int32_t vk_add = 107;
inline constexpr int32_t vk_subtract = 109;
inline constexpr int32_t vk_decimal = 110;
inline constexpr int32_t vk_divide = 111;
inline constexpr int32_t vk_f1 = 112;
inline constexpr int32_t vk_f2 = 113;
inline constexpr int32_t vk_f3 = 114;
inline constexpr int32_t vk_f4 = 115;
inline constexpr int32_t vk_f5 = 116;
inline constexpr int32_t vk_f6 = 117;
inline constexpr int32_t vk_f7 = 118;
inline constexpr int32_t vk_f8 = 119;
inline constexpr int32_t vk_f9 = 120;
inline constexpr int32_t vk_f10 = 121;
inline constexpr int32_t vk_f11 = 122;
inline constexpr int32_t vk_f12 = 123;
inline constexpr int32_t vk_lshift = 160;
inline constexpr int32_t vk_rshift = 161;
inline constexpr int32_t vk_lcontrol = 162;
inline constexpr int32_t vk_rcontrol = 163;
inline constexpr int32_t vk_lalt = 164;
inline constexpr int32_t vk_ralt = 165;

// --- Mouse buttons --------------------------------------------------------------------------------
inline constexpr int32_t mb_any = -1;
inline constexpr int32_t mb_none = 0;
inline constexpr int32_t mb_left = 1;
inline constexpr int32_t mb_right = 2;
inline constexpr int32_t mb_middle = 3;
inline constexpr int32_t mb_side1 = 4;
inline constexpr int32_t mb_side2 = 5;

// --- Gamepad codes --------------------------------------------------------------------------------
inline constexpr int32_t gp_face1 = 32769;
inline constexpr int32_t gp_face2 = 32770;
inline constexpr int32_t gp_face3 = 32771;
inline constexpr int32_t gp_face4 = 32772;
inline constexpr int32_t gp_shoulderl = 32773;
inline constexpr int32_t gp_shoulderr = 32774;
inline constexpr int32_t gp_shoulderlb = 32775;
inline constexpr int32_t gp_shoulderrb = 32776;
inline constexpr int32_t gp_select = 32777;
inline constexpr int32_t gp_start = 32778;
inline constexpr int32_t gp_stickl = 32779;
inline constexpr int32_t gp_stickr = 32780;
inline constexpr int32_t gp_padu = 32781;
inline constexpr int32_t gp_padd = 32782;
inline constexpr int32_t gp_padl = 32783;
inline constexpr int32_t gp_padr = 32784;
inline constexpr int32_t gp_axislh = 32785;
inline constexpr int32_t gp_axislv = 32786;
inline constexpr int32_t gp_axisrh = 32787;
inline constexpr int32_t gp_axisrv = 32788;

// --- Buffers --------------------------------------------------------------------------------------
inline constexpr int32_t buffer_fixed = 0;
inline constexpr int32_t buffer_grow = 1;
inline constexpr int32_t buffer_wrap = 2;
inline constexpr int32_t buffer_fast = 3;
inline constexpr int32_t buffer_vbuffer = 4;
inline constexpr int32_t buffer_u8 = 1;
inline constexpr int32_t buffer_s8 = 2;
inline constexpr int32_t buffer_u16 = 3;
inline constexpr int32_t buffer_s16 = 4;
inline constexpr int32_t buffer_u32 = 5;
inline constexpr int32_t buffer_s32 = 6;
inline constexpr int32_t buffer_f16 = 7;
inline constexpr int32_t buffer_f32 = 8;
inline constexpr int32_t buffer_f64 = 9;
inline constexpr int32_t buffer_bool = 10;
inline constexpr int32_t buffer_string = 11;
inline constexpr int32_t buffer_u64 = 12;
inline constexpr int32_t buffer_text = 13;
inline constexpr int32_t buffer_seek_start = 0;
inline constexpr int32_t buffer_seek_relative = 1;
inline constexpr int32_t buffer_seek_end = 2;

// --- Primitive kinds ------------------------------------------------------------------------------
inline constexpr int32_t pr_pointlist = 1;
inline constexpr int32_t pr_linelist = 2;
inline constexpr int32_t pr_linestrip = 3;
inline constexpr int32_t pr_trianglelist = 4;
inline constexpr int32_t pr_trianglestrip = 5;
inline constexpr int32_t pr_trianglefan = 6;

// --- Time-source units ----------------------------------------------------------------------------
inline constexpr int32_t time_source_units_seconds = 0;
inline constexpr int32_t time_source_units_frames = 1;

// --- Event types and subtypes ---------------------------------------------------------------------
inline constexpr int32_t ev_create = 0;
inline constexpr int32_t ev_destroy = 1;
inline constexpr int32_t ev_alarm = 2;
inline constexpr int32_t ev_step = 3;
inline constexpr int32_t ev_collision = 4;
inline constexpr int32_t ev_keyboard = 5;
inline constexpr int32_t ev_mouse = 6;
inline constexpr int32_t ev_other = 7;
inline constexpr int32_t ev_draw = 8;
inline constexpr int32_t ev_keypress = 9;
inline constexpr int32_t ev_keyrelease = 10;
inline constexpr int32_t ev_cleanup = 12;
inline constexpr int32_t ev_gesture = 13;
inline constexpr int32_t ev_pre_create = 14;
inline constexpr int32_t ev_step_normal = 0;
inline constexpr int32_t ev_step_begin = 1;
inline constexpr int32_t ev_step_end = 2;
inline constexpr int32_t ev_outside = 0;
inline constexpr int32_t ev_boundary = 1;
inline constexpr int32_t ev_game_start = 2;
inline constexpr int32_t ev_game_end = 3;
inline constexpr int32_t ev_room_start = 4;
inline constexpr int32_t ev_room_end = 5;
inline constexpr int32_t ev_animation_end = 7;
inline constexpr int32_t ev_user0 = 10;
inline constexpr int32_t ev_async_save_load = 72;
inline constexpr int32_t ev_async_system_event = 75;
inline constexpr int32_t ev_draw_normal = 0;
inline constexpr int32_t ev_gui = 64;
inline constexpr int32_t ev_draw_begin = 72;
inline constexpr int32_t ev_draw_end = 73;
inline constexpr int32_t ev_gui_begin = 74;
inline constexpr int32_t ev_gui_end = 75;
inline constexpr int32_t ev_draw_pre = 76;
inline constexpr int32_t ev_draw_post = 77;

// --- Audio falloff models -------------------------------------------------------------------------
// The script's model numbers are the low byte of the engine's distance models.
inline constexpr int32_t audio_falloff_linear_distance_clamped = 4;

// --- Audio effect types ---------------------------------------------------------------------------
namespace AudioEffectType {
inline constexpr int32_t Bitcrusher = 0;
inline constexpr int32_t Delay = 1;
inline constexpr int32_t Gain = 2;
inline constexpr int32_t HPF2 = 3;
inline constexpr int32_t LPF2 = 4;
inline constexpr int32_t Reverb1 = 5;
inline constexpr int32_t Tremolo = 6;
inline constexpr int32_t PeakEQ = 7;
inline constexpr int32_t HiShelf = 8;
inline constexpr int32_t LoShelf = 9;
inline constexpr int32_t EQ = 10;
inline constexpr int32_t Compressor = 11;
}  // namespace AudioEffectType
