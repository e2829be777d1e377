// Skeleton instances: animation control, the image index mapped onto animation time, slot
// colours, and the bounding polygons turned by the instance's angle.
#include "runner/sprite/Sprite_Skeleton_Instance.h"

#include <algorithm>
#include <cmath>

#include "runner/host/Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Skeleton_Data.h"

namespace sprite {

namespace {

constexpr float kPi = 3.1415927f;
// A frames-per-second speed type (the other counts frames per game frame).
constexpr int32_t kSpeedPerGameFrame = 1;

double GameSpeed() {
  return host::GetFrameClock().GetFPS();
}

// The game's speed truncated to whole frames per second.
int32_t WholeGameSpeed() {
  return int32_t(GameSpeed());
}

float Clamp01(float p_value) {
  return std::clamp(p_value, 0.0f, 1.0f);
}

// The sprite's frame rate: its speed when that counts frames a second, else the game's.
double FrameRate(const CSprite* p_sprite) {
  // A speed of 0 counts as no speed set, so a missing sprite, a per-game-frame sprite and a zero
  // speed all fall through to the game's rate.
  if (p_sprite && p_sprite->playback_speed_type != kSpeedPerGameFrame && p_sprite->playback_speed != 0)
    return double(p_sprite->playback_speed);
  return GameSpeed();
}

}  // namespace

// Brings p_a into the range from 0 up to but not including p_b, negatives too: with p_b 10, 25
// gives 5, 10 gives 0, and -3 gives 7, because the second fmod works on -3 + 10. A p_b of 0 or
// less returns p_a unchanged, which spares callers with a zero-length animation a NaN from fmod.
float WrapFloat(float p_a, float p_b) {
  if (p_b <= 0 || (p_a >= 0 && p_a < p_b)) return p_a;
  return std::fmod(std::fmod(p_a, p_b) + p_b, p_b);
}

// Seconds times the frame rate, not over a single-precision 1/rate: 1/60 would make a 1-second
// animation 59.999996 frames, whose quarter truncates to frame 14.
float SkeletonFrameAtSeconds(const CSprite* p_sprite, float p_seconds) {
  // The product is formed in double and narrowed once at the end, so one second at 60 gives
  // exactly 60 frames. A rate of 0 or less yields 0, which Update reads as having no length to map
  // frames onto.
  const double rate = FrameRate(p_sprite);
  return rate > 0 ? float(double(p_seconds) * rate) : 0.0f;
}

CSkeletonInstance::CSkeletonInstance(const SkeletonSpriteData& p_data) : CSkeletonInstance(p_data.Data()) {}

// The skeleton, the mix table and the animation state are built together or, with null data, not
// at all. Update relies on this: it tests m_skeleton alone and then uses m_state freely.
CSkeletonInstance::CSkeletonInstance(const skel::SkeletonData* p_data) {
  m_data = p_data;
  if (!m_data) return;
  m_skeleton = std::make_unique<skel::Skeleton>(*m_data);
  m_state_data = std::make_unique<skel::StateData>(*m_data);
  m_state = std::make_unique<skel::AnimationState>(*m_state_data);
  // Events raised while the state runs come back through EventFired on this object, so the state
  // must not outlive it or be shared with another instance.
  m_state->listener = this;
  // A null name on track 0 picks the first animation in the data, looping. The result merely tells
  // whether a mix began, so it is dropped.
  if (!m_data->animations.empty()) (void)SetAnimation(nullptr, true, nullptr);
  m_skeleton->SetSkin(m_data->default_skin);
  m_skeleton->SetSlotsToSetupPose();
}

CSkeletonInstance::~CSkeletonInstance() {
  ReleaseSkinObject();
}

const skel::TrackEntry* CSkeletonInstance::ValidTrack(int32_t p_track) const {
  return m_state ? m_state->Current(p_track) : nullptr;
}

// The reciprocal of FrameRate in single precision, used to turn a frame step into seconds. Lengths
// in frames go through SkeletonFrameAtSeconds instead, where this rounding would show. It is 0
// when the game's speed is not positive.
float CSkeletonInstance::SecondsPerFrame(const CSprite* p_sprite) const {
  if (p_sprite && p_sprite->playback_speed_type != kSpeedPerGameFrame && p_sprite->playback_speed != 0)
    return 1.0f / p_sprite->playback_speed;
  const double speed = GameSpeed();
  return speed > 0 ? float(1.0 / speed) : 0.0f;
}

bool CSkeletonInstance::SetAnimation(const char* p_name, bool p_loop, SkeletonInstanceHost* p_instance) {
  return SetAnimationExt(p_name, 0, p_loop, p_instance);
}

// The result is true just when the animation was set on track 0 and is being mixed in. False
// covers bad arguments and unknown names, but also a successful change on a higher track or one
// without a mix, so it can't serve as a failure test.
bool CSkeletonInstance::SetAnimationExt(const char* p_name, int32_t p_track, bool p_loop,
                                        SkeletonInstanceHost* p_instance) {
  if (!m_data || !m_state || p_track < 0 || p_track >= skel::kMaxTracks) return false;
  const skel::Animation* animation = nullptr;
  if (p_name)
    animation = m_data->FindAnimation(p_name);
  else if (p_track == 0 && !m_data->animations.empty())
    animation = &m_data->animations.front();
  // A null name on a track above 0 ends here too, since the fallback to the first animation is for
  // track 0.
  if (!animation) return false;
  // What the track shows (the empty animation too) is left at once when it has no mix into the
  // new one.
  const skel::TrackEntry* current = m_state->Current(p_track);
  if (current && m_state_data->GetMix(current->animation, animation) == 0) {
    (void)m_state->SetEmptyAnimation(p_track, 0);
    if (p_instance && p_instance->ImageSpeed() == 0) m_state->Update(0.001f);
  }
  const skel::TrackEntry* entry = m_state->SetAnimation(p_track, animation, p_loop);
  if (p_track != 0) return false;
  m_current = animation;
  // During a mix the image index carries on from where it was, so last_frame is kept. Without one,
  // counting restarts at frame 0, and dirty makes the next Update pose the skeleton even if the
  // frame and placement are unchanged.
  if (entry->mix_duration != 0) return true;
  last_frame = 0;
  dirty = true;
  return false;
}

// p_mix, in seconds, matters just when the track fades to the empty animation; a plain clear
// ignores it. Tracks outside the state's present count are left alone.
void CSkeletonInstance::ClearTrack(int32_t p_track, bool p_to_empty, float p_mix) {
  if (!m_state || p_track < 0 || p_track >= m_state->TrackCount()) return;
  if (p_to_empty)
    (void)m_state->SetEmptyAnimation(p_track, p_mix);
  else
    m_state->ClearTrack(p_track);
}

void CSkeletonInstance::SetMix(const char* p_from, const char* p_to, float p_seconds) {
  if (m_state_data && p_from && p_to) (void)m_state_data->SetMix(p_from, p_to, p_seconds);
}

std::string CSkeletonInstance::GetAnimationName(int32_t p_track) const {
  const skel::TrackEntry* entry = ValidTrack(p_track);
  return entry && entry->animation ? entry->animation->name : std::string();
}

// Length in frames at the sprite's own rate: a 2-second animation on a 30 frames-per-second sprite
// gives 60. The seconds per frame serve here merely as a check that a rate exists.
float CSkeletonInstance::GetTrackLength(const CSprite* p_sprite, int32_t p_track) const {
  const skel::TrackEntry* entry = ValidTrack(p_track);
  const float spf = SecondsPerFrame(p_sprite);
  if (!entry || !entry->animation || spf <= 0) return 0;
  return SkeletonFrameAtSeconds(p_sprite, entry->animation->duration);
}

// Counts at the whole game speed, not the sprite's rate that GetTrackLength uses. At speed 60, a
// 1-second animation with a track time of 2.5 seconds gives 150, wrapped at 60 to frame 30.
float CSkeletonInstance::GetAnimationFrame(int32_t p_track) const {
  const skel::TrackEntry* entry = ValidTrack(p_track);
  const int32_t speed = WholeGameSpeed();
  if (!entry || !entry->animation || speed <= 0) return 0;
  return WrapFloat(float(speed) * entry->track_time, float(speed) * entry->animation->duration);
}

// The inverse of GetAnimationFrame, so it must use the same whole game speed. At 60, frame 75 of a
// 1-second animation wraps to 15 and sets the track time to 0.25 seconds. Setting dirty makes the
// next Update apply it although the image index has not moved.
void CSkeletonInstance::SetAnimationFrame(int32_t p_track, float p_frame) {
  skel::TrackEntry* entry = m_state ? m_state->Current(p_track) : nullptr;
  const int32_t speed = WholeGameSpeed();
  if (!entry || !entry->animation || speed <= 0) return;
  entry->track_time = WrapFloat(p_frame, float(speed) * entry->animation->duration) / float(speed);
  dirty = true;
}

// A looping track never counts as finished, however long it has run, and neither does a track with
// nothing on it.
bool CSkeletonInstance::IsAnimationFinished(int32_t p_track) const {
  const skel::TrackEntry* entry = ValidTrack(p_track);
  return entry && entry->animation && !entry->loop && entry->track_time >= entry->animation->duration;
}

bool CSkeletonInstance::IsAnimationLooping(int32_t p_track) const {
  const skel::TrackEntry* entry = ValidTrack(p_track);
  return entry && entry->loop;
}

double CSkeletonInstance::GetAnimationDuration(const char* p_name) const {
  const skel::Animation* animation = m_data && p_name ? m_data->FindAnimation(p_name) : nullptr;
  if (!animation) {
    platform::DebugConsole().Output("WARNING: Could not find animation \"%s\"\n", p_name ? p_name : "");
    return 0;
  }
  return animation->duration;
}

int32_t CSkeletonInstance::GetAnimationFrameCount(const char* p_name) const {
  const skel::Animation* animation = m_data && p_name ? m_data->FindAnimation(p_name) : nullptr;
  if (!animation) {
    platform::DebugConsole().Output("WARNING: Could not find animation \"%s\"\n", p_name ? p_name : "");
    return 0;
  }
  // Rounds to the nearest frame by adding a half before truncating: at 60, a duration of 0.99
  // seconds is 59.4 frames and gives 59, while 1.01 seconds is 60.6 and gives 61.
  return int32_t(float(WholeGameSpeed()) * animation->duration + 0.5f);
}

// A returned list holds at least one frame; each way of finding nothing logs a warning and gives
// nullopt. Frames are counted at the untruncated game speed and may be fractional: an event at
// 0.25 seconds at speed 60 is frame 15.
std::optional<std::vector<float>> CSkeletonInstance::GetEventFrames(const char* p_animation,
                                                                    const char* p_event) const {
  const char* animation_name = p_animation ? p_animation : "";
  const skel::Animation* animation = m_data ? m_data->FindAnimation(animation_name) : nullptr;
  if (!animation) {
    platform::DebugConsole().Output("WARNING: Could not find animation \"%s\"\n", animation_name);
    return std::nullopt;
  }
  if (animation->timelines.empty()) {
    platform::DebugConsole().Output("WARNING: Animation \"%s\" has no timelines\n", animation_name);
    return std::nullopt;
  }
  for (const skel::Timeline& timeline : animation->timelines) {
    // The first event timeline settles the answer, since both outcomes below return. The warning
    // after the loop is therefore reached just when no timeline holds events.
    if (timeline.kind != skel::TimelineKind::Event) continue;
    std::vector<float> frames;
    const std::string_view wanted = p_event ? p_event : "";
    // An event key stores an index into the data's event list, and the name is found there. A null
    // p_event is compared as an empty name.
    for (const skel::Event& event : timeline.events)
      if (m_data->events[size_t(event.data)].name == wanted)
        frames.push_back(float(GameSpeed()) * event.time);
    if (!frames.empty()) return frames;
    platform::DebugConsole().Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
                                    p_event ? p_event : "", animation_name);
    return std::nullopt;
  }
  platform::DebugConsole().Output("WARNING: Could not find any events in animation \"%s\"\n", animation_name);
  return std::nullopt;
}

