/*
 * Turns a chunk tag into a chunk with little or no content, through one constant table that pairs
 * each tag with a builder function. AddPlaceholderChunk looks up the tag and calls the row's
 * builder, which adds the chunk to the caller's writer. Many kinds share a builder that writes an
 * empty list, while a few get one small record. The public list of kinds is derived from the same
 * table, so both keep the same order. Some records refer to others by index: the general settings
 * name room 0 and the particle system names emitter 0.
 */
#include "tools/wad/Wad_Placeholder.h"

#include <algorithm>
#include <array>

#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Effects.h"
#include "tools/wad/Wad_Header.h"
#include "tools/wad/Wad_Particles.h"
#include "tools/wad/Wad_Sequences.h"

namespace wad {

namespace {

// The payload is a single zero word, the entry count. The tag comes from the table row, which lets
// one function serve many kinds.
void AddEmptyList(WadWriter& p_writer, std::string_view p_tag) {
  Blob payload;
  payload.U32(0);
  p_writer.AddChunk(p_tag, std::move(payload));
}

// Kinds whose payload opens with a version before the list: version 1, no entries.
void AddEmptyVersionedList(WadWriter& p_writer, std::string_view p_tag) {
  Blob payload;
  payload.U32(1);
  payload.U32(0);
  p_writer.AddChunk(p_tag, std::move(payload));
}

// The tag parameter is unnamed because AddTags is given none; it stays in the signature so that
// the function fits PlaceholderRow::add. The builders below do the same.
void AddNoTags(WadWriter& p_writer, std::string_view) {
  AddTags(p_writer, {}, {});
}
void AddNoLanguages(WadWriter& p_writer, std::string_view) {
  AddLanguages(p_writer, {}, {});
}

void AddFirstRoomSettings(WadWriter& p_writer, std::string_view) {
  Gen8Desc general;
  // Index 0 is the room AddOneRoom writes, so the two must change together.
  general.room_order = {0};
  AddGeneralSettings(p_writer, general);
}
void AddOneRoom(WadWriter& p_writer, std::string_view) {
  RoomDesc room;
  room.name = "rm_placeholder";
  room.speed = 60;
  AddRooms(p_writer, {room});
}
void AddPlaceholderEffects(WadWriter& p_writer, std::string_view) {
  AddEffects(p_writer, PlaceholderEffects());
}
void AddDefaultOptions(WadWriter& p_writer, std::string_view) {
  AddOptions(p_writer, OptionsDesc{});
}
void AddStrings(WadWriter& p_writer, std::string_view) {
  p_writer.AddStringTable();
}
void AddNoVariables(WadWriter& p_writer, std::string_view) {
  AddVariableRefs(p_writer, VariableRefsDesc{});
}
void AddNoFunctions(WadWriter& p_writer, std::string_view) {
  AddFunctionRefs(p_writer, {});
}
void AddNoCode(WadWriter& p_writer, std::string_view) {
  AddCode(p_writer, {});
}

// One emitter bursting ten white pixels outwards, and one particle system of it.
void AddOneEmitter(WadWriter& p_writer, std::string_view) {
  ParticleEmitterDesc emitter;
  emitter.name = "pe_placeholder";
  emitter.mode = 1;
  emitter.number = 10;
  // Equal minimum and maximum leave no spread: each particle has speed 1 and, below, life 30. The
  // direction minimum keeps its default 0, so a maximum of 360 covers the full circle.
  emitter.speed_min = emitter.speed_max = 1;
  emitter.direction_max = 360;
  emitter.life_min = emitter.life_max = 30;
  AddParticleEmitters(p_writer, {emitter});
}
void AddOneParticleSystem(WadWriter& p_writer, std::string_view) {
  ParticleSystemDesc system;
  system.name = "ps_placeholder";
  // Slot 0 of the emitter chunk, which AddOneEmitter fills.
  system.emitters = {0};
  AddParticleSystems(p_writer, {system});
}

// One unnamed ramp from 0 to 1 (no text, so no string table with it).
void AddOneCurve(WadWriter& p_writer, std::string_view) {
  AnimCurveDesc curve;
  curve.channels.push_back({std::nullopt, 0, 16, {{0, 0}, {1, 1}}});
  AddAnimCurves(p_writer, {curve});
}

// One looping sequence of 60 frames: a group track moved by a position track, without texts.
void AddOneSequence(WadWriter& p_writer, std::string_view) {
  SequenceTrackDesc position;
  position.type = "RealTrack";
  position.sub_type = 14;  // position
  position.interpolation = 1;
  // Two keys, 30 frames apart, make up the 60 frames: x goes from 0 to 30 while y goes from 0 to
  // -30. x keeps its default channel and y is put in channel 1.
  for (float frame : {0.0f, 30.0f}) {
    SequenceKeyDesc x, y;
    x.value = frame, y.channel = 1, y.value = -frame;
    x.words = y.words = {-1};
    position.keyframes.push_back({frame, 30, false, false, {x, y}});
  }
  SequenceTrackDesc group;
  group.type = "GroupTrack";
  // push_back copies the track, so position must be complete by now; a later change to it would
  // not reach the group. The same holds for group and the sequence below.
  group.sub_tracks.push_back(position);
  SequenceDesc sequence;
  sequence.loop_mode = 1;
  sequence.tracks.push_back(group);
  AddSequences(p_writer, {sequence});
}

// Plain function pointers let the whole table be a compile-time constant. The tag is handed back
// to the builder on the call, for those that serve more than one kind.
struct PlaceholderRow {
  std::string_view tag;
  void (*add)(WadWriter& p_writer, std::string_view p_tag);
};

// One row a listed kind, in the loader's order.
constexpr std::array kRows = {
    PlaceholderRow{"GEN8", AddFirstRoomSettings},
    PlaceholderRow{"GLOB", AddEmptyList},
    PlaceholderRow{"FUNC", AddNoFunctions},
    PlaceholderRow{"BGND", AddEmptyList},
    PlaceholderRow{"SOND", AddEmptyList},
    PlaceholderRow{"CODE", AddNoCode},
    PlaceholderRow{"NINE", AddEmptyList},
    PlaceholderRow{"TPAG", AddEmptyList},
    PlaceholderRow{"LANG", AddNoLanguages},
    PlaceholderRow{"STRG", AddStrings},
    PlaceholderRow{"VARI", AddNoVariables},
    PlaceholderRow{"DAFL", AddEmptyList},
    PlaceholderRow{"EXTN", AddEmptyList},
    PlaceholderRow{"HELP", AddEmptyList},
    PlaceholderRow{"RASP", AddEmptyList},
    PlaceholderRow{"PSPS", AddEmptyList},
    PlaceholderRow{"STAT", AddEmptyList},
    PlaceholderRow{"PATH", AddEmptyList},
    PlaceholderRow{"EMBI", AddEmptyVersionedList},
    PlaceholderRow{"PSEM", AddOneEmitter},
    PlaceholderRow{"ROOM", AddOneRoom},
    PlaceholderRow{"TSEN", AddEmptyList},
    PlaceholderRow{"TGIN", AddEmptyVersionedList},
    PlaceholderRow{"TMLN", AddEmptyList},
    PlaceholderRow{"SEQN", AddOneSequence},
    PlaceholderRow{"OPTN", AddDefaultOptions},
    PlaceholderRow{"AUDO", AddEmptyList},
    PlaceholderRow{"AGRP", AddEmptyList},
    PlaceholderRow{"SHDR", AddEmptyList},
    PlaceholderRow{"UILR", AddEmptyList},
    PlaceholderRow{"TXTR", AddEmptyList},
    PlaceholderRow{"FEDS", AddPlaceholderEffects},
    PlaceholderRow{"TAGS", AddNoTags},
    PlaceholderRow{"PSYS", AddOneParticleSystem},
    PlaceholderRow{"FEAT", AddEmptyList},
    PlaceholderRow{"OBJT", AddEmptyList},
    PlaceholderRow{"FONT", AddEmptyList},
    PlaceholderRow{"SCPT", AddEmptyList},
    PlaceholderRow{"SPRT", AddEmptyList},
    PlaceholderRow{"ACRV", AddOneCurve},
};

// Computed from kRows at compile time, so a row added or moved there shows up here at the same
// index with no second list to maintain.
constexpr std::array<std::string_view, kRows.size()> kTags = [] {
  std::array<std::string_view, kRows.size()> tags{};
  for (size_t i = 0; i < kRows.size(); ++i) tags[i] = kRows[i].tag;
  return tags;
}();

// Compares the whole tag exactly, so "gen8" or "GEN" finds nothing. The result points into the
// constant table, or is null for an unlisted tag.
const PlaceholderRow* FindRow(std::string_view p_tag) {
  const auto* row = std::find_if(kRows.begin(), kRows.end(),
                                 [&](const PlaceholderRow& p_row) { return p_row.tag == p_tag; });
  return row == kRows.end() ? nullptr : row;
}

}  // namespace

// The span views a constant with static lifetime, so callers may keep it.
std::span<const std::string_view> ListedChunkKinds() {
  return kTags;
}

bool IsListedChunkKind(std::string_view p_tag) {
  return FindRow(p_tag) != nullptr;
}

// An unlisted tag returns false before the writer is touched, so chunks added earlier stay as they
// were. Repeated tags are not filtered here: each call runs the builder again.
bool AddPlaceholderChunk(WadWriter& p_writer, std::string_view p_tag) {
  const PlaceholderRow* row = FindRow(p_tag);
  if (!row) return false;
  row->add(p_writer, p_tag);
  return true;
}

}  // namespace wad
