// Reading the layer list of a room record into plain records (the layout is in
// tools/wad/Wad_Layers.h, the writer of it). Every read goes through a bounds-checked view; the
// first fault ends the read with a message naming the layer.
#include "runner/world/Room_Layer_Data.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/Room_Record_Bytes.h"

namespace world {

namespace {

// The top bit of a block's control byte picks a repeated word over a run of single words, and the
// low seven bits carry the length.
constexpr uint8_t kRepeatRunBit = 0x80;
constexpr uint8_t kRunLengthMask = 0x7F;
// Twelve four-byte words, from the name offset to the property count. ReadLayer asks for all of
// them at once, so the plain header reads after that check stay inside the file.
constexpr size_t kLayerHeaderSize = 48;
// Three words: type, name offset, value offset.
constexpr size_t kPropertySize = 12;
constexpr size_t kBackgroundDataSize = 40;
constexpr size_t kTileRecordSize = 48;
// ReadSequence goes through ReadSprite, so the sequence list uses this size too.
constexpr size_t kSpriteRecordSize = 44;
constexpr size_t kParticleSystemRecordSize = 32;
constexpr size_t kTextItemRecordSize = 68;
// A block of at least five bytes stands for at most 128 cells.
constexpr uint64_t kMostCellsPerCodedByte = 26;
constexpr size_t kColourTextLimit = 15;

// The underlying type is fixed, so any int32 from the file may be cast to it. Values outside the
// three named ones fall past the switches below.
enum class PropertyType : int32_t { kNumber = 0, kColour = 1, kText = 2 };

// Returns false so that a caller can report and give up in one return statement. The text is cut
// to 255 characters, and a null out_error drops the message but still gives false. The format
// attribute has the compiler check the arguments against the format.
bool LayerFail(std::string* out_error, const char* p_format, ...) __attribute__((format(printf, 2, 3)));
bool LayerFail(std::string* out_error, const char* p_format, ...) {
  char text[256];
  va_list args;
  va_start(args, p_format);
  std::vsnprintf(text, sizeof text, p_format, args);
  va_end(args);
  if (out_error) *out_error = text;
  return false;
}

// The text at p_offset, empty for offset 0; false when it does not end inside the file.
bool LayerTextAt(platform::ByteReader& p_file, uint32_t p_offset, std::string* out_text) {
  // Cleared first, so neither offset 0 nor a failure leaves an older text behind.
  out_text->clear();
  if (p_offset == 0) return true;
  std::string_view text = p_file.TextAt(p_offset);
  // A null data pointer is the sign of failure here; an empty view that has a pointer counts as a
  // valid empty text.
  if (!text.data()) return false;
  out_text->assign(text);
  return true;
}

// The counted list of u32 entries at p_offset (offset 0: none).
bool ListAt(platform::ByteReader& p_file, uint32_t p_offset, std::vector<uint32_t>* out_entries) {
  out_entries->clear();
  if (p_offset == 0) return true;
  if (p_offset >= p_file.Size()) return false;
  // The view starts at the count and runs to the end of the file, so Fits measures the entries
  // against what really follows it.
  platform::ByteReader list = p_file.SubView(p_offset, p_file.Size() - p_offset);
  const uint32_t count = list.U32();
  // This has to come before the reserve, or a damaged count could ask for gigabytes. A count of 3
  // needs 12 bytes after its own 4.
  if (list.Failed() || !list.Fits(count, 4)) return false;
  out_entries->reserve(count);
  for (uint32_t i = 0; i < count; ++i) out_entries->push_back(list.U32());
  return true;
}

// --- Effect description --------------------------------------------------------------------------

struct StoredProperty {
  int32_t type = 0;
  // Kept beside the name because BuildFxInfo groups properties by this offset.
  uint32_t name_offset = 0;
  std::string name;
  std::string value;
};

// The search is for the text anywhere in the value, not just at its end, and it is case-sensitive.
// The property's type plays no part.
bool IsImageProperty(const StoredProperty& p_property) {
  return p_property.value.find(".png") != std::string::npos ||
         p_property.value.find(".jpg") != std::string::npos;
}

// The four channels of a "#..." colour text, low byte first; zeros for any other text.
bool ColourValues(const std::string& p_value, double out_values[4]) {
  // Zeros are set before any parsing, so a value without "#" adds four zeros and still succeeds.
  // Only a "#" text that does not parse is an error.
  std::fill(out_values, out_values + 4, 0.0);
  if (p_value.empty() || p_value[0] != '#') return true;
  char text[kColourTextLimit + 1];
  // "#" gives way to "0x" so that the integer parser takes the digits as hexadecimal. The buffer
  // keeps at most 13 characters of them, and the cast below keeps the low 32 bits of the result.
  std::snprintf(text, sizeof text, "0x%s", p_value.c_str() + 1);
  int64_t read = 0;
  if (!script::ParseInt64FromString(text, &read)) return false;
  const auto v = static_cast<uint32_t>(read);
  // "#80FF0000" becomes 0x80FF0000 and gives 0, 0, 1 and 128/255 (about 0.502). The division is
  // done in float and widened afterwards, so the doubles carry float precision.
  for (int i = 0; i < 4; ++i) out_values[i] = double(float((v >> (8 * i)) & 0xFFu) / 255.0f);
  return true;
}

// Adds p_property's values to p_param; false for a number text that does not read.
bool AddPropertyValues(const StoredProperty& p_property, LayerFxParam& p_param) {
  // Values are appended, not assigned: properties sharing a name build up one list in file order.
  // A number adds one entry to numbers and a colour adds four, so two colours under one name make
  // eight.
  switch (static_cast<PropertyType>(p_property.type)) {
    case PropertyType::kNumber: {
      double number = 0;
      if (!script::ParseRealFromString(p_property.value.c_str(), &number)) return false;
      p_param.numbers.push_back(number);
      return true;
    }
    case PropertyType::kColour: {
      double channels[4];
      if (!ColourValues(p_property.value, channels)) return false;
      p_param.numbers.insert(p_param.numbers.end(), channels, channels + 4);
      return true;
    }
    case PropertyType::kText:
      p_param.texts.push_back(p_property.value);
      return true;
  }
  return true;  // another property type adds nothing
}

// Numbers and colours share one type because both end up in the numbers list. Any other stored
// type gives kNone, and AddPropertyValues adds no value for it.
LayerFxParamType ParamTypeOf(int32_t p_property_type) {
  switch (static_cast<PropertyType>(p_property_type)) {
    case PropertyType::kNumber:
    case PropertyType::kColour:
      return LayerFxParamType::kFloat;
    case PropertyType::kText:
      return LayerFxParamType::kText;
  }
  return LayerFxParamType::kNone;
}

// Properties of one name stand together as one parameter; image properties are passed over. A
// name that comes back after another joins its earlier parameter, so that there is one
// parameter per distinct name.
bool BuildFxInfo(const std::string& p_type_name, const std::vector<StoredProperty>& p_properties,
                 int32_t p_layer_id, LayerFxInfo* out_info, std::string* out_error) {
  // Built in a local and moved out at the end, so a failure leaves *out_info as it was.
  LayerFxInfo info;
  info.type_name = p_type_name;
  // Runs parallel to info.params: entry i is the name offset of parameter i. Both vectors must
  // grow together, or the index taken from one would pick the wrong parameter in the other.
  std::vector<uint32_t> param_names;
  for (const StoredProperty& property : p_properties) {
    // Skipped before the name is looked up, so a name that has only image properties makes no
    // parameter at all.
    if (IsImageProperty(property)) continue;
    // Names count as the same when their file offsets match; the texts themselves are not
    // compared.
    auto known = std::find(param_names.begin(), param_names.end(), property.name_offset);
    if (known == param_names.end()) {
      param_names.push_back(property.name_offset);
      LayerFxParam param;
      param.name = property.name;
      // The first property of a name fixes the parameter's type. Later ones only add values.
      param.type = ParamTypeOf(property.type);
      info.params.push_back(std::move(param));
      // push_back may move the vector's storage and so invalidate the iterator from std::find; it
      // is taken afresh before the index is worked out.
      known = param_names.end() - 1;
    }
    if (!AddPropertyValues(property, info.params[size_t(known - param_names.begin())]))
      return LayerFail(out_error, "layer %d: effect property \"%s\" has the unreadable value \"%s\"",
                       p_layer_id, property.name.c_str(), property.value.c_str());
  }
  *out_info = std::move(info);
  return true;
}

// The count is checked for sign and against the bytes left before the resize, so a damaged count
// cannot cause a huge allocation. On success r_record stands just behind the last property, where
// the layer's type data begins.
bool ReadProperties(platform::ByteReader& p_file, platform::ByteReader& r_record, int32_t p_count,
                    std::vector<StoredProperty>* out_properties) {
  if (p_count < 0 || !r_record.Fits(uint64_t(p_count), kPropertySize)) return false;
  out_properties->resize(size_t(p_count));
  for (StoredProperty& property : *out_properties) {
    property.type = r_record.I32();
    property.name_offset = r_record.U32();
    if (!LayerTextAt(p_file, property.name_offset, &property.name) ||
        !LayerTextAt(p_file, r_record.U32(), &property.value))
      return false;
  }
  return !r_record.Failed();
}

// --- Type data ------------------------------------------------------------------------------------

bool ReadBackground(platform::ByteReader& r_record, StoredLayer& r_layer) {
  platform::ByteReader data = r_record.Take(kBackgroundDataSize);
  CLayerBackground background;
  background.visible = data.U32() != 0;
  background.foreground = data.U32() != 0;
  background.sprite_index = data.I32();
  background.htiled = data.U32() != 0;
  background.vtiled = data.U32() != 0;
  background.stretch = data.U32() != 0;
  SplitColourWord(data.U32(), &background.blend, &background.alpha);
  background.image_index = data.F32();
  background.image_speed = data.F32();
  background.speed_type = data.I32();
  if (data.Failed()) return false;
  r_layer.background = background;
  return true;
}

// A counted list held in the layer record itself, unlike the asset lists, which are reached
// through offsets. The Fits test makes the later reads and the reserve safe to do unchecked.
bool ReadInstanceIds(platform::ByteReader& r_record, StoredLayer& r_layer) {
  const uint32_t count = r_record.U32();
  if (r_record.Failed() || !r_record.Fits(count, 4)) return false;
  r_layer.instance_ids.reserve(count);
  for (uint32_t i = 0; i < count; ++i) r_layer.instance_ids.push_back(r_record.I32());
  return true;
}

// The file reader is unused, but the parameter stays so that ReadAssetList can call each record
// reader in the same way. Positions are stored as integers and become floats here. Reads past the
// end are not tested at each field; ReadAssetList asks record.Failed() afterwards.
bool ReadTile(platform::ByteReader& /*p_file*/, platform::ByteReader& r_record, StoredTile* out_tile) {
  out_tile->x = float(r_record.I32());
  out_tile->y = float(r_record.I32());
  out_tile->sprite_index = r_record.I32();
  out_tile->left = r_record.I32();
  out_tile->top = r_record.I32();
  out_tile->width = r_record.I32();
  out_tile->height = r_record.I32();
  if (!r_record.Skip(8)) return false;  // two words the runner does not read
  out_tile->xscale = r_record.F32();
  out_tile->yscale = r_record.F32();
  SplitColourWord(r_record.U32(), &out_tile->blend, &out_tile->alpha);
  return true;
}

// The field order is the file's order, so no two reads may be swapped. Eleven words make up the 44
// bytes of kSpriteRecordSize.
bool ReadSprite(platform::ByteReader& p_file, platform::ByteReader& r_record, StoredSprite* out_sprite) {
  if (!LayerTextAt(p_file, r_record.U32(), &out_sprite->name)) return false;
  out_sprite->sprite_index = r_record.I32();
  out_sprite->x = float(r_record.I32());
  out_sprite->y = float(r_record.I32());
  out_sprite->xscale = r_record.F32();
  out_sprite->yscale = r_record.F32();
  SplitColourWord(r_record.U32(), &out_sprite->blend, &out_sprite->alpha);
  out_sprite->image_speed = r_record.F32();
  out_sprite->speed_type = r_record.I32();
  out_sprite->image_index = r_record.F32();
  out_sprite->angle = r_record.F32();
  return true;
}

// A sequence record in a sprite record's shape.
bool ReadSequence(platform::ByteReader& p_file, platform::ByteReader& r_record,
                  StoredSequence* out_sequence) {
  // Read into a temporary sprite and copied over by meaning: sprite_index holds the sequence
  // index, image_speed the speed scale and image_index the head position.
  StoredSprite shape;
  if (!ReadSprite(p_file, r_record, &shape)) return false;
  out_sequence->name = std::move(shape.name);
  out_sequence->sequence_index = shape.sprite_index;
  out_sequence->x = shape.x;
  out_sequence->y = shape.y;
  out_sequence->xscale = shape.xscale;
  out_sequence->yscale = shape.yscale;
  out_sequence->angle = shape.angle;
  out_sequence->blend = shape.blend;
  out_sequence->alpha = shape.alpha;
  out_sequence->speed_scale = shape.image_speed;
  out_sequence->speed_type = shape.speed_type;
  out_sequence->head_position = shape.image_index;
  return true;
}

// Here the angle is the last word, after the colour, and there are no speed or frame fields: eight
// words, 32 bytes.
bool ReadParticleSystem(platform::ByteReader& p_file, platform::ByteReader& r_record,
                        StoredParticleSystem* out_system) {
  if (!LayerTextAt(p_file, r_record.U32(), &out_system->name)) return false;
  out_system->system_asset = r_record.I32();
  out_system->x = float(r_record.I32());
  out_system->y = float(r_record.I32());
  out_system->xscale = r_record.F32();
  out_system->yscale = r_record.F32();
  SplitColourWord(r_record.U32(), &out_system->blend, &out_system->alpha);
  out_system->angle = r_record.F32();
  return true;
}

// The angle comes before the colour here, unlike in the sprite and particle system records. The
// record holds two text offsets, the name first and the shown text after the origin, and each is
// resolved in the whole file rather than in the record's view.
bool ReadTextItem(platform::ByteReader& p_file, platform::ByteReader& r_record, StoredTextItem* out_text) {
  if (!LayerTextAt(p_file, r_record.U32(), &out_text->name)) return false;
  out_text->x = float(r_record.I32());
  out_text->y = float(r_record.I32());
  out_text->font_index = r_record.I32();
  out_text->xscale = r_record.F32();
  out_text->yscale = r_record.F32();
  out_text->angle = r_record.F32();
  SplitColourWord(r_record.U32(), &out_text->blend, &out_text->alpha);
  out_text->origin_x = r_record.F32();
  out_text->origin_y = r_record.F32();
  if (!LayerTextAt(p_file, r_record.U32(), &out_text->text)) return false;
  out_text->alignment = r_record.I32();
  out_text->char_spacing = r_record.F32();
  out_text->line_spacing = r_record.F32();
  out_text->frame_width = r_record.F32();
  out_text->frame_height = r_record.F32();
  out_text->wrap = r_record.U32() != 0;
  return true;
}

// The records of one assets list, each read from a view of its fixed size.
template <typename Stored, typename Read>
bool ReadAssetList(platform::ByteReader& p_file, uint32_t p_list, size_t p_record_size,
                   std::vector<Stored>* out_records, Read&& p_read) {
  std::vector<uint32_t> offsets;
  // ListAt has already matched the count to the file's size, so the resize below is bounded as
  // well.
  if (!ListAt(p_file, p_list, &offsets)) return false;
  out_records->resize(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    platform::ByteReader record = p_file.SubView(offsets[i], p_record_size);
    // The order of the three tests matters: first whether the view could be made, then the
    // reader's own result, then whether some read ran past the record's fixed size.
    if (p_file.Failed() || !p_read(p_file, record, &(*out_records)[i]) || record.Failed()) return false;
  }
  return true;
}

bool ReadAssets(platform::ByteReader& p_file, platform::ByteReader& r_record, StoredLayer& r_layer) {
  // Five offsets in a fixed order: tiles, sprites, sequences, particle systems, text items. A list
  // offset of 0 leaves its vector empty, and the first list that fails stops the rest.
  uint32_t lists[5];
  for (uint32_t& list : lists) list = r_record.U32();
  return !r_record.Failed() && ReadAssetList(p_file, lists[0], kTileRecordSize, &r_layer.tiles, ReadTile) &&
         ReadAssetList(p_file, lists[1], kSpriteRecordSize, &r_layer.sprites, ReadSprite) &&
         ReadAssetList(p_file, lists[2], kSpriteRecordSize, &r_layer.sequences, ReadSequence) &&
         ReadAssetList(p_file, lists[3], kParticleSystemRecordSize, &r_layer.particle_systems,
                       ReadParticleSystem) &&
         ReadAssetList(p_file, lists[4], kTextItemRecordSize, &r_layer.text_items, ReadTextItem);
}

bool ReadTilemap(platform::ByteReader& r_record, StoredLayer& r_layer, std::string* out_error) {
  StoredTilemap tilemap;
  tilemap.tileset_index = r_record.I32();
  tilemap.width = r_record.I32();
  tilemap.height = r_record.I32();
  // Tested before the values are used, so that a truncated record is not mistaken for a map with
  // odd dimensions.
  if (r_record.Failed())
    return LayerFail(out_error, "layer %d: its tilemap lies outside the file", r_layer.id);
  // A tilemap without a tileset is no error: the layer is kept with its tilemap unset, and the
  // size and coded cells go unused.
  if (tilemap.tileset_index < 0) return true;
  // Two 32-bit factors cannot overflow a 64-bit product. A negative side turns into a huge factor
  // here, but the next test refuses it by its sign.
  const uint64_t cells = uint64_t(uint32_t(tilemap.width)) * uint64_t(uint32_t(tilemap.height));
  // This keeps a small damaged record from asking for a huge cell array. With 1000 bytes left the
  // limit is 26000 cells: a 200 x 100 map goes on to be decoded, a 200 x 200 map is refused.
  if (tilemap.width < 0 || tilemap.height < 0 ||
      cells > uint64_t(r_record.Remaining()) * kMostCellsPerCodedByte)
    return LayerFail(out_error, "layer %d: its tilemap of %d x %d cells cannot lie in the file", r_layer.id,
                     tilemap.width, tilemap.height);
  tilemap.cells.assign(size_t(cells), 0);
  if (!DecodeTileRuns(r_record, tilemap.cells).complete)
    return LayerFail(out_error, "layer %d: its tilemap's coded cells end before the map is full", r_layer.id);
  r_layer.tilemap = std::move(tilemap);
  return true;
}

// The type-specific part starts right behind the properties, so ReadProperties must have used up
// its records first. Types without a case read nothing and succeed.
bool ReadTypeData(platform::ByteReader& p_file, platform::ByteReader& r_record, StoredLayer& r_layer,
                  std::string* out_error) {
  bool read = true;
  switch (static_cast<StoredLayerType>(r_layer.type)) {
    case StoredLayerType::kBackground:
      read = ReadBackground(r_record, r_layer);
      break;
    case StoredLayerType::kInstances:
      read = ReadInstanceIds(r_record, r_layer);
      break;
    case StoredLayerType::kAssets:
      read = ReadAssets(p_file, r_record, r_layer);
      break;
    case StoredLayerType::kTilemap:
      // Returns directly because ReadTilemap writes its own, more exact message, which the general
      // one below would replace.
      return ReadTilemap(r_record, r_layer, out_error);
    case StoredLayerType::kEffect:
      // An effect layer has no elements; its type only changes the description that ReadLayer has
      // already built, if there is one.
      if (r_layer.fx_info) r_layer.fx_info->single_layer_only = false;
      break;
  }
  return read || LayerFail(out_error, "layer %d: its elements lie outside the file", r_layer.id);
}

bool ReadLayer(platform::ByteReader& p_file, uint32_t p_offset, StoredLayer* out_layer,
               std::string* out_error) {
  // Unlike a text or list offset, a layer offset of 0 is refused.
  if (p_offset == 0 || p_offset >= p_file.Size())
    return LayerFail(out_error, "a layer record at %u lies outside the file", p_offset);
  platform::ByteReader record = p_file.SubView(p_offset, p_file.Size() - p_offset);
  // The message uses the record's offset because the layer's id has not been read yet; the later
  // messages can name the id.
  if (!record.Fits(1, kLayerHeaderSize) || !LayerTextAt(p_file, record.U32(), &out_layer->name))
    return LayerFail(out_error, "the layer record at %u lies outside the file", p_offset);
  out_layer->id = record.I32();
  out_layer->type = record.I32();
  out_layer->depth = record.I32();
  out_layer->x_offset = record.F32();
  out_layer->y_offset = record.F32();
  out_layer->hspeed = record.F32();
  out_layer->vspeed = record.F32();
  out_layer->visible = record.U32() != 0;
  out_layer->effect_enabled = record.U32() != 0;
  // The offset is kept as well as the text, since a non-zero offset is what decides whether the
  // layer has an effect description.
  const uint32_t effect_type = record.U32();
  std::string type_name;
  std::vector<StoredProperty> properties;
  // The property records are read even for a layer without an effect type: they lie between the
  // header and the type data and must be passed.
  if (!LayerTextAt(p_file, effect_type, &type_name) ||
      !ReadProperties(p_file, record, record.I32(), &properties))
    return LayerFail(out_error, "layer %d: its effect lies outside the file", out_layer->id);
  if (effect_type != 0) {
    out_layer->fx_info.emplace();
    if (!BuildFxInfo(type_name, properties, out_layer->id, &*out_layer->fx_info, out_error)) return false;
  }
  return ReadTypeData(p_file, record, *out_layer, out_error);
}

}  // namespace

bool ReadStoredLayers(platform::ByteReader p_file, uint32_t p_list, std::vector<StoredLayer>* out_layers,
                      std::string* out_error) {
  std::vector<uint32_t> offsets;
  // An offset of 0 passes as an empty list, and *out_layers is then replaced by an empty vector.
  if (!ListAt(p_file, p_list, &offsets)) return LayerFail(out_error, "its layer list lies outside the file");
  // Filled in a local vector, so that a fault in the last layer still leaves the caller's list as
  // it was.
  std::vector<StoredLayer> layers(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i)
    if (!ReadLayer(p_file, offsets[i], &layers[i], out_error)) return false;
  *out_layers = std::move(layers);
  return true;
}

// A low estimate of the file bytes behind a layer's lists: four for each element's list entry or
// id, twelve for each property record, and the cells at their densest coding. Names, headers and
// the asset records themselves are not counted.
uint64_t StoredLayerListBytes(const StoredLayer& p_layer) {
  const uint64_t elements = p_layer.instance_ids.size() + p_layer.tiles.size() + p_layer.sprites.size() +
                            p_layer.sequences.size() + p_layer.particle_systems.size() +
                            p_layer.text_items.size();
  // A property record gives one text, one number or the four numbers of a colour.
  uint64_t properties = 0;
  // Numbers are taken four to a record and rounded up, as if they came from colours. Four numbers
  // count as one record (12 bytes) and five as two (24 bytes).
  if (p_layer.fx_info)
    for (const LayerFxParam& param : p_layer.fx_info->params)
      properties += (param.texts.size() + (param.numbers.size() + 3) / 4) * kPropertySize;
  const uint64_t cells = p_layer.tilemap ? p_layer.tilemap->cells.size() / kMostCellsPerCodedByte : 0;
  return elements * 4 + properties + cells;
}

// Cells are counted in remaining, which may end below zero, while written guards the output. The
// early returns report only the cells of whole blocks read before the failing one.
TileRunResult DecodeTileRuns(platform::ByteReader& p_coded, std::span<uint32_t> out_cells) {
  const auto expected = int64_t(out_cells.size());
  int64_t remaining = expected;
  size_t written = 0;
  while (remaining > 0) {
    const uint8_t control = p_coded.U8();
    if (p_coded.Failed()) return {false, expected - remaining};
    // 0x85 gives 5 + 1 = 6 cells from one following word, and 0xFF gives 128. 0x03 gives 3 cells
    // with a word each, and 0x00 none at all. Only repeats add one, so a repeat block covers at
    // least one cell.
    const int64_t length =
        control & kRepeatRunBit ? (control & kRunLengthMask) + 1 : control & kRunLengthMask;
    const bool repeat = control & kRepeatRunBit;
    // A failed read here is caught by the test inside the loop, which runs at least once for a
    // repeat block.
    const uint32_t repeated = repeat ? p_coded.U32() : 0;
    for (int64_t k = 0; k < length; ++k) {
      const uint32_t word = repeat ? repeated : p_coded.U32();
      if (p_coded.Failed()) return {false, expected - remaining};
      // Words past the end are still read but not stored, so the reader ends up behind the whole
      // block.
      if (written < out_cells.size()) out_cells[written++] = word;
    }
    remaining -= length;
  }
  const int64_t words = expected - remaining;
  // With 10 cells and blocks of 6 and 8, remaining ends at -4 and words is 14. The map is full, so
  // this is reported on the console but still counts as complete.
  if (remaining < 0)
    platform::ReleaseConsole().Output("size mismatch got %d expected %d - sz=%d\n", int32_t(words),
                                      int32_t(expected), int32_t(remaining));
  return {true, words};
}

}  // namespace world