// ---- Update -----------------------------------------------------------------------------------------

namespace {

// Turns back the entries a track mixes from: their times by dt (not below 0), the mix's time on.
void RewindMixingFrom(skel::TrackEntry& r_entry, float p_seconds) {
  // Recursion ends at the oldest entry of the chain. p_seconds is 0 or negative here, yet the mix
  // time grows by its size, so a crossfade still completes while the animation plays backwards.
  skel::TrackEntry* from = r_entry.mixing_from.get();
  if (!from) return;
  RewindMixingFrom(*from, p_seconds);
  from->track_time = std::max(0.0f, from->track_time + p_seconds * from->time_scale);
  r_entry.mix_time += std::fabs(p_seconds);
}

}  // namespace

// Takes a step of 0 or less, in seconds, and moves the tracks back by hand. Update follows it with
// a state update of 0 seconds, so time is not counted twice.
void CSkeletonInstance::Rewind(float p_seconds) {
  for (int32_t track = 0; track < m_state->TrackCount(); ++track) {
    skel::TrackEntry* entry = m_state->Current(track);
    if (!entry) continue;
    entry->track_time += p_seconds;
    RewindMixingFrom(*entry, p_seconds);
    // A looping track re-enters from its end: with a duration of 2 seconds, a time of 0.3 moved by
    // -0.5 becomes -0.2 and then 1.8. A track that doesn't loop, or has no length, stops at 0.
    if (entry->track_time < 0) {
      const float duration = entry->animation ? entry->animation->duration : 0;
      entry->track_time =
          entry->loop && duration > 0 ? duration - std::fmod(-entry->track_time, duration) : 0;
    }
    // Keys passed on the way back fire nothing: the last times move back with the track.
    entry->next_track_last = entry->track_time;
    entry->next_animation_last = entry->AnimationTime();
  }
}

