#pragma once
// The script language's built-in constants, by their script names, for game code to write in
// place of numbers: keys (vk_*), mouse buttons (mb_*), gamepad codes (gp_*), buffer kinds, data
// types and seek bases (buffer_*), the instance targets (noone, all), event types (ev_*) and
// event subtypes, primitive kinds (pr_*), time-source units, audio effect types
// (AudioEffectType::Gain for the script's AudioEffectType.Gain).
//
// Every value is taken from the runner's own definition of the number (the window backends' key
// codes, the gamepad codes the pad built-ins translate, the buffer enumerations, the event
// table), so the constants and the runner cannot disagree. The names stand at global scope, as
// the script language has them; the game's names header includes this one. `self`, `other` and
// `global` are the facade's holders in every game function (a holder passes as the object it
// holds), so they are not numbers here.
//
// Threads: constants only.

#include <cstdint>

#include "runner/audio/Audio.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics.h"
#include "runner/input/Input.h"
#include "runner/layer/Layer.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

// --- Instance targets -----------------------------------------------------------------------------
inline constexpr int32_t noone = script::kTargetNone;
inline constexpr int32_t all = script::kTargetAll;

// --- Keys -----------------------------------------------------------------------------------------
inline constexpr int32_t vk_nokey = input::kKeyNone;
inline constexpr int32_t vk_anykey = input::kKeyAny;
inline constexpr int32_t vk_backspace = platform::kKeyBackspace;
inline constexpr int32_t vk_tab = platform::kKeyTab;
inline constexpr int32_t vk_enter = platform::kKeyEnter;
inline constexpr int32_t vk_shift = platform::kKeyShift;
inline constexpr int32_t vk_control = platform::kKeyControl;
inline constexpr int32_t vk_alt = platform::kKeyAlt;
inline constexpr int32_t vk_pause = platform::kKeyPause;
inline constexpr int32_t vk_escape = platform::kKeyEscape;
inline constexpr int32_t vk_space = platform::kKeySpace;
inline constexpr int32_t vk_pageup = platform::kKeyPageUp;
inline constexpr int32_t vk_pagedown = platform::kKeyPageDown;
inline constexpr int32_t vk_end = platform::kKeyEnd;
inline constexpr int32_t vk_home = platform::kKeyHome;
inline constexpr int32_t vk_left = platform::kKeyLeft;
inline constexpr int32_t vk_up = platform::kKeyUp;
inline constexpr int32_t vk_right = platform::kKeyRight;
inline constexpr int32_t vk_down = platform::kKeyDown;
inline constexpr int32_t vk_printscreen = platform::kKeyPrintScreen;
inline constexpr int32_t vk_insert = platform::kKeyInsert;
inline constexpr int32_t vk_delete = platform::kKeyDelete;
inline constexpr int32_t vk_numpad0 = platform::kKeyNumpad0;
inline constexpr int32_t vk_numpad1 = platform::kKeyNumpad0 + 1;
inline constexpr int32_t vk_numpad2 = platform::kKeyNumpad0 + 2;
inline constexpr int32_t vk_numpad3 = platform::kKeyNumpad0 + 3;
inline constexpr int32_t vk_numpad4 = platform::kKeyNumpad0 + 4;
inline constexpr int32_t vk_numpad5 = platform::kKeyNumpad0 + 5;
inline constexpr int32_t vk_numpad6 = platform::kKeyNumpad0 + 6;
inline constexpr int32_t vk_numpad7 = platform::kKeyNumpad0 + 7;
inline constexpr int32_t vk_numpad8 = platform::kKeyNumpad0 + 8;
inline constexpr int32_t vk_numpad9 = platform::kKeyNumpad0 + 9;
inline constexpr int32_t vk_multiply = platform::kKeyMultiply;
inline constexpr int32_t vk_add = platform::kKeyAdd;
inline constexpr int32_t vk_subtract = platform::kKeySubtract;
inline constexpr int32_t vk_decimal = platform::kKeyDecimal;
inline constexpr int32_t vk_divide = platform::kKeyDivide;
inline constexpr int32_t vk_f1 = platform::kKeyF1;
inline constexpr int32_t vk_f2 = platform::kKeyF1 + 1;
inline constexpr int32_t vk_f3 = platform::kKeyF1 + 2;
inline constexpr int32_t vk_f4 = platform::kKeyF1 + 3;
inline constexpr int32_t vk_f5 = platform::kKeyF1 + 4;
inline constexpr int32_t vk_f6 = platform::kKeyF1 + 5;
inline constexpr int32_t vk_f7 = platform::kKeyF1 + 6;
inline constexpr int32_t vk_f8 = platform::kKeyF1 + 7;
inline constexpr int32_t vk_f9 = platform::kKeyF1 + 8;
inline constexpr int32_t vk_f10 = platform::kKeyF1 + 9;
inline constexpr int32_t vk_f11 = platform::kKeyF1 + 10;
inline constexpr int32_t vk_f12 = platform::kKeyF1 + 11;
inline constexpr int32_t vk_lshift = platform::kKeyLeftShift;
inline constexpr int32_t vk_rshift = platform::kKeyRightShift;
inline constexpr int32_t vk_lcontrol = platform::kKeyLeftControl;
inline constexpr int32_t vk_rcontrol = platform::kKeyRightControl;
inline constexpr int32_t vk_lalt = platform::kKeyLeftAlt;
inline constexpr int32_t vk_ralt = platform::kKeyRightAlt;

