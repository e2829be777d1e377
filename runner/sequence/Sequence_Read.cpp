// The sequence records of the game data file: parsing into staging with every bound checked.
#include "runner/sequence/Sequence_Read.h"

#include <algorithm>

#include "runner/sequence/Sequence_Read_Build.h"
#include "runner/sequence/Sequence_Track.h"

namespace sequence {

using platform::ByteReader;

namespace {

// Least bytes a record of each kind takes, used to bound counts before memory is set aside. A
// keyframe header is five words (frame, length, stretch, disabled, key count), 20 bytes; a track
// header is eight words, 32 bytes; an event entry is a kind and a name offset.
constexpr size_t kKeyframeHeaderSize = 20;
constexpr size_t kTrackHeaderSize = 32;
constexpr size_t kEventEntrySize = 8;
constexpr size_t kWord = 4;
// A frame this close below the sequence's length is taken as the length itself.
constexpr float kEndSnap = 0.0002f;
constexpr std::string_view kCurveResource = "TSAnimCurve";
constexpr size_t kTypePrefixLength = 2;

// Walks one sequence record with two readers: m_record moves forward through the record, while
// m_file serves the texts, which the record names by a 32-bit offset. No record size is passed in,
// so m_record's view runs to the end of the file and counts are bounded by that. Most reads are
// not tested singly; Failed and Count pick up an earlier failure.
class RecordParser {
 public:
  RecordParser(ByteReader& p_file, size_t p_offset)
      : m_file(p_file), m_base(p_offset), m_record(p_file.SubView(p_offset, p_file.Size() - p_offset)) {}

  bool Sequence(StagedSequence* out) {
    if (!Text(&out->name)) return Fail("its name lies outside the file");
    out->loopmode = m_record.I32();
    out->playback_speed = m_record.F32();
    out->playback_speed_type = m_record.I32();
    out->length = m_record.F32();
    out->xorigin = m_record.I32();
    out->yorigin = m_record.I32();
    out->volume = m_record.F32();
    out->width = m_record.F32();
    out->height = m_record.F32();
    if (!EventKeyframes(TrackType::MessageEvents, out->length, &out->messages)) return false;
    const int32_t tracks = m_record.I32();
    if (!Count(tracks, kTrackHeaderSize, "track")) return false;
    out->tracks.resize(size_t(tracks));
    for (StagedTrack& track : out->tracks)
      if (!Track(0, &track)) return false;
    const int32_t events = m_record.I32();
    if (!Count(events, kEventEntrySize, "event script")) return false;
    for (int32_t i = 0; i < events; ++i) {
      const int32_t kind = m_record.I32();
      std::optional<std::string> function;
      if (!Text(&function)) return Fail("an event script's name lies outside the file");
      // An entry without a usable name is read past but not kept, so event_scripts can be shorter
      // than the count in the file.
      if (function && !function->empty()) out->event_scripts.emplace_back(kind, std::move(*function));
    }
    return EventKeyframes(TrackType::MomentEvents, out->length, &out->moments) && !Failed();
  }

  [[nodiscard]] const std::string& Error() const { return m_error; }

 private:
  bool Fail(std::string p_error) {
    // Keeps the first reason only: an inner failure is the precise one, and an outer call that
    // fails after it must not overwrite it.
    if (m_error.empty()) m_error = std::move(p_error);
    return false;
  }
  bool Failed() {
    if (m_record.Failed() || m_file.Failed()) return !Fail("a record runs past the end of the file");
    return false;
  }
  bool Text(std::optional<std::string>* out) { return ReadFileText(m_file, m_record.U32(), out); }
  // A count of records of at least p_size bytes each that fits in what remains.
  bool Count(int32_t p_count, size_t p_size, const char* p_what) {
    // The sign is tested before the cast, since -1 as uint64_t would be a huge count. For 1000
    // tracks at 32 bytes at least 32000 bytes must remain, which keeps a bad count from driving
    // the resize that follows.
    if (!m_record.Failed() && p_count >= 0 && m_record.Fits(uint64_t(p_count), p_size)) return true;
    return Fail(std::string("its ") + p_what + " count " + std::to_string(p_count) +
                " runs past the end of the file");
  }

  bool KeyframeHeader(StagedKeyframe* out, int32_t* out_keys) {
    out->frame = m_record.F32();
    out->length = m_record.F32();
    out->stretch = m_record.I32() != 0;
    out->disabled = m_record.I32() != 0;
    *out_keys = m_record.I32();
    return !Failed();
  }