// Moves the animation by the difference between p_frame and the last frame seen, applies it to the
// skeleton, then rebuilds the world transforms and bounds. Returns whether the pose was applied
// anew. With p_instance given, its update event and the rebuild happen even when nothing changed,
// and the result is then false.
bool CSkeletonInstance::Update(float p_frame, float p_x, float p_y, float p_xscale, float p_yscale,
                               float p_angle, SkeletonInstanceHost* p_instance, const CSprite* p_sprite) {
  if (!m_skeleton) return false;
  const double epsilon = script::CompareEpsilon();
  // The frame is compared within the script epsilon, so a tiny drift doesn't count as movement.
  // Placement and angle are compared exactly.
  const bool frame_moved = std::fabs(double(last_frame) - double(p_frame)) > epsilon;
  const bool changed = dirty || frame_moved || p_x != m_skeleton->x || p_y != m_skeleton->y ||
                       p_xscale != m_skeleton->scale_x || p_yscale != m_skeleton->scale_y ||
                       p_angle != last_angle;
  bool posed = false;
  if (changed) {
    if (!p_sprite && p_instance) p_sprite = p_instance->Sprite();
    const float spf = SecondsPerFrame(p_sprite);
    const skel::TrackEntry* track0 = m_state ? m_state->Current(0) : nullptr;
    const float frames = track0 && track0->animation && spf > 0
                             ? SkeletonFrameAtSeconds(p_sprite, track0->animation->duration)
                             : 0;
    // No frame count exists to scale by: track 0 is empty, its animation has no length, or there
    // is no frame rate. A pending change then advances the state by a fixed second.
    if (dirty && frames == 0) {
      m_state->Update(1.0f);
    } else if (frame_moved && p_frame != last_frame) {
      float previous = last_frame;
      int32_t direction = 0;
      // Steps shorter than half the animation record a direction. A longer jump records 0, so the
      // step after it is taken at face value and not as a wrap.
      if (frames * 0.5f > std::fabs(p_frame - previous)) direction = p_frame > previous ? 1 : -1;
      float target = p_frame;
      // After forward motion a smaller frame means the index wrapped past the end. With 30 frames,
      // going from 29 to 1 aims at 31 and advances 2 frames instead of rewinding 28.
      if (last_direction > 0 && p_frame < previous) target = p_frame + frames;
      // The mirror case for backward motion: with 30 frames, going from 1 to 29 counts from 31 and
      // gives -2 frames.
      if (last_direction < 0 && p_frame > previous) previous += frames;
      float seconds = (target - previous) * spf;
      // Backward steps go through Rewind, and the state then gets 0 seconds. A NaN step is treated
      // as no movement, so it can't reach the track times.
      if (seconds < 0 || std::isnan(seconds)) {
        Rewind(std::isnan(seconds) ? 0 : seconds);
        seconds = 0;
      }
      m_state->Update(seconds);
      // Stored wrapped, so frame 31 of 30 is remembered as 1 and the next difference is measured
      // within one pass of the animation.
      last_frame = WrapFloat(p_frame, frames);
      last_direction = direction;
    } else if (dirty) {
      // Something was set without the frame moving, for instance by SetAnimationFrame. The state
      // takes it up with no time passing.
      m_state->Update(0);
    }
    m_state->Apply(*m_skeleton);
    m_skeleton->x = p_x;
    m_skeleton->y = p_y;
    m_skeleton->scale_x = p_xscale;
    m_skeleton->scale_y = p_yscale;
    // The skeleton is given no angle. It is kept here, both to notice a change next time and for
    // UpdateWorldAndBounds to turn the polygons by.
    last_angle = p_angle;
    dirty = false;
    posed = true;
  } else if (!p_instance) {
    return false;
  }
  // The event runs after the animation is applied and before the world transforms are computed.
  // That order lets pose changes made in the event survive and reach the transforms and bounds.
  if (p_instance) p_instance->AnimationUpdate();
  UpdateWorldAndBounds();
  return posed;
}

