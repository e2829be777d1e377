// The standard-layout and raw gamepad drivers over the platform's controllers, and the gamepad
// life cycle.
#include "runner/input/Gamepad_Drivers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "runner/input/Gamepad_Class.h"
#include "runner/input/Input_Bytes.h"
#include "runner/input/Input_Events.h"
#include "runner/input/Input_Parts.h"
#include "runner/input/Input_State.h"
#include "runner/platform/Gamepad_Host.h"
#include "runner/platform/Platform.h"

namespace input {

namespace {

using detail::GamepadDrivers;
using detail::kLegacyJoysticks;
using detail::LegacyJoysticks;
using detail::RawDevice;

// Connects the platform's controllers to the pad records, once at start and then on each update.
// Standard-layout devices are bound to four fixed pads by device id, while raw devices borrow pads
// from a pool, and a mapping, if one is found, puts their inputs into the standard order. A device
// change redoes both bindings without disturbing devices still present. Two further parts use the
// same host and pads: system joysticks that raise mouse events, and a fixed-size byte block that
// records and restores the standard pads. All of it shares the GamepadDrivers record, and
// InitGamepads must run before pads exist.
constexpr int32_t kStandardButtons = kStandardPadButtons;
constexpr int32_t kStandardAxes = kStandardPadAxes;
constexpr int32_t kTriggerButtonLeft = 10;  // bits the standard button word leaves free
constexpr int32_t kTriggerButtonRight = 11;
// Only the sizes a pool pad starts with; the first stored state resizes it to what the device and
// its mapping give.
constexpr int32_t kPoolButtons = 128;
constexpr int32_t kPoolAxes = 40;
// What a raw device can report at most: buttons, axes, hats.
constexpr size_t kRawButtonLimit = 128;
// Inputs past these limits are dropped before the mapping sees them.
constexpr size_t kRawAxisLimit = 8;
constexpr size_t kRawHatLimit = 4;
constexpr int32_t kRawAxisRange = 1000;
// Sixteen standard buttons and twelve extra ones. The order of the key table below must match
// TranslateGamepadButtonCode for raw slots: kPadFaceA gives 0, kPadGuide 16 and kPadMisc6 27.
constexpr int32_t kMappedButtons = 28;
constexpr int32_t kMappedAxes = 4;
constexpr uint32_t kInputLost = 0x8007001E;
constexpr int32_t kLegacyButtons = 8;
constexpr int32_t kLegacyLow = 20000;   // X or Y below: pushed left or up (positions 0..65535)
constexpr int32_t kLegacyHigh = 44000;  // above: pushed right or down
// Added to a signed reading to move it into 0..65535.
constexpr int32_t kLegacyAxisCentre = 32768;
// Mouse-event subtypes of joysticks 1 and 2: left, right, up, down, then button 1 (of 8).
constexpr int32_t kLegacySubtypes[kLegacyJoysticks][5] = {{16, 17, 18, 19, 21}, {31, 32, 33, 34, 36}};
// A standard pad's buttons as a system joystick numbers them: A, B, X, Y, the shoulders, back, start.
constexpr platform::PadButtonBit kLegacyStandardButtons[kLegacyButtons] = {
    platform::PadButtonBit::A,
    platform::PadButtonBit::B,
    platform::PadButtonBit::X,
    platform::PadButtonBit::Y,
    platform::PadButtonBit::LeftShoulder,
    platform::PadButtonBit::RightShoulder,
    platform::PadButtonBit::Back,
    platform::PadButtonBit::Start};

// The keys that feed a mapped pad's buttons 0..27 and axes 0..3, in pad order.
constexpr MappingKey kMappedButtonKeys[kMappedButtons] = {MappingKey::A,
                                                          MappingKey::B,
                                                          MappingKey::X,
                                                          MappingKey::Y,
                                                          MappingKey::LeftShoulder,
                                                          MappingKey::RightShoulder,
                                                          MappingKey::LeftTrigger,
                                                          MappingKey::RightTrigger,
                                                          MappingKey::Back,
                                                          MappingKey::Start,
                                                          MappingKey::LeftStick,
                                                          MappingKey::RightStick,
                                                          MappingKey::DpUp,
                                                          MappingKey::DpDown,
                                                          MappingKey::DpLeft,
                                                          MappingKey::DpRight,
                                                          MappingKey::Guide,
                                                          MappingKey::Misc1,
                                                          MappingKey::Misc2,
                                                          MappingKey::Misc3,
                                                          MappingKey::Misc4,
                                                          MappingKey::Paddle1,
                                                          MappingKey::Paddle2,
                                                          MappingKey::Paddle3,
                                                          MappingKey::Paddle4,
                                                          MappingKey::Touchpad,
                                                          MappingKey::Misc5,
                                                          MappingKey::Misc6};
// In the order of kPadLeftX to kPadRightY, which the translation for raw slots turns into 0 to 3.
constexpr MappingKey kMappedAxisKeys[kMappedAxes] = {MappingKey::LeftX, MappingKey::LeftY, MappingKey::RightX,
                                                     MappingKey::RightY};

GamepadDrivers& Drivers() {
  return InputSystem::State().drivers;
}

// These texts do double duty: scripts see them, and ConnectedByte finds a pad's kind again by
// comparing them. Two kinds with the same text could not be told apart in a recorded block.
const char* DescriptionOf(platform::PadKind p_kind) {
  switch (p_kind) {
    case platform::PadKind::Gamepad:
      return "XInput STANDARD GAMEPAD";
    case platform::PadKind::Wheel:
      return "XInput WHEEL";
    case platform::PadKind::ArcadeStick:
      return "XInput ARCADE STICK";
    case platform::PadKind::FlightStick:
      return "XInput FLIGHT STICK";
    case platform::PadKind::DancePad:
      return "XInput DANCE PAD";
    case platform::PadKind::Guitar:
      return "XInput GUITAR";
    case platform::PadKind::DrumKit:
      return "XInput DRUM KIT";
    case platform::PadKind::ArcadePad:
      return "XInput ARCADE PAD";
    case platform::PadKind::Unknown:
      break;
  }
  return "XInput device";
}

// The mapping GUID of a raw device: bus 03, vendor and product little-endian at 4 and 8; the
// first byte is 5 when either id is unknown.
std::array<uint8_t, 16> MappingGuid(uint16_t p_vendor, uint16_t p_product) {
  std::array<uint8_t, 16> guid{};
  // The ids are stored low byte first: vendor 0x1234 puts 0x34 at 4 and 0x12 at 5. Bytes not set
  // here stay 0, and the whole array is what FindGamepadMapping is asked with.
  guid[0] = p_vendor == 0 || p_product == 0 ? 5 : 3;
  guid[4] = uint8_t(p_vendor & 0xFF);
  guid[5] = uint8_t(p_vendor >> 8);
  guid[8] = uint8_t(p_product & 0xFF);
  guid[9] = uint8_t(p_product >> 8);
  return guid;
}

// Raw devices exclude the standard-layout ones and two controllers that report as joysticks
// without being usable as one.
bool IsRawDevice(const platform::JoystickInfo& p_info) {
  if (p_info.standard_layout) return false;
  return !(p_info.vendor == 0x057e && (p_info.product == 0x200e || p_info.product == 0x2009));
}

void NameRawPad(RawDevice& r_device) {
  if (!r_device.pad) return;
  // The GUID goes first because setting it looks up the mapping, whose name is preferred over the
  // device's own on the next lines.
  r_device.pad->SetGUID(r_device.guid);
  const GamepadMapping* mapping = r_device.pad->Mapping();
  r_device.pad->SetDescription(mapping ? mapping->name : r_device.name);
}

RawDevice TakeRawDevice(const platform::JoystickInfo& p_info) {
  GamepadDrivers& drivers = Drivers();
  RawDevice device{p_info.id, p_info.name, MappingGuid(p_info.vendor, p_info.product), nullptr};
  // With the pool used up the device is still listed, but with a null pad; the users of the record
  // test for that.
  if (!drivers.free_pads.empty()) {
    device.pad = drivers.free_pads.back();
    drivers.free_pads.pop_back();
  }
  NameRawPad(device);
  return device;
}

void ReleaseRawDevice(RawDevice& r_device) {
  GamepadDrivers& drivers = Drivers();
  if (r_device.pad) {
    // Disconnecting posts the "lost" event and zeroes the state, so the pad goes back to the pool
    // blank. The pad stays in its slot throughout; only the link to the device ends.
    r_device.pad->SetConnected(false);
    r_device.pad->SetDescription("");
    drivers.free_pads.push_back(r_device.pad);
    r_device.pad = nullptr;
  }
  // The device is closed whether or not it had a pad.
  drivers.host->Close(r_device.id);
}

// Devices listed again keep their record (pad, slot, state); new ones take a free pad; the
// records of devices that went give their pad back ("gamepad lost").
void ReenumerateRawDevices() {
  GamepadDrivers& drivers = Drivers();
  // The old list is moved aside, and each device found again is moved back out of it. Whatever
  // remains in it at the end has gone.
  std::vector<RawDevice> previous = std::move(drivers.raw_devices);
  drivers.raw_devices.clear();
  for (const platform::JoystickInfo& info : drivers.host->Devices()) {
    if (!IsRawDevice(info)) continue;
    auto kept =
        std::find_if(previous.begin(), previous.end(), [&](const RawDevice& d) { return d.id == info.id; });
    if (kept != previous.end()) {
      drivers.raw_devices.push_back(std::move(*kept));
      // The record has been moved from and must leave the old list, or the loop at the end would
      // close a device that is still in use.
      previous.erase(kept);
    } else {
      drivers.raw_devices.push_back(TakeRawDevice(info));
    }
  }
  for (RawDevice& gone : previous) ReleaseRawDevice(gone);
}

// Mapped buttons and axes first, then every raw input the mapping leaves out, in raw order.
void ApplyGamepadMapping(CGamepad& r_pad, const GamepadMapping& p_mapping, std::span<const float> p_axes,
                         std::span<const float> p_buttons, std::span<const int32_t> p_hats) {
  // Built afresh from one raw frame, then stored in one go, so the pad never holds half a mapping.
  std::vector<float> buttons, axes;
  for (MappingKey key : kMappedButtonKeys)
    buttons.push_back(getMappedPadValueForMappingInput(p_mapping, int32_t(key), p_axes, p_buttons, p_hats));
  for (MappingKey key : kMappedAxisKeys)
    axes.push_back(getMappedPadValueForMappingInput(p_mapping, int32_t(key), p_axes, p_buttons, p_hats));
  // Starts as all zeros; the two calls below set a mark for each raw input that the mapping uses.
  std::vector<uint8_t> mapped_buttons(p_buttons.size()), mapped_axes(p_axes.size());
  MarkMappedButtons(p_mapping, mapped_buttons);
  MarkMappedAxes(p_mapping, mapped_axes);
  // Leftover buttons follow from index 28. If a device has 10 buttons and the mapping uses 8 of
  // them, the other two become 28 and 29, and the pad has 30. Leftover axes start at 4 in the same
  // way.
  for (size_t i = 0; i < p_buttons.size(); ++i)
    if (!mapped_buttons[i]) buttons.push_back(p_buttons[i]);
  for (size_t i = 0; i < p_axes.size(); ++i)
    if (!mapped_axes[i]) axes.push_back(p_axes[i]);
  // Has to come before the store, which ignores values beyond the current counts.
  r_pad.Resize(int32_t(buttons.size()), int32_t(axes.size()));
  r_pad.Store(buttons, axes);
}

void StoreRawState(CGamepad& r_pad, const platform::RawJoystickState& p_state) {
  std::vector<float> buttons, axes;
  std::vector<int32_t> hats;
  for (size_t i = 0; i < std::min(p_state.buttons.size(), kRawButtonLimit); ++i)
    buttons.push_back(p_state.buttons[i] ? 1.0f : 0.0f);
  for (size_t i = 0; i < std::min(p_state.axes.size(), kRawAxisLimit); ++i) {
    // The device's range is -1000..1000.
    const int32_t scaled =
        std::clamp(int32_t(p_state.axes[i]) * kRawAxisRange / 32767, -kRawAxisRange, kRawAxisRange);
    // The integer step leaves a thousand levels on each side: 16384 becomes 500 and then 0.5, and
    // -32768 becomes exactly -1.
    axes.push_back(float(scaled) / float(kRawAxisRange));
  }
  for (size_t i = 0; i < std::min(p_state.hats.size(), kRawHatLimit); ++i) hats.push_back(p_state.hats[i]);
  // The mapping needs the hats too, since a direction pad may arrive as one; without a mapping the
  // raw buttons, axes and hats are stored under their own indices.
  if (const GamepadMapping* mapping = r_pad.Mapping()) {
    ApplyGamepadMapping(r_pad, *mapping, axes, buttons, hats);
  } else {
    r_pad.ResizeWithHats(int32_t(buttons.size()), int32_t(axes.size()), int32_t(hats.size()));
    r_pad.StoreWithHats(buttons, axes, hats);
  }
}

void PollRawDevices() {
  GamepadDrivers& drivers = Drivers();
  for (RawDevice& device : drivers.raw_devices) {
    platform::RawJoystickState state;
    if (!drivers.host->ReadRaw(device.id, &state)) {
      // The record stays in the list, so a device that can be read again later reconnects the same
      // pad. Only re-enumeration gives the pad back.
      if (device.pad) device.pad->SetConnected(false);
      platform::DebugConsole().Output("Lost device -> %s - %08x\n", device.name.c_str(), kInputLost);
      continue;
    }
    if (!device.pad) continue;
    // The state goes in before the pad is marked connected, so a newly connected pad already has
    // its values and real counts. Calling SetConnected(true) on a connected pad does nothing more.
    StoreRawState(*device.pad, state);
    device.pad->SetConnected(true);
  }
}

void DisconnectStandardPad(int32_t p_slot) {
  GamepadDrivers& drivers = Drivers();
  CGamepad& pad = *drivers.standard[p_slot];
  // Clears the name only if the pad was connected; the call below zeroes the state either way.
  if (pad.IsConnected()) pad.SetDescription("");
  pad.SetConnected(false);
  if (drivers.standard_ids[p_slot] >= 0) drivers.host->Close(drivers.standard_ids[p_slot]);
  // An id of -1 marks the pad as free, which is what the enumeration looks for.
  drivers.standard_ids[p_slot] = -1;
}

// Pads whose device went are disconnected; free pads take new standard-layout devices.
void EnumerateStandardPads() {
  GamepadDrivers& drivers = Drivers();
  // The gate can be opened before InitGamepads has made the pads and the host; testing the first
  // pad covers that.
  if (!drivers.supported || !drivers.polling_gate || !drivers.standard[0]) return;
  const std::vector<platform::JoystickInfo> devices = drivers.host->Devices();
  auto attached = [&](int32_t p_id) {
    return std::any_of(devices.begin(), devices.end(),
                       [&](const platform::JoystickInfo& d) { return d.id == p_id && d.standard_layout; });
  };
  // Reads the live id list, so a device bound earlier in the same pass is not given to a second
  // pad.
  auto bound = [&](int32_t p_id) {
    return std::find(drivers.standard_ids.begin(), drivers.standard_ids.end(), p_id) !=
           drivers.standard_ids.end();
  };
  // Departed devices are dropped first, so their pads are free for new devices in the loop below.
  for (int32_t j = 0; j < kStandardPadSlots; ++j)
    if (drivers.standard_ids[j] >= 0 && !attached(drivers.standard_ids[j])) DisconnectStandardPad(j);
  for (int32_t j = 0; j < kStandardPadSlots; ++j) {
    if (drivers.standard_ids[j] >= 0) continue;
    auto next = std::find_if(devices.begin(), devices.end(), [&](const platform::JoystickInfo& d) {
      return d.standard_layout && !bound(d.id);
    });
    // No unbound standard device is left, so the later pads would find none either.
    if (next == devices.end()) break;
    drivers.standard_ids[j] = next->id;
    drivers.standard[j]->SetConnected(true);
    drivers.standard[j]->SetDescription(DescriptionOf(next->kind));
  }
}

void PollStandardPad(int32_t p_slot) {
  GamepadDrivers& drivers = Drivers();
  CGamepad& pad = *drivers.standard[p_slot];
  platform::StandardPadState state;
  // A failed read counts as a lost device: the pad is released at once, and a later enumeration
  // can bind it again.
  if (!drivers.host->ReadStandard(drivers.standard_ids[p_slot], &state)) {
    DisconnectStandardPad(p_slot);
    return;
  }
  float buttons[kStandardButtons];
  // Bit k of the word becomes button k, which is the order kStandardButtonIndex translates to.
  for (int32_t k = 0; k < kStandardButtons; ++k) buttons[k] = (state.buttons >> k) & 1u ? 1.0f : 0.0f;
  // Overwrites the entry the bit loop made with the analogue value: a trigger at 51 reads 0.2,
  // below the initial threshold of 0.5.
  buttons[kTriggerButtonLeft] = float(state.left_trigger) / 255.0f;
  buttons[kTriggerButtonRight] = float(state.right_trigger) / 255.0f;
  float axes[kStandardAxes];
  for (int32_t a = 0; a < kStandardAxes; ++a) axes[a] = ThumbToAxis(state.thumbs[a]);
  pad.Store(buttons, axes);
  // Sent with every poll, so a strength set by a script takes effect at the next one.
  // CGamepad::SetVibration has clamped it to 0..1, and the product therefore fits 16 bits.
  drivers.host->Rumble(drivers.standard_ids[p_slot], uint16_t(pad.LeftMotor() * 65535.0f),
                       uint16_t(pad.RightMotor() * 65535.0f));
}

// ---- Legacy joysticks ------------------------------------------------------------------------

// A legacy joystick's position (0..65535 on each axis, y down) and buttons 1-8 as bits 0-7:
// a raw device's first two axes and buttons, else a standard pad's left stick and buttons.
bool ReadLegacyJoystick(int32_t p_id, int32_t* out_x, int32_t* out_y, uint32_t* out_buttons) {
  platform::GamepadHost& host = *Drivers().host;
  platform::RawJoystickState raw;
  // A raw read is tried first; its failure does not mean the device is gone, only that the
  // standard read has to decide.
  if (host.ReadRaw(p_id, &raw)) {
    *out_x = (raw.axes.size() > 0 ? raw.axes[0] : 0) + kLegacyAxisCentre;
    *out_y = (raw.axes.size() > 1 ? raw.axes[1] : 0) + kLegacyAxisCentre;
    *out_buttons = 0;
    for (size_t k = 0; k < std::min(raw.buttons.size(), size_t(kLegacyButtons)); ++k)
      if (raw.buttons[k] != 0) *out_buttons |= 1u << k;
    return true;
  }
  platform::StandardPadState pad;
  // The outputs are written only when a read succeeds, so the caller must not use them after
  // false.
  if (!host.ReadStandard(p_id, &pad)) return false;
  *out_x = pad.thumbs[0] + kLegacyAxisCentre;
  *out_y = kLegacyAxisCentre - 1 - pad.thumbs[1];  // the pad's y runs up
  *out_buttons = 0;
  // Repacks the buttons, because their bits in the standard word are not in this order: A becomes
  // bit 0 and Start bit 7.
  for (int32_t k = 0; k < kLegacyButtons; ++k)
    if ((pad.buttons & uint16_t(kLegacyStandardButtons[k])) != 0) *out_buttons |= 1u << k;
  return true;
}

bool AnyLegacyListener() {
  const IEventWorld& world = EventWorldService().Get();
  for (const auto& subtypes : kLegacySubtypes) {
    // The first four entries are directions; the fifth is the first of eight consecutive button
    // subtypes, so joystick 1 covers 21 to 28.
    for (int32_t s = 0; s < 4; ++s)
      if (world.ListenerCount(InputEventKind::Mouse, subtypes[s]) > 0) return true;
    for (int32_t k = 0; k < kLegacyButtons; ++k)
      if (world.ListenerCount(InputEventKind::Mouse, subtypes[4] + k) > 0) return true;
  }
  return false;
}

}  // namespace

void DetectLegacyJoysticks() {
  GamepadDrivers& drivers = Drivers();
  // Ids are cleared first, so that fewer than two devices, or no host, leaves the rest at -1 and
  // they are skipped.
  drivers.legacy.ids.fill(-1);
  if (!drivers.host) return;
  const std::vector<platform::JoystickInfo> devices = drivers.host->Devices();
  for (size_t j = 0; j < std::min(devices.size(), size_t(kLegacyJoysticks)); ++j)
    drivers.legacy.ids[j] = devices[j].id;
}

void UpdateLegacyJoysticks() {
  GamepadDrivers& drivers = Drivers();
  LegacyJoysticks& legacy = drivers.legacy;
  if (!drivers.raw_pads || !drivers.host) return;
  // The search through the listeners is done once and its answer kept in the record; a listener
  // added afterwards does not change it.
  if (!legacy.listened_computed) {
    legacy.listened_computed = true;
    legacy.listened = AnyLegacyListener();
  }
  if (!legacy.listened) return;
  if (legacy.redetect) {
    legacy.redetect = false;
    DetectLegacyJoysticks();
  }
  for (int32_t j = 0; j < kLegacyJoysticks; ++j) {
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    // A joystick that is absent or cannot be read raises nothing in this update.
    if (legacy.ids[j] < 0 || !ReadLegacyJoystick(legacy.ids[j], &x, &y, &buttons)) continue;
    const int32_t* subtypes = kLegacySubtypes[j];
    // Events repeat on every update while the stick is held. From the centre at 32768, a reading
    // must fall below -12768 for left or exceed 11232 for right, so a stick near rest is silent.
    // The two axes are tested separately, so a diagonal raises two events.
    if (x < kLegacyLow) DispatchEventToAll(InputEventKind::Mouse, subtypes[0]);
    if (x > kLegacyHigh) DispatchEventToAll(InputEventKind::Mouse, subtypes[1]);
    if (y < kLegacyLow) DispatchEventToAll(InputEventKind::Mouse, subtypes[2]);
    if (y > kLegacyHigh) DispatchEventToAll(InputEventKind::Mouse, subtypes[3]);
    for (int32_t k = 0; k < kLegacyButtons; ++k)
      if ((buttons & (1u << k)) != 0) DispatchEventToAll(InputEventKind::Mouse, subtypes[4] + k);
  }
}

void SetGamepadPollingGate(bool p_open) {
  GamepadDrivers& drivers = Drivers();
  // Set before the enumeration, which returns at once while the gate is closed.
  drivers.polling_gate = p_open;
  if (p_open) {
    EnumerateStandardPads();
    return;
  }
  // Closing releases every standard pad and its device. The null test covers a call before
  // InitGamepads or after FreeGamepads.
  for (int32_t j = 0; j < kStandardPadSlots; ++j)
    if (drivers.standard[j]) DisconnectStandardPad(j);
}

float ThumbToAxis(int16_t p_thumb) {
  // Maps the uneven 16-bit range so that both ends come out exact: -32768 gives -1 and 32767 gives
  // 1. As a result 0 does not give a true 0, but about 0.000015.
  return float(((double(p_thumb) + 32768.0) / 65535.0 - 0.5) * 2.0);
}

void InitGamepads(std::unique_ptr<platform::GamepadHost> p_host, bool p_raw_pads) {
  // Lets a second call start cleanly: the old host is shut down and the free list emptied before
  // new ones are made.
  FreeGamepads();
  GamepadDrivers& drivers = Drivers();
  // Without a host from the caller a plain GamepadHost is used, so the code below need not test
  // for null.
  drivers.host = p_host ? std::move(p_host) : std::make_unique<platform::GamepadHost>();
  drivers.supported = drivers.host->Init();
  drivers.raw_pads = p_raw_pads;
  drivers.warned = false;
  drivers.legacy = LegacyJoysticks();
  // The table needs its size before the pads go in, since SetGamepadSlot ignores a slot outside
  // it. The pads must be in their slots before enumeration, which posts events carrying the slot.
  SetGamepadCount(kStandardPadSlots + (p_raw_pads ? kRawPadSlots : 0));
  for (int32_t j = 0; j < kStandardPadSlots; ++j) {
    drivers.standard[j] = std::make_unique<CGamepad>(kStandardButtons, kStandardAxes);
    SetGamepadSlot(j, drivers.standard[j].get());
  }
  (void)drivers.host->Update();
  if (p_raw_pads) {
    for (int32_t i = 0; i < kRawPadSlots; ++i) {
      drivers.pool[i] = std::make_unique<CGamepad>(kPoolButtons, kPoolAxes);
      SetGamepadSlot(kStandardPadSlots + i, drivers.pool[i].get());
    }
    // Filled backwards because pads are taken from the end: the first raw device gets pool pad 0
    // and therefore slot 4.
    for (int32_t i = kRawPadSlots - 1; i >= 0; --i) drivers.free_pads.push_back(drivers.pool[i].get());
    ReenumerateRawDevices();
  }
  EnumerateStandardPads();
}

void UpdateGamepads() {
  GamepadDrivers& drivers = Drivers();
  if (!drivers.host) return;
  // Comes before the polling, so a device that has just arrived is bound and read in the same
  // update.
  if (drivers.host->Update()) GamepadDeviceChange();
  // Raw pads are read regardless of the focus, the gate and the supported flag, which apply to the
  // standard pads only.
  if (drivers.raw_pads) PollRawDevices();
  if (!drivers.supported || !drivers.polling_gate) return;
  // A game in the background neither reads its standard pads nor drives their motors.
  if (!detail::WindowHasFocus()) return;
  for (int32_t j = 0; j < kStandardPadSlots; ++j)
    if (drivers.standard_ids[j] >= 0 && drivers.standard[j]->IsConnected()) PollStandardPad(j);
}

void GamepadDeviceChange() {
  GamepadDrivers& drivers = Drivers();
  if (!drivers.host) return;
  // Ids change with the devices, so they are looked up again, but only if someone listens.
  if (drivers.legacy.listened) DetectLegacyJoysticks();
  EnumerateStandardPads();
  if (drivers.raw_pads) ReenumerateRawDevices();
}

void FreeGamepads() {
  GamepadDrivers& drivers = Drivers();
  // The table is emptied first because it holds bare pointers to the pads deleted below. No "lost"
  // events are posted, as the pads are not disconnected one by one.
  SetGamepadCount(0);
  // These two lists also point into the pool and must not outlive it.
  drivers.raw_devices.clear();
  drivers.free_pads.clear();
  for (auto& pad : drivers.standard) pad.reset();
  for (auto& pad : drivers.pool) pad.reset();
  drivers.standard_ids.fill(-1);
  // The host goes last. Its reset is what makes UpdateGamepads and GamepadDeviceChange return
  // early until the next InitGamepads.
  if (drivers.host) drivers.host->Shutdown();
  drivers.host.reset();
  drivers.supported = false;
}

namespace {

// DecodeStandardPads uses a recorded byte less 1 as an index here, so a kind's position is part of
// the block's format.
constexpr platform::PadKind kPadKinds[] = {
    platform::PadKind::Unknown,     platform::PadKind::Gamepad,     platform::PadKind::Wheel,
    platform::PadKind::ArcadeStick, platform::PadKind::FlightStick, platform::PadKind::DancePad,
    platform::PadKind::Guitar,      platform::PadKind::DrumKit,     platform::PadKind::ArcadePad};

static_assert(uint8_t(kPadKinds[std::size(kPadKinds) - 1]) == std::size(kPadKinds) - 1,
              "the kinds in their own order, so that a kind's value is its place");

// A connected pad's byte: 1 + the kind its description names.
uint8_t ConnectedByte(const CGamepad& p_pad) {
  // An "XInput STANDARD GAMEPAD" gives 2 if Gamepad has the value 1. The added 1 keeps 0 free to
  // mean disconnected; a text that matches no kind is recorded as Unknown.
  for (platform::PadKind kind : kPadKinds)
    if (p_pad.Description() == DescriptionOf(kind)) return uint8_t(1 + uint8_t(kind));
  return 1 + uint8_t(platform::PadKind::Unknown);
}

// A recorded value in its range; what is not a number reads 0.
float Clamped(float p_value, float p_low) {
  // NaN needs its own test: it compares false with both bounds, and std::clamp would hand it
  // through. Infinities are clamped to the bounds.
  return std::isnan(p_value) ? 0.0f : std::clamp(p_value, p_low, 1.0f);
}

template <size_t N>
void PutFloats(const std::array<float, N>& p_values, ByteWriter& r_writer) {
  for (float value : p_values) r_writer.F32(value);
}

template <size_t N>
void TakeFloats(std::array<float, N>& r_values, float p_low, platform::ByteReader& r_reader) {
  for (float& value : r_values) value = Clamped(r_reader.F32(), p_low);
}

template <size_t N>
void CopyValues(std::span<const float> p_values, std::array<float, N>& r_values) {
  // Takes the smaller of the two sizes; array entries beyond the source keep what they had.
  std::copy_n(p_values.begin(), std::min(p_values.size(), N), r_values.begin());
}

}  // namespace

std::array<uint8_t, kPadBlockSize> EncodePadBlock(const RecordedPads& p_pads) {
  std::array<uint8_t, kPadBlockSize> block{};
  ByteWriter writer(block);
  for (const RecordedPad& pad : p_pads) {
    // The order of these five writes is the block's layout, and DecodeStandardPads reads them back
    // in the same order. Changing one side alone would shift every value after it.
    writer.Byte(pad.connected);
    PutFloats(pad.buttons, writer);
    PutFloats(pad.axes, writer);
    PutFloats(pad.previous_buttons, writer);
    PutFloats(pad.previous_axes, writer);
  }
  return block;
}

std::array<uint8_t, kPadBlockSize> EncodeStandardPads() {
  RecordedPads pads;
  for (size_t j = 0; j < pads.size(); ++j) {
    const CGamepad* pad = Drivers().standard[j].get();
    // A disconnected pad's values are zero.
    if (!pad || !pad->IsConnected()) continue;
    pads[j].connected = ConnectedByte(*pad);
    CopyValues(pad->Buttons(), pads[j].buttons);
    CopyValues(pad->Axes(), pads[j].axes);
    CopyValues(pad->PreviousButtons(), pads[j].previous_buttons);
    CopyValues(pad->PreviousAxes(), pads[j].previous_axes);
  }
  return EncodePadBlock(pads);
}

void DecodeStandardPads(std::span<const uint8_t, kPadBlockSize> p_block) {
  platform::ByteReader reader(p_block);
  for (std::unique_ptr<CGamepad>& pad : Drivers().standard) {
    RecordedPad recorded;
    // The whole pad is read before anything is decided, even for a null or disconnected one,
    // because the reader must stand at the start of the next pad's bytes.
    recorded.connected = reader.U8();
    TakeFloats(recorded.buttons, 0.0f, reader);
    TakeFloats(recorded.axes, -1.0f, reader);
    TakeFloats(recorded.previous_buttons, 0.0f, reader);
    TakeFloats(recorded.previous_axes, -1.0f, reader);
    if (!pad) continue;
    if (recorded.connected == 0) {
      if (pad->IsConnected()) pad->SetDescription("");
      pad->SetConnected(false);
      continue;
    }
    const size_t kind = size_t(recorded.connected - 1);
    // A byte beyond the known kinds is still a connected pad and gets the Unknown description.
    pad->SetDescription(
        DescriptionOf(kind < std::size(kPadKinds) ? kPadKinds[kind] : platform::PadKind::Unknown));
    pad->SetConnected(true);
    // Two stores: the first puts the recorded last frame in place, the second moves it back.
    pad->Store(recorded.previous_buttons, recorded.previous_axes);
    // After this the pad holds both recorded frames, so pressed and released answer as they did
    // when the block was made.
    pad->Store(recorded.buttons, recorded.axes);
  }
}

bool IsXInputLoaded() {
  return Drivers().supported;
}

void GamepadSupportWarning() {
  // The flag is cleared by InitGamepads, so each initialisation may warn once more.
  GamepadDrivers& drivers = Drivers();
  if (drivers.warned) return;
  drivers.warned = true;
  platform::DebugConsole().OutputError("!!!!! %s not found. Gamepad support disabled\n",
                                       "SDL game controller support");
}

}  // namespace input
