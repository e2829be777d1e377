// Curves from the game data file: the "ACRV" chunk and the channel records sequences share.
#include "runner/sequence/Anim_Curve_Read.h"

#include <algorithm>

#include "runner/sequence/Sequence.h"

namespace sequence {

using platform::ByteReader;

namespace {

// A channel record before its points: name, type, iterations, point count.
constexpr size_t kChannelHeaderSize = 16;

}  // namespace

// Turns curve records from the game data file into curve objects in two stages. ReadAnimCurveChunk
// first reads each entry into staging through ReadCurveRecord and ReadChannelRecords, which take
// fields from a record reader and look up names by offset in a second reader over the whole file.
// Only when every entry fits does it create the curves and let BuildCurve fill them, so a bad file
// registers none.
bool ReadFileText(ByteReader& p_file, uint32_t p_offset, std::optional<std::string>* out_text) {
  out_text->reset();
  if (p_offset == 0) return true;
  const std::string_view text = p_file.TextAt(p_offset);
  // The test is on the pointer, not the length, so an empty text still counts as a name.
  if (text.data() == nullptr) return false;
  *out_text = std::string(text);
  return true;
}

bool ReadChannelRecords(ByteReader& r_record, ByteReader& p_file, int32_t p_count,
                        std::vector<StagedChannel>* out_channels) {
  // Checked before the resize, so a wild count cannot force a huge allocation. It is a lower
  // bound, 48 bytes for 3 channels; points are checked per channel below.
  if (p_count < 0 || !r_record.Fits(uint64_t(p_count), kChannelHeaderSize)) return false;
  out_channels->resize(size_t(p_count));
  for (StagedChannel& channel : *out_channels) {
    if (!ReadFileText(p_file, r_record.U32(), &channel.name)) return false;
    channel.type = r_record.I32();
    channel.iterations = r_record.I32();
    const int32_t point_count = r_record.I32();
    if (r_record.Failed() || point_count < 0 || !r_record.Fits(uint64_t(point_count), kCurvePointRecordSize))
      return false;
    channel.points.resize(size_t(point_count));
    // Braced initialisers are evaluated left to right, so the six reads fill the fields in file
    // order; as function arguments their order would be open.
    for (StagedPoint& point : channel.points)
      point = {r_record.F32(), r_record.F32(), r_record.F32(),
               r_record.F32(), r_record.F32(), r_record.F32()};
  }
  return !r_record.Failed();
}

bool ReadCurveRecord(ByteReader& r_record, ByteReader& p_file, StagedCurve* out_curve) {
  if (!ReadFileText(p_file, r_record.U32(), &out_curve->name)) return false;
  (void)r_record.Skip(4);
  const int32_t count = r_record.I32();
  return !r_record.Failed() && ReadChannelRecords(r_record, p_file, count, &out_curve->channels);
}

void BuildCurve(CAnimCurve* p_curve, const StagedCurve& p_staged) {
  p_curve->has_name = p_staged.name.has_value();
  p_curve->name = p_staged.name.value_or(std::string());
  std::vector<CAnimCurveChannel*> channels;
  channels.reserve(p_staged.channels.size());
  // Built from the bottom up: a channel gets its points, and the curve its channels, only once
  // they are filled in.
  for (const StagedChannel& staged : p_staged.channels) {
    auto* channel = new CAnimCurveChannel();
    channel->has_name = staged.name.has_value();
    channel->name = staged.name.value_or(std::string());
    channel->type = staged.type;
    channel->iterations = staged.iterations;
    std::vector<CCurvePoint*> points;
    points.reserve(staged.points.size());
    for (const StagedPoint& fields : staged.points) {
      auto* point = new CCurvePoint();
      point->posx = fields.posx;
      point->value = fields.value;
      point->in_dx = fields.in_dx;
      point->in_dy = fields.in_dy;
      point->out_dx = fields.out_dx;
      point->out_dy = fields.out_dy;
      point->MarkChanged();
      points.push_back(point);
    }
    channel->SetPoints(std::move(points));
    channel->MarkChanged();
    channels.push_back(channel);
  }
  p_curve->SetChannels(std::move(channels));
  p_curve->MarkChanged();
}

bool ReadAnimCurveChunk(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                        std::string* out_error) {
  ByteReader payload(p_payload);
  ByteReader file(p_file);
  (void)payload.Skip(4);
  const int32_t count = payload.I32();
  // Each entry is a 4-byte offset, so a count of 10 needs 40 more bytes.
  if (payload.Failed() || count < 0 || !payload.Fits(uint64_t(count), 4)) {
    *out_error = "its curve count does not fit in the chunk";
    return false;
  }
  std::vector<std::optional<StagedCurve>> staged(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t offset = payload.U32();
    if (offset == 0) continue;
    // Offsets count from the start of the file, not the chunk. The min keeps the unsigned
    // subtraction from wrapping: offset 1200 in a 1000-byte file gives length 0, not a huge one.
    ByteReader record = file.SubView(offset, file.Size() - std::min<size_t>(offset, file.Size()));
    staged[size_t(i)].emplace();
    if (file.Failed() || !ReadCurveRecord(record, file, &*staged[size_t(i)])) {
      *out_error = "curve " + std::to_string(i) + " does not fit in the file";
      return false;
    }
  }
  // Everything fits: register the curves in entry order (an empty entry keeps its index).
  AnimCurveManager& curves = Curves();
  // An entry with offset 0 still creates a curve, so offsets A, 0, B make three and B keeps its
  // place.
  for (int32_t i = 0; i < count; ++i) {
    CAnimCurve* curve = curves.CreateCurve();
    if (staged[size_t(i)]) {
      BuildCurve(curve, *staged[size_t(i)]);
      curve->index = i;
      curve->fromDataFile = true;
    }
  }
  return true;
}

}  // namespace sequence