// Recomputes transforms and bounds from the pose as it stands, without advancing the animation.
// The polygons come out unturned and are then rotated in place about the skeleton's position, so
// they must be fetched afresh before each turn, or the angle would add up.
void CSkeletonInstance::UpdateWorldAndBounds() {
  if (!m_skeleton) return;
  m_skeleton->UpdateWorldTransform();
  m_bounds.Update(*m_skeleton, true);
  // The sign is flipped because y grows downwards on screen. At 90 degrees c is 0 and s is -1, so
  // a point 10 to the right of the position lands 10 above it, at y0 - 10.
  const float turn = -last_angle * kPi / 180.0f;
  const float c = std::cos(turn), s = std::sin(turn);
  const float x0 = m_skeleton->x, y0 = m_skeleton->y;
  bool first = true;
  for (int32_t i = 0; i < m_bounds.Count(); ++i) {
    std::vector<float>& polygon = m_bounds.Polygon(i);
    for (size_t k = 0; k + 1 < polygon.size(); k += 2) {
      const float px = polygon[k] - x0, py = polygon[k + 1] - y0;
      polygon[k] = c * px - s * py + x0;
      polygon[k + 1] = s * px + c * py + y0;
      // The box made for the unturned polygons no longer fits, so the first turned point restarts
      // it and the others widen it. With no polygons it is not rebuilt, which is why callers check
      // the count before using it.
      if (first) {
        m_bounds.min_x = m_bounds.max_x = polygon[k];
        m_bounds.min_y = m_bounds.max_y = polygon[k + 1];
        first = false;
      }
      m_bounds.min_x = std::min(m_bounds.min_x, polygon[k]);
      m_bounds.max_x = std::max(m_bounds.max_x, polygon[k]);
      m_bounds.min_y = std::min(m_bounds.min_y, polygon[k + 1]);
      m_bounds.max_y = std::max(m_bounds.max_y, polygon[k + 1]);
    }
  }
}