  bool EventKeyframes(TrackType p_type, float p_length, std::vector<StagedKeyframe>* out) {
    const int32_t count = m_record.I32();
    if (!Count(count, kKeyframeHeaderSize, "event keyframe")) return false;
    out->resize(size_t(count));
    for (StagedKeyframe& keyframe : *out) {
      int32_t keys = 0;
      if (!KeyframeHeader(&keyframe, &keys) || !Count(keys, 2 * kWord, "event key")) return false;
      // With a length of 60, a frame of 59.9999 becomes 60, while 59.99 and anything at or past 60
      // stay as read.
      if (keyframe.frame > p_length - kEndSnap && keyframe.frame < p_length) keyframe.frame = p_length;
      // The length word has to be read to stay in step, but event keyframes are kept with no
      // duration.
      keyframe.length = 0;
      keyframe.keys.resize(size_t(keys));
      for (StagedKey& key : keyframe.keys) {
        key.channel = m_record.I32();
        const int32_t texts = m_record.I32();
        if (!Count(texts, 0, "message")) return false;
        if (p_type == TrackType::MessageEvents) {
          if (!Count(texts, kWord, "message")) return false;
          key.messages.resize(size_t(texts));
          for (std::optional<std::string>& message : key.messages)
            if (!Text(&message)) return Fail("a message lies outside the file");
        } else if (texts > 0 && !Text(&key.text)) {
          return Fail("a moment's function name lies outside the file");
        }
      }
    }
    return !Failed();
  }

  bool Track(int32_t p_depth, StagedTrack* out) {
    // Top-level tracks have depth 0, so depths 0 to 63 pass and 64 is refused. The cap also bounds
    // BuildTrack and ForEachNamedSequence, which recurse over the same staging.
    if (p_depth >= kMaxTrackDepth)
      return Fail("its tracks nest deeper than " + std::to_string(kMaxTrackDepth));
    std::optional<std::string> type_name;
    if (!Text(&type_name)) return Fail("a track's type name lies outside the file");
    out->type = type_name && type_name->size() > kTypePrefixLength
                    ? TrackTypeFromName(std::string_view(*type_name).substr(kTypePrefixLength))
                    : TrackType::None;
    if (out->type == TrackType::None)
      return Fail("a track's type \"" + type_name.value_or(std::string()) + "\" is not known");
    if (!Text(&out->name)) return Fail("a track's name lies outside the file");
    out->sub_type = m_record.I32();
    out->traits = m_record.I32();
    out->initial_only = m_record.I32() != 0;
    // Each declarator is complete before the next starts, so the three words are read in file
    // order; as arguments of one call their order would not be fixed.
    const int32_t tags = m_record.I32(), resources = m_record.I32(), subs = m_record.I32();
    if (!Count(tags, kWord, "tag") || !Count(resources, kWord, "resource") ||
        !Count(subs, kTrackHeaderSize, "track"))
      return false;
    for (int32_t i = 0; i < tags; ++i) {
      const int32_t kind = m_record.I32();
      // Only a Link tag carries a second word; for other kinds -1 is stored and nothing more is
      // read.
      out->tags.emplace_back(kind, kind == int32_t(TagKind::Link) ? m_record.I32() : -1);
    }
    for (int32_t i = 0; i < resources; ++i) {
      std::optional<std::string> resource;
      if (!Text(&resource)) return Fail("a resource's type name lies outside the file");
      // Resource names other than the curve's are read and passed over; they are taken to have no
      // data after them.
      if (resource && *resource == kCurveResource && !EmbeddedCurve(&out->owned_curves.emplace_back()))
        return false;
    }
    out->sub_tracks.resize(size_t(subs));
    for (StagedTrack& sub : out->sub_tracks)
      if (!Track(p_depth + 1, &sub)) return false;
    return StoreKeyTypeOf(out->type) == TrackType::None || Keys(out);
  }

  bool EmbeddedCurve(StagedCurve* out) {
    (void)m_record.Skip(kWord);
    const int32_t channels = m_record.I32();
    if (!Failed() && ReadChannelRecords(m_record, m_file, channels, &out->channels)) return true;
    return Fail("an embedded curve runs past the end of the file");
  }

  bool Keys(StagedTrack* out) {
    // Padding is counted from the start of the file, not of the record, hence m_base. At absolute
    // position 1021 the remainder is 1, so 3 bytes are skipped to reach 1024; at 1024 the outer
    // modulo turns 4 into 0.
    const size_t absolute = m_base + m_record.Position();
    if (!m_record.Skip((kWord - absolute % kWord) % kWord)) return !Failed();
    const TrackType type = out->type;
    const bool parameter =
        type == TrackType::Real || type == TrackType::Colour || type == TrackType::AudioEffect;
    // Only these three types store an interpolation word; reading it for another type would take
    // the keyframe count in its place.
    if (parameter) out->interpolation = m_record.I32();
    const int32_t keyframes = m_record.I32();
    if (!Count(keyframes, kKeyframeHeaderSize, "keyframe")) return false;
    out->keyframes.resize(size_t(keyframes));
    for (StagedKeyframe& keyframe : out->keyframes) {
      int32_t keys = 0;
      if (!KeyframeHeader(&keyframe, &keys) || !Count(keys, KeyRecordSize(type), "key")) return false;
      keyframe.keys.resize(size_t(keys));
      for (StagedKey& key : keyframe.keys)
        if (!Key(type, &key)) return false;
    }
    return !Failed();
  }

