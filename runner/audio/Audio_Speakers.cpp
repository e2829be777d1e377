// Speaker layouts: the channel count, speaker order and pan table of an output device.
#include <cmath>
#include <span>

#include "runner/audio/Audio_Device.h"

namespace audio {

namespace {

using S = SpeakerSlot;

// Angles run clockwise from straight ahead: negative is left, positive is right, and 180 is
// directly behind.
struct PanSpeaker {
  SpeakerSlot slot;
  float degrees;
};

// One row per format group: channel count, panning speakers in increasing angle order (the
// low-frequency speaker never pans), and the final speaker order of the output positions.
struct LayoutGroup {
  // Counts the low-frequency channel too, so it equals the length of order but may exceed that of
  // panning.
  int32_t channels;
  std::span<const PanSpeaker> panning;
  // Entry i names the slot that output channel i feeds.
  std::span<const SpeakerSlot> order;
};

constexpr PanSpeaker kMonoPan[] = {{S::FrontCenter, 0}};
constexpr PanSpeaker kStereoPan[] = {{S::FrontLeft, -90}, {S::FrontRight, 90}};
// The order by angle matters: FillPanRow looks for the pair of neighbours around a direction and
// treats the gap from the last entry to the first as the one across the back.
constexpr PanSpeaker kQuadPan[] = {
    {S::BackLeft, -135}, {S::FrontLeft, -45}, {S::FrontRight, 45}, {S::BackRight, 135}};
constexpr PanSpeaker k51Pan[] = {
    {S::BackLeft, -110}, {S::FrontLeft, -30}, {S::FrontCenter, 0}, {S::FrontRight, 30}, {S::BackRight, 110}};
// The back speaker stands at 180 and not -180, which keeps it last; the gap across the back then
// runs from 180 to 270, the left side speaker plus a full turn.
constexpr PanSpeaker k61Pan[] = {{S::SideLeft, -90},  {S::FrontLeft, -30}, {S::FrontCenter, 0},
                                 {S::FrontRight, 30}, {S::SideRight, 90},  {S::BackCenter, 180}};
constexpr PanSpeaker k71Pan[] = {{S::BackLeft, -150}, {S::SideLeft, -90},  {S::FrontLeft, -30},
                                 {S::FrontCenter, 0}, {S::FrontRight, 30}, {S::SideRight, 90},
                                 {S::BackRight, 150}};

constexpr SpeakerSlot kMonoOrder[] = {S::FrontCenter};
constexpr SpeakerSlot kStereoOrder[] = {S::FrontLeft, S::FrontRight};
constexpr SpeakerSlot kQuadOrder[] = {S::FrontLeft, S::FrontRight, S::BackLeft, S::BackRight};
constexpr SpeakerSlot k51Order[] = {S::FrontLeft,    S::FrontRight, S::FrontCenter,
                                    S::LowFrequency, S::BackLeft,   S::BackRight};
constexpr SpeakerSlot k61Order[] = {S::FrontLeft,  S::FrontRight, S::FrontCenter, S::LowFrequency,
                                    S::BackCenter, S::SideLeft,   S::SideRight};
constexpr SpeakerSlot k71Order[] = {S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency,
                                    S::BackLeft,  S::BackRight,  S::SideLeft,    S::SideRight};

constexpr LayoutGroup kMono{1, kMonoPan, kMonoOrder};
constexpr LayoutGroup kStereo{2, kStereoPan, kStereoOrder};
constexpr LayoutGroup kQuad{4, kQuadPan, kQuadOrder};
constexpr LayoutGroup k51{6, k51Pan, k51Order};
constexpr LayoutGroup k61{7, k61Pan, k61Order};
constexpr LayoutGroup k71{8, k71Pan, k71Order};

// The group of a device format. Every output device has one of the listed formats; anything
// else is treated as stereo.
const LayoutGroup& GroupOf(uint32_t p_format) {
  // Sample width does not matter here: the 8-bit, 16-bit and wider formats of one speaker set
  // share a row.
  switch (static_cast<SampleFormat>(p_format)) {
    case SampleFormat::Mono8:
    case SampleFormat::Mono16:
    case SampleFormat::MonoFloat:
      return kMono;
    case SampleFormat::Quad8:
    case SampleFormat::Quad16:
    case SampleFormat::Quad32:
      return kQuad;
    case SampleFormat::Surround51_8:
    case SampleFormat::Surround51_16:
    case SampleFormat::Surround51_32:
      return k51;
    case SampleFormat::Surround61_8:
    case SampleFormat::Surround61_16:
    case SampleFormat::Surround61_32:
      return k61;
    case SampleFormat::Surround71_8:
    case SampleFormat::Surround71_16:
    case SampleFormat::Surround71_32:
      return k71;
    default:
      return kStereo;
  }
}

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kSpeakersTwoPi = 6.2831855f;

// The horizontal direction of pan step p: 0 ahead, 128 right (+90°), 256 behind, 384 left.
float StepDirection(int p_step) {
  // Inverts DirectionToPanIndex. Within a quarter turn p / 128 is the share of the sideways
  // component, so p / (128 - p) is the tangent of the angle: step 64 gives 45 degrees, but step 32
  // gives about 18.4, not 22.5. Results run from -pi up to just under pi, the range the speaker
  // angles are compared in.
  const float p = float(p_step);
  if (p_step < 128) return std::atan(p / (128.0f - p));
  if (p_step < 256) return kHalfPi + std::atan((p - 128.0f) / (256.0f - p));
  if (p_step < 384) return std::atan((p - 256.0f) / (384.0f - p)) - kPi;
  return std::atan((p - 384.0f) / (512.0f - p)) - kHalfPi;
}

// Spreads direction theta over the two panning speakers around it (constant power).
void FillPanRow(std::array<float, kSpeakerSlotCount>& r_row, std::span<const float> p_angles,
                std::span<const PanSpeaker> p_speakers, float p_theta) {
  // Needs at least two speakers and a zeroed row, since only the two slots in use are written.
  const size_t k = p_speakers.size();
  for (size_t s = 0; s + 1 < k; ++s) {
    if (p_angles[s] <= p_theta && p_theta < p_angles[s + 1]) {
      // Alpha runs from 0 at the left neighbour to a quarter turn at the right one, so the squares
      // of the two gains add up to 1. Stereo straight ahead is halfway between -90 and 90 and
      // gives both speakers 0.707.
      const float alpha = kHalfPi * (p_theta - p_angles[s]) / (p_angles[s + 1] - p_angles[s]);
      r_row[size_t(p_speakers[s].slot)] = std::cos(alpha);
      r_row[size_t(p_speakers[s + 1].slot)] = std::sin(alpha);
      return;
    }
  }
  // Between the last speaker and the first, across the back.
  const float theta = p_theta < p_angles[0] ? p_theta + kSpeakersTwoPi : p_theta;
  // A direction before the first speaker has had a full turn added, so it lies past the last one.
  // For quad, straight behind (-180) becomes 180; that is 45 degrees into a gap of 360 - 135 - 135
  // = 90, and both back speakers get 0.707.
  const float alpha = kHalfPi * (theta - p_angles[k - 1]) / (kSpeakersTwoPi + p_angles[0] - p_angles[k - 1]);
  r_row[size_t(p_speakers[k - 1].slot)] = std::cos(alpha);
  r_row[size_t(p_speakers[0].slot)] = std::sin(alpha);
}

}  // namespace

// The device's format must be set before this call; channel count, speaker order and pan table all
// follow from it, and must be rebuilt together when it changes.
void InitSpeakerLayout(ALCdevice_struct& p_device) {
  (void)GetConfigString("layout", "layout", "");
  (void)GetConfigFlag("layout", "stereodup", false);
  (void)GetConfigFlag("layout", "scalemix", false);
  const LayoutGroup& group = GroupOf(p_device.format);
  p_device.channel_count = group.channels;
  // Entries from the channel count on stay 0, which is a slot number like any other, so readers
  // must stop at channel_count.
  p_device.speaker_order.fill(0);
  // Mono and stereo get their order here, because SetChannelOrder at the end leaves layouts of up
  // to two channels alone.
  if (group.channels <= 2)
    for (size_t i = 0; i < group.order.size(); ++i) p_device.speaker_order[i] = int32_t(group.order[i]);

  float angles[kSpeakerSlotCount] = {};
  for (size_t s = 0; s < group.panning.size(); ++s) angles[s] = group.panning[s].degrees * (kPi / 180.0f);
  const std::span<const float> angle_span(angles, group.panning.size());
  // Each row holds gains by speaker slot; slots outside the panning list, such as the
  // low-frequency one, stay 0.
  for (int p = 0; p < kPanSteps; ++p) {
    auto& row = p_device.pan_table[size_t(p)];
    row.fill(0.0f);
    // A single speaker takes every direction in full. FillPanRow would write its cosine and sine
    // to the same slot and keep only the sine.
    if (group.panning.size() == 1) {
      row[size_t(group.panning[0].slot)] = 1.0f;
      continue;
    }
    FillPanRow(row, angle_span, group.panning, StepDirection(p));
  }
  p_device.SetChannelOrder();
}

void ALCdevice_struct::SetChannelOrder() {
  // Looks the group up again from the format, so it depends on nothing else InitSpeakerLayout
  // computed.
  const LayoutGroup& group = GroupOf(format);
  if (group.channels <= 2) return;
  for (size_t i = 0; i < group.order.size(); ++i) speaker_order[i] = int32_t(group.order[i]);
}

// The device layer reads no configuration: every lookup answers its default.
const char* GetConfigString(const char*, const char*, const char* p_default) {
  return p_default;
}
bool GetConfigFlag(const char*, const char*, bool p_default) {
  return p_default;
}

}  // namespace audio