void CSkeletonInstance::SyncToInstance(SkeletonInstanceHost& r_instance) {
  const float frame = r_instance.TakeFrame();
  // The owner scope has to last until Update returns, so that events fired while the state runs
  // happen under this owner. Update gets a null instance: the update event doesn't run here, and
  // an unchanged frame and placement return early.
  const SkeletonOwnerScope owner(r_instance.Owner());
  const Placement at = r_instance.Transform();
  (void)Update(frame, at.x, at.y, at.xscale, at.yscale, at.angle, nullptr, r_instance.Sprite());
}

// The key carries an index into the data's event list, so the definition is passed along with the
// key itself.
void CSkeletonInstance::EventFired(int32_t p_track, const skel::Event& p_event) {
  if (m_data) Users().SkeletonEvent(p_track, m_data->events[size_t(p_event.data)], p_event);
}

// ---- Slots ------------------------------------------------------------------------------------------

int64_t CSkeletonInstance::GetSlotColour(const char* p_slot) const {
  // An unknown slot gives -1, which the 64-bit result keeps apart from real colours. Those have
  // the top byte set to FF whatever the slot's alpha is.
  const skel::Slot* slot = m_skeleton && p_slot ? m_skeleton->FindSlot(p_slot) : nullptr;
  if (!slot) return -1;
  // Channels are truncated, not rounded: 0.5 becomes 127. Red 1, green 0.5 and blue 0 thus give
  // 0xFF007FFF.
  const auto byte = [](float p_channel) { return uint32_t(Clamp01(p_channel) * 255.0f); };
  return int64_t(0xFF000000u | byte(slot->colour.b) << 16 | byte(slot->colour.g) << 8 | byte(slot->colour.r));
}