  // Least size of a key, its channel word included. A Real key takes channel, value, ownsCurve and
  // curveIndex; an embedded curve comes on top, so Count gets a lower bound and Key still relies
  // on the reader's own checks.
  static size_t KeyRecordSize(TrackType p_type) {
    switch (p_type) {
      case TrackType::Audio:
      case TrackType::Real:
      case TrackType::Colour:
      case TrackType::AudioEffect:
        return 4 * kWord;
      case TrackType::Text:
        return 5 * kWord;
      default:
        return 2 * kWord;
    }
  }

  bool Key(TrackType p_type, StagedKey* out) {
    out->channel = m_record.I32();
    switch (p_type) {
      case TrackType::Audio:
        for (int32_t i = 0; i < 3; ++i) out->words[i] = m_record.I32();
        break;
      case TrackType::Real:
      case TrackType::AudioEffect:
      case TrackType::Colour:
        // The colour goes to slot 3 because slots 0 and 1 hold the curve words for all three
        // types; FillKey reads the same slots.
        if (p_type == TrackType::Colour)
          out->words[3] = m_record.I32();  // the colour word
        else
          out->value = m_record.F32();
        out->words[0] = m_record.I32();  // ownsCurve
        out->words[1] = m_record.I32();  // curveIndex
        if (out->words[0] != 0 && !EmbeddedCurve(&out->curve.emplace())) return false;
        break;
      case TrackType::String:
        if (!Text(&out->text)) return Fail("a key's text lies outside the file");
        break;
      case TrackType::Text:
        if (!Text(&out->text)) return Fail("a key's text lies outside the file");
        for (int32_t i = 0; i < 3; ++i) out->words[i] = m_record.I32();
        break;
      default:
        out->words[0] = m_record.I32();
        break;
    }
    return !Failed();
  }

  ByteReader& m_file;
  size_t m_base;
  ByteReader m_record;
  std::string m_error;
};

bool ParseSequence(ByteReader& p_file, uint32_t p_offset, StagedSequence* out, std::string* out_error) {
  // Must come before the parser is made: its constructor subtracts the offset from the file size,
  // which would wrap for a larger offset.
  if (p_offset >= p_file.Size()) {
    *out_error = "its record lies outside the file";
    return false;
  }
  RecordParser parser(p_file, p_offset);
  if (parser.Sequence(out)) return true;
  *out_error = parser.Error().empty() ? "its record lies outside the file" : parser.Error();
  return false;
}

}  // namespace

bool ReadSequenceChunk(std::span<const uint8_t> p_payload, std::span<const uint8_t> p_file,
                       std::string* out_error) {
  ByteReader payload(p_payload);
  ByteReader file(p_file);
  (void)payload.Skip(kWord);
  const int32_t count = payload.I32();
  if (payload.Failed() || count < 0 || !payload.Fits(uint64_t(count), kWord)) {
    *out_error = "its sequence count does not fit in the chunk";
    return false;
  }
  std::vector<std::optional<StagedSequence>> staged(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t offset = payload.U32();
    // Zero marks an empty slot. The slot stays in staging so that the sequences after it keep
    // their indices.
    if (offset == 0) continue;
    std::string error;
    if (!ParseSequence(file, offset, &staged[size_t(i)].emplace(), &error)) {
      *out_error = "sequence " + std::to_string(i) + ": " + error;
      return false;
    }
  }
  // Runs once all records are staged, since a key may name a sequence later in the chunk.
  if (const int32_t looping = FindSelfReachingSequence(staged); looping >= 0) {
    *out_error = "sequence " + std::to_string(looping) + " plays itself through its sequence tracks";
    return false;
  }
  CommitSequences(staged);
  return true;
}

// Goes through the same ParseSequence as LoadFrameSequence, so both accept and refuse the same
// records; the staging is dropped on return.
bool CheckFrameSequence(std::span<const uint8_t> p_file, uint32_t p_offset, std::string* out_error) {
  ByteReader file(p_file);
  StagedSequence staged;
  return ParseSequence(file, p_offset, &staged, out_error);
}

CSequence* LoadFrameSequence(std::span<const uint8_t> p_file, uint32_t p_offset, std::string* out_error) {
  ByteReader file(p_file);
  StagedSequence staged;
  if (!ParseSequence(file, p_offset, &staged, out_error)) return nullptr;
  return BuildFrameSequence(staged);
}

}  // namespace sequence