// --- Mouse buttons --------------------------------------------------------------------------------
inline constexpr int32_t mb_any = input::kMouseButtonAny;
inline constexpr int32_t mb_none = input::kMouseButtonNone;
inline constexpr int32_t mb_left = platform::kMouseLeft;
inline constexpr int32_t mb_right = platform::kMouseRight;
inline constexpr int32_t mb_middle = platform::kMouseMiddle;
inline constexpr int32_t mb_side1 = platform::kMouseSide1;
inline constexpr int32_t mb_side2 = platform::kMouseSide2;

// --- Gamepad codes --------------------------------------------------------------------------------
inline constexpr int32_t gp_face1 = input::kPadFaceA;
inline constexpr int32_t gp_face2 = input::kPadFaceB;
inline constexpr int32_t gp_face3 = input::kPadFaceX;
inline constexpr int32_t gp_face4 = input::kPadFaceY;
inline constexpr int32_t gp_shoulderl = input::kPadShoulderLeft;
inline constexpr int32_t gp_shoulderr = input::kPadShoulderRight;
inline constexpr int32_t gp_shoulderlb = input::kPadTriggerLeft;
inline constexpr int32_t gp_shoulderrb = input::kPadTriggerRight;
inline constexpr int32_t gp_select = input::kPadSelect;
inline constexpr int32_t gp_start = input::kPadStart;
inline constexpr int32_t gp_stickl = input::kPadStickLeft;
inline constexpr int32_t gp_stickr = input::kPadStickRight;
inline constexpr int32_t gp_padu = input::kPadDpadUp;
inline constexpr int32_t gp_padd = input::kPadDpadDown;
inline constexpr int32_t gp_padl = input::kPadDpadLeft;
inline constexpr int32_t gp_padr = input::kPadDpadRight;
inline constexpr int32_t gp_axislh = input::kPadLeftX;
inline constexpr int32_t gp_axislv = input::kPadLeftY;
inline constexpr int32_t gp_axisrh = input::kPadRightX;
inline constexpr int32_t gp_axisrv = input::kPadRightY;

// --- Buffers --------------------------------------------------------------------------------------
inline constexpr int32_t buffer_fixed = int32_t(data::BufferKind::Fixed);
inline constexpr int32_t buffer_grow = int32_t(data::BufferKind::Grow);
inline constexpr int32_t buffer_wrap = int32_t(data::BufferKind::Wrap);
inline constexpr int32_t buffer_fast = int32_t(data::BufferKind::Fast);
inline constexpr int32_t buffer_vbuffer = int32_t(data::BufferKind::VBuffer);
inline constexpr int32_t buffer_u8 = int32_t(script::BufferType::U8);
inline constexpr int32_t buffer_s8 = int32_t(script::BufferType::S8);
inline constexpr int32_t buffer_u16 = int32_t(script::BufferType::U16);
inline constexpr int32_t buffer_s16 = int32_t(script::BufferType::S16);
inline constexpr int32_t buffer_u32 = int32_t(script::BufferType::U32);
inline constexpr int32_t buffer_s32 = int32_t(script::BufferType::S32);
inline constexpr int32_t buffer_f16 = int32_t(script::BufferType::F16);
inline constexpr int32_t buffer_f32 = int32_t(script::BufferType::F32);
inline constexpr int32_t buffer_f64 = int32_t(script::BufferType::F64);
inline constexpr int32_t buffer_bool = int32_t(script::BufferType::Bool);
inline constexpr int32_t buffer_string = int32_t(script::BufferType::String);
inline constexpr int32_t buffer_u64 = int32_t(script::BufferType::U64);
inline constexpr int32_t buffer_text = int32_t(script::BufferType::Text);
inline constexpr int32_t buffer_seek_start = int32_t(data::BufferSeek::Start);
inline constexpr int32_t buffer_seek_relative = int32_t(data::BufferSeek::Relative);
inline constexpr int32_t buffer_seek_end = int32_t(data::BufferSeek::End);

// --- Primitive kinds ------------------------------------------------------------------------------
inline constexpr int32_t pr_pointlist = graphics::kPrimitivePointList;
inline constexpr int32_t pr_linelist = graphics::kPrimitiveLineList;
inline constexpr int32_t pr_linestrip = graphics::kPrimitiveLineStrip;
inline constexpr int32_t pr_trianglelist = graphics::kPrimitiveTriangleList;
inline constexpr int32_t pr_trianglestrip = graphics::kPrimitiveTriangleStrip;
inline constexpr int32_t pr_trianglefan = graphics::kPrimitiveTriangleFan;