float CSkeletonInstance::GetSlotAlpha(const char* p_slot) const {
  const skel::Slot* slot = m_skeleton && p_slot ? m_skeleton->FindSlot(p_slot) : nullptr;
  return slot ? slot->colour.a : 1.0f;
}

// Reads red from the low byte, as GetSlotColour writes it. The top byte of p_colour is ignored,
// and the slot keeps its own alpha, clamped to 0..1.
void CSkeletonInstance::SetSlotColour(const char* p_slot, uint32_t p_colour) {
  skel::Slot* slot = m_skeleton && p_slot ? m_skeleton->FindSlot(p_slot) : nullptr;
  if (!slot) return;
  slot->colour.r = Clamp01(float(p_colour & 0xFF) / 255.0f);
  slot->colour.g = Clamp01(float(p_colour >> 8 & 0xFF) / 255.0f);
  slot->colour.b = Clamp01(float(p_colour >> 16 & 0xFF) / 255.0f);
  slot->colour.a = Clamp01(slot->colour.a);
}

void CSkeletonInstance::SetSlotAlpha(const char* p_slot, float p_alpha) {
  skel::Slot* slot = m_skeleton && p_slot ? m_skeleton->FindSlot(p_slot) : nullptr;
  if (!slot) return;
  slot->colour = {Clamp01(slot->colour.r), Clamp01(slot->colour.g), Clamp01(slot->colour.b),
                  Clamp01(p_alpha)};
}

// ---- Bounds and collision ---------------------------------------------------------------------------

void CSkeletonInstance::Pose(float p_frame, const Placement& p_at) {
  (void)Update(p_frame, p_at.x, p_at.y, p_at.xscale, p_at.yscale, p_at.angle, nullptr, nullptr);
}

// Poses the instance first, so the call changes its stored frame and placement. On false, out_rect
// is left untouched.
bool CSkeletonInstance::GetBoundsRect(RectF* out_rect, float p_frame, float p_x, float p_y, float p_xscale,
                                      float p_yscale, float p_angle, const CSprite* p_sprite) {
  (void)Update(p_frame, p_x, p_y, p_xscale, p_yscale, p_angle, nullptr, p_sprite);
  if (!m_skeleton || m_bounds.Count() == 0) return false;
  *out_rect = {m_bounds.min_x, m_bounds.min_y, m_bounds.max_x, m_bounds.max_y};
  return true;
}

// Like the other collision tests, this poses the instance itself at the given frame and placement,
// and that pose stays afterwards.
bool CSkeletonInstance::CollisionPoint(float p_frame, const Placement& p_at, float p_px, float p_py) {
  Pose(p_frame, p_at);
  return m_skeleton && m_bounds.ContainsPoint(p_px, p_py);
}

bool CSkeletonInstance::CollisionLine(float p_frame, const Placement& p_at, float p_x1, float p_y1,
                                      float p_x2, float p_y2) {
  Pose(p_frame, p_at);
  return m_skeleton && m_bounds.IntersectsSegment(p_x1, p_y1, p_x2, p_y2);
}

bool CSkeletonInstance::CollisionRectangle(float p_frame, const Placement& p_at, float p_x1, float p_y1,
                                           float p_x2, float p_y2) {
  Pose(p_frame, p_at);
  if (!m_skeleton) return false;
  // The diagonal comes first, then the four edges. The corners may be given in any order.
  const float segments[5][4] = {{p_x1, p_y1, p_x2, p_y2},
                                {p_x1, p_y1, p_x2, p_y1},
                                {p_x2, p_y1, p_x2, p_y2},
                                {p_x2, p_y2, p_x1, p_y2},
                                {p_x1, p_y2, p_x1, p_y1}};
  for (const auto& segment : segments)
    if (m_bounds.IntersectsSegment(segment[0], segment[1], segment[2], segment[3])) return true;
  // No edge crosses: the rectangle lies wholly inside a polygon, or a polygon wholly inside it.
  if (m_bounds.ContainsPoint(p_x1, p_y1)) return true;
  // Sorted because the corners may arrive swapped. One vertex per polygon is enough below: with no
  // edge crossing, a polygon lies wholly inside the rectangle or wholly outside.
  const float left = std::min(p_x1, p_x2), right = std::max(p_x1, p_x2);
  const float top = std::min(p_y1, p_y2), bottom = std::max(p_y1, p_y2);
  for (int32_t p = 0; p < m_bounds.Count(); ++p) {
    const std::vector<float>& polygon = m_bounds.Polygon(p);
    if (polygon.size() >= 2 && polygon[0] >= left && polygon[0] <= right && polygon[1] >= top &&
        polygon[1] <= bottom)
      return true;
  }
  return false;
}

namespace {

// Whether a point of some polygon of p_inner lies inside a polygon of p_outer: with no edges
// crossing, one polygon wholly inside another.
bool SomePolygonInside(const skel::SkeletonBounds& p_inner, const skel::SkeletonBounds& p_outer) {
  // Must follow an edge test that found no crossing; otherwise the first vertex alone would not
  // speak for its whole polygon.
  for (int32_t p = 0; p < p_inner.Count(); ++p) {
    const std::vector<float>& polygon = p_inner.Polygon(p);
    if (polygon.size() >= 2 && p_outer.ContainsPoint(polygon[0], polygon[1])) return true;
  }
  return false;
}

}  // namespace

// Poses both skeletons, then tests each edge of the other's polygons against this one's.
bool CSkeletonInstance::CollisionSkeleton(float p_frame, const Placement& p_at, CSkeletonInstance& r_other,
                                          float p_other_frame, const Placement& p_other_at) {
  Pose(p_frame, p_at);
  r_other.Pose(p_other_frame, p_other_at);
  if (!m_skeleton || !r_other.m_skeleton) return false;
  for (int32_t p = 0; p < r_other.m_bounds.Count(); ++p) {
    const std::vector<float>& polygon = r_other.m_bounds.Polygon(p);
    const size_t count = polygon.size() / 2;
    for (size_t k = 0; k < count; ++k) {
      // Joins the last point back to the first. An empty polygon never gets here, so the modulo
      // can't divide by zero.
      const size_t next = (k + 1) % count;
      if (m_bounds.IntersectsSegment(polygon[k * 2], polygon[k * 2 + 1], polygon[next * 2],
                                     polygon[next * 2 + 1]))
        return true;
    }
  }
  // Asked both ways round, since either skeleton may be the one that encloses the other.
  return SomePolygonInside(r_other.m_bounds, m_bounds) || SomePolygonInside(m_bounds, r_other.m_bounds);
}

namespace {

// Pixel ranges are kept where a float still counts whole pixels, as the mask tests keep theirs.
constexpr float kPixelReach = 16777216.0f;

// Converting NaN or an out-of-range float to an integer is undefined in C++, so NaN becomes 0 and
// the rest is clamped first. Fractions are cut towards zero: -2.7 gives -2.
int32_t PixelOf(float p_value) {
  return std::isnan(p_value) ? 0 : int32_t(std::clamp(p_value, -kPixelReach, kPixelReach));
}

}  // namespace