// --- Time-source units ----------------------------------------------------------------------------
inline constexpr int32_t time_source_units_seconds = int32_t(world::TimeSourceUnits::Seconds);
inline constexpr int32_t time_source_units_frames = int32_t(world::TimeSourceUnits::Steps);

// --- Event types and subtypes ---------------------------------------------------------------------
inline constexpr int32_t ev_create = world::EventTypeNumber(world::EventKind::Create);
inline constexpr int32_t ev_destroy = world::EventTypeNumber(world::EventKind::Destroy);
inline constexpr int32_t ev_alarm = world::EventTypeNumber(world::EventKind::Alarm);
inline constexpr int32_t ev_step = world::EventTypeNumber(world::EventKind::Step);
inline constexpr int32_t ev_collision = world::EventTypeNumber(world::EventKind::Collision);
inline constexpr int32_t ev_keyboard = world::EventTypeNumber(world::EventKind::Keyboard);
inline constexpr int32_t ev_mouse = world::EventTypeNumber(world::EventKind::Mouse);
inline constexpr int32_t ev_other = world::EventTypeNumber(world::EventKind::Other);
inline constexpr int32_t ev_draw = world::EventTypeNumber(world::EventKind::Draw);
inline constexpr int32_t ev_keypress = world::EventTypeNumber(world::EventKind::KeyPress);
inline constexpr int32_t ev_keyrelease = world::EventTypeNumber(world::EventKind::KeyRelease);
inline constexpr int32_t ev_cleanup = world::EventTypeNumber(world::EventKind::CleanUp);
inline constexpr int32_t ev_gesture = world::EventTypeNumber(world::EventKind::Gesture);
inline constexpr int32_t ev_pre_create = world::EventTypeNumber(world::EventKind::PreCreate);
inline constexpr int32_t ev_step_normal = world::kStepNormal;
inline constexpr int32_t ev_step_begin = world::kStepBegin;
inline constexpr int32_t ev_step_end = world::kStepEnd;
inline constexpr int32_t ev_outside = world::kOtherOutsideRoom;
inline constexpr int32_t ev_boundary = world::kOtherIntersectBoundary;
inline constexpr int32_t ev_game_start = world::kOtherGameStart;
inline constexpr int32_t ev_game_end = world::kOtherGameEnd;
inline constexpr int32_t ev_room_start = world::kOtherRoomStart;
inline constexpr int32_t ev_room_end = world::kOtherRoomEnd;
inline constexpr int32_t ev_animation_end = world::kOtherAnimationEnd;
inline constexpr int32_t ev_user0 = world::kOtherUser0;
inline constexpr int32_t ev_async_save_load = data::kAsyncSubtypeSaveLoad;
inline constexpr int32_t ev_async_system_event = input::kAsyncSubtypeSystem;
inline constexpr int32_t ev_draw_normal = layer::kDrawNormal;
inline constexpr int32_t ev_gui = layer::kDrawGui;
inline constexpr int32_t ev_draw_begin = layer::kDrawBegin;
inline constexpr int32_t ev_draw_end = layer::kDrawEnd;
inline constexpr int32_t ev_gui_begin = layer::kDrawGuiBegin;
inline constexpr int32_t ev_gui_end = layer::kDrawGuiEnd;
inline constexpr int32_t ev_draw_pre = layer::kDrawPre;
inline constexpr int32_t ev_draw_post = layer::kDrawPost;

// --- Audio falloff models -------------------------------------------------------------------------
// The script's model numbers are the low byte of the engine's distance models.
inline constexpr int32_t audio_falloff_linear_distance_clamped =
    int32_t(uint32_t(audio::DistanceModel::LinearClamped) & 0xFFu);

// --- Audio effect types ---------------------------------------------------------------------------
namespace AudioEffectType {
inline constexpr int32_t Bitcrusher = int32_t(audio::EffectType::Bitcrusher);
inline constexpr int32_t Delay = int32_t(audio::EffectType::Delay);
inline constexpr int32_t Gain = int32_t(audio::EffectType::Gain);
inline constexpr int32_t HPF2 = int32_t(audio::EffectType::HPF2);
inline constexpr int32_t LPF2 = int32_t(audio::EffectType::LPF2);
inline constexpr int32_t Reverb1 = int32_t(audio::EffectType::Reverb1);
inline constexpr int32_t Tremolo = int32_t(audio::EffectType::Tremolo);
inline constexpr int32_t PeakEQ = int32_t(audio::EffectType::PeakEQ);
inline constexpr int32_t HiShelf = int32_t(audio::EffectType::HiShelf);
inline constexpr int32_t LoShelf = int32_t(audio::EffectType::LoShelf);
inline constexpr int32_t EQ = int32_t(audio::EffectType::EQ);
inline constexpr int32_t Compressor = int32_t(audio::EffectType::Compressor);
}  // namespace AudioEffectType