bool CSkeletonInstance::CollisionSpriteMask(float p_frame, const Placement& p_at, const CSprite& p_sprite,
                                            const Placement& p_other) {
  Pose(p_frame, p_at);
  // A zero scale maps no pixel onto the mask.
  if (!m_skeleton || p_sprite.frame_count < 1 || m_bounds.Count() == 0 || p_other.xscale == 0 ||
      p_other.yscale == 0)
    return false;
  const std::span<const uint8_t> mask = p_sprite.GetMaskData(p_other.frame);
  const float phi = -p_other.angle * 0.017453292f;
  const float g = std::sin(phi), h = std::cos(phi);
  // The scan covers the overlap of the two boxes. When they don't meet, left exceeds right or top
  // exceeds bottom, and the loops don't run.
  const int32_t left = PixelOf(std::max(m_bounds.min_x, p_other.box.left));
  const int32_t right = PixelOf(std::min(m_bounds.max_x, p_other.box.right));
  const int32_t top = PixelOf(std::max(m_bounds.min_y, p_other.box.top));
  const int32_t bottom = PixelOf(std::min(m_bounds.max_y, p_other.box.bottom));
  for (int32_t i = left; i <= right; ++i) {
    for (int32_t j = top; j <= bottom; ++j) {
      // Undoes the sprite's placement to find the mask pixel: rotate back, divide by the scale,
      // add the origin. At 90 degrees g is -1 and h is 0, so a pixel 10 above the sprite, with
      // xscale 2 and x origin 16, maps to mask x 10 / 2 + 16 = 21.
      const float dx = float(i) - p_other.x, dy = float(j) - p_other.y;
      const int32_t mask_x = PixelOf((dy * g + dx * h) / p_other.xscale + float(p_sprite.x_origin));
      const int32_t mask_y = PixelOf((dy * h - dx * g) / p_other.yscale + float(p_sprite.y_origin));
      if (p_sprite.MaskPixelSet(mask_x, mask_y, mask) && m_bounds.ContainsPoint(float(i), float(j)))
        return true;
    }
  }
  return false;
}

bool CSkeletonInstance::CollisionEllipse(float p_frame, const Placement& p_at, const RectF& p_rect) {
  Pose(p_frame, p_at);
  if (!m_skeleton || m_bounds.Count() == 0) return false;
  const float ex = (p_rect.left + p_rect.right) / 2, ey = (p_rect.top + p_rect.bottom) / 2;
  const float rx = (p_rect.right - p_rect.left) / 2, ry = (p_rect.bottom - p_rect.top) / 2;
  // Whole pixels of the overlap of the ellipse's box and the polygons' (already turned) box that
  // lie in the ellipse and in a polygon.
  const int32_t left = PixelOf(std::max(m_bounds.min_x, p_rect.left));
  const int32_t right = PixelOf(std::min(m_bounds.max_x, p_rect.right));
  const int32_t top = PixelOf(std::max(m_bounds.min_y, p_rect.top));
  const int32_t bottom = PixelOf(std::min(m_bounds.max_y, p_rect.bottom));
  for (int32_t i = left; i <= right; ++i) {
    for (int32_t j = top; j <= bottom; ++j) {
      // Offsets are measured in radii, so the ellipse becomes a unit circle. For a box 20 by 10 at
      // the origin, pixel (16, 8) gives 0.36 + 0.36 and is inside, while (18, 9) gives 0.64 + 0.64
      // and is outside. A zero radius contributes 0 in place of a division by zero, leaving a line
      // or a point.
      const float ux = rx != 0 ? (float(i) - ex) / rx : 0, uy = ry != 0 ? (float(j) - ey) / ry : 0;
      if (ux * ux + uy * uy <= 1 && m_bounds.ContainsPoint(float(i), float(j))) return true;
    }
  }
  return false;
}

// Refreshes the bounds before checking the index, so the index is judged against the current pose.
// Name and points are copied out, and both outputs stay untouched on false.
bool CSkeletonInstance::GetBoundsPolygon(int32_t p_index, std::string* out_name,
                                         std::vector<float>* out_points) {
  UpdateWorldAndBounds();
  if (!m_skeleton || p_index < 0 || p_index >= m_bounds.Count()) return false;
  *out_name = m_bounds.Box(p_index)->name;
  *out_points = m_bounds.Polygon(p_index);
  return true;
}

// Unlike GetBoundsRect, this keeps the current frame and placement and just recomputes the box
// from them.
bool CSkeletonInstance::GetMinMax(RectF* out_rect) {
  UpdateWorldAndBounds();
  if (!m_skeleton || m_bounds.Count() == 0) return false;
  *out_rect = {m_bounds.min_x, m_bounds.min_y, m_bounds.max_x, m_bounds.max_y};
  return true;
}

int32_t CSkeletonInstance::GetBoundsCount() {
  UpdateWorldAndBounds();
  return m_bounds.Count();
}

}  // namespace sprite
