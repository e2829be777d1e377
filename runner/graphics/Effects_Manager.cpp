// Effect definitions from info texts and the "FEDS" chunk, their table with the "<name>_info"
// global and the made-up definitions, and the pool of temporary surfaces.
#include "runner/graphics/Effects_Manager.h"

#include <algorithm>
#include <cstring>

#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script_Host.h"

namespace graphics {

namespace {

using script::RValue;

// Appended to an effect name to find its info global: "filter_x" is looked up as "filter_x_info".
constexpr const char* kInfoSuffix = "_info";
constexpr const char* kShaderSuffix = "_shader";
constexpr uint32_t kSurfaceFormatRgba8 = 6;

// The member p_name of a struct value, or null.
const RValue* Member(const RValue& p_struct, const char* p_name) {
  // The kind is tested before the object pointer is used, so a caller may pass a value of another
  // kind and gets null. The pointer returned points into the struct's own storage, so it must not
  // be kept past the struct's lifetime.
  if (!script::IsKind(p_struct, script::ValueKind::Object) || p_struct.pObj == nullptr) return nullptr;
  const RValue* member = p_struct.pObj->FindVariableByName(p_name);
  // A member that exists but is unset counts as absent, so callers have one null test for both
  // cases.
  return member != nullptr && !script::IsUnset(*member) ? member : nullptr;
}

// A member as text: a string's text, a number's shortest form; empty when absent.
std::string MemberText(const RValue& p_struct, const char* p_name) {
  const RValue* member = Member(p_struct, p_name);
  if (member == nullptr) return {};
  if (script::IsKind(*member, script::ValueKind::String))
    return member->pString != nullptr ? std::string(member->pString->Text()) : std::string();
  // Kinds other than string and number give the same empty text as a missing member.
  if (!script::IsNumberKind(*member)) return {};
  char buffer[64];
  script::FormatShortestDouble(buffer, script::RValueToReal(*member), 15, sizeof(buffer));
  return buffer;
}

double NumberOf(const RValue& p_value) {
  return script::IsNumberKind(p_value) ? script::RValueToReal(p_value) : 0.0;
}

// A missing member and one that holds no number both read as 0, so a caller can't tell either from
// a written 0.
double MemberNumber(const RValue& p_struct, const char* p_name) {
  const RValue* member = Member(p_struct, p_name);
  return member != nullptr ? NumberOf(*member) : 0.0;
}

struct TypeName {
  const char* text;
  EffectParamType type;
};
constexpr TypeName kParamTypes[] = {
    {"float", EffectParamType::Float},
    {"int", EffectParamType::Int},
    {"bool", EffectParamType::Bool},
    {"sampler", EffectParamType::Sampler},
};

// The match is exact, case included. Any other word, or no "type" member at all, gives None, and
// ConvertNumber then turns that parameter's numbers into 0.
EffectParamType ParamTypeOf(const std::string& p_text) {
  for (const TypeName& row : kParamTypes)
    if (p_text == row.text) return row.type;
  return EffectParamType::None;
}

// A value as the parameter's type keeps it: int32 for ints, 0 or 1 for bools.
double ConvertNumber(EffectParamType p_type, const RValue& p_value) {
  const double number = NumberOf(p_value);
  switch (p_type) {
    case EffectParamType::Int:
      return double(script::TruncateToInt32(number));
    case EffectParamType::Bool:
      return number != 0 ? 1.0 : 0.0;
    case EffectParamType::Float:
      // The trip through float drops the precision a float can't hold, so a written 0.1 is kept as
      // about 0.100000001.
      return double(float(number));
    case EffectParamType::Sampler:
    case EffectParamType::None:
      return 0.0;
  }
  return 0.0;
}

// Reads a value block ("defaults", "min", "max"): an array fills the first values of n (the
// rest stay zero); a single value fills one value when the parameter is one plain element.
// False when the member gives no block.
bool ReadBlock(const RValue& p_param, const char* p_first, const char* p_second,
               const EffectParameter& p_shape, std::vector<double>* out_numbers,
               std::vector<std::string>* out_texts) {
  // An array under either name wins over a single value: with "defaults" 3 and "default" [1, 2],
  // the array is taken. If both are arrays, the first name wins.
  const RValue* array = Member(p_param, p_first);
  if (array == nullptr || !script::IsKind(*array, script::ValueKind::Array)) {
    const RValue* other = p_second != nullptr ? Member(p_param, p_second) : nullptr;
    if (other != nullptr && script::IsKind(*other, script::ValueKind::Array)) array = other;
  }
  const bool sampler = p_shape.type == EffectParamType::Sampler;
  // Writes one value into the list that fits the type. It indexes without growing, so the lists
  // must be sized by assign before it is called. A sampler entry that is no string leaves its text
  // empty.
  auto take = [&](size_t p_index, const RValue& p_value) {
    if (sampler) {
      if (script::IsKind(p_value, script::ValueKind::String) && p_value.pString != nullptr)
        (*out_texts)[p_index] = p_value.pString->Text();
    } else {
      (*out_numbers)[p_index] = ConvertNumber(p_shape.type, p_value);
    }
  };
  if (array != nullptr && script::IsKind(*array, script::ValueKind::Array)) {
    // With elements 2 and array_size 3, n is 6: an array of four numbers fills four values and
    // leaves two zero, while an array of eight loses its last two.
    const auto n = size_t(std::max(p_shape.ValueCount(), 0));
    out_numbers->assign(sampler ? 0 : n, 0.0);
    // Only one of the two lists gets a size; the other is emptied, so texts exist for samplers
    // alone and numbers for the other types.
    out_texts->assign(sampler ? n : 0, std::string());
    const size_t length = std::min(n, size_t(std::max(script::ArrayLength(*array), 0)));
    for (size_t i = 0; i < length; ++i) take(i, array->pArray->m_elements[i]);
    return true;
  }
  // A lone value is refused for vectors and for arrays, even an array of size 1, because it would
  // not say which element it sets.
  if (p_shape.elements != 1 || p_shape.array_size != 0) return false;
  const RValue* single = Member(p_param, p_first);
  if (single == nullptr && p_second != nullptr) single = Member(p_param, p_second);
  if (single == nullptr) return false;
  out_numbers->assign(sampler ? 0 : 1, 0.0);
  out_texts->assign(sampler ? 1 : 0, std::string());
  take(0, *single);
  return true;
}

// The type and the shape have to be set before the ReadBlock calls, which take the value count and
// the conversion from them.
EffectParameter ParseParameter(const RValue& p_param) {
  EffectParameter parameter;
  parameter.name = MemberText(p_param, "name");
  parameter.display_name = MemberText(p_param, "displayname");
  parameter.time_modulation = float(MemberNumber(p_param, "convertValueToTimeModulated"));
  parameter.type = ParamTypeOf(MemberText(p_param, "type"));
  parameter.elements = script::TruncateToInt32(MemberNumber(p_param, "elements"));
  parameter.array_size = script::TruncateToInt32(MemberNumber(p_param, "arraysize"));
  // A negative or huge shape gives no values rather than a huge block.
  constexpr int32_t kMaxValues = 1 << 16;
  // The product is taken in 64 bits so that two large int32 factors can't overflow. 4 elements by
  // 20000 entries make 80000, above 65536, so the shape becomes 0 by 0. Passing this test also
  // keeps ValueCount within int32.
  if (parameter.elements < 0 || parameter.array_size < 0 ||
      int64_t(parameter.elements) * std::max<int64_t>(parameter.array_size, 1) > kMaxValues) {
    parameter.elements = 0;
    parameter.array_size = 0;
  }
  std::vector<std::string> unused;
  // True says that a block was given, not that it holds values: an array read with a shape of zero
  // elements gives true and an empty list.
  parameter.has_defaults =
      ReadBlock(p_param, "defaults", "default", parameter, &parameter.defaults, &parameter.default_texts);
  (void)ReadBlock(p_param, "min", nullptr, parameter, &parameter.minimum, &unused);
  (void)ReadBlock(p_param, "max", nullptr, parameter, &parameter.maximum, &unused);
  if (parameter.type == EffectParamType::Sampler) {
    const std::string options = MemberText(p_param, "options");
    size_t start = 0;
    // Walks the words between bars. "repeat|filter" has 13 characters: the first bar is at 6,
    // which gives "repeat" and start 7; then no bar is found, so the end, 13, gives "filter" and
    // start 14 ends the loop. Since start never exceeds the size inside the loop, substr can't
    // throw. Words must match exactly, so one with a space around it is ignored.
    while (start <= options.size()) {
      const size_t bar = std::min(options.find('|', start), options.size());
      const std::string word = options.substr(start, bar - start);
      if (word == "repeat") parameter.repeat = true;
      if (word == "filter") parameter.filter = true;
      start = bar + 1;
    }
  }
  return parameter;
}

void FillDefinition(EffectDefinition& r_definition, const RValue& p_info) {
  r_definition.name = MemberText(p_info, "name");
  r_definition.display_name = MemberText(p_info, "displayname");
  const std::string type = MemberText(p_info, "type");
  r_definition.kind = type == "filter"   ? EffectKind::Filter
                      : type == "effect" ? EffectKind::Effect
                                         : EffectKind::None;
  r_definition.shader_or_script = r_definition.kind == EffectKind::Effect ? MemberText(p_info, "scriptname")
                                                                          : r_definition.name + kShaderSuffix;
  const RValue* parameters = Member(p_info, "parameters");
  // Without a parameter array the definition keeps its names and kind and simply has no
  // parameters.
  if (parameters == nullptr || !script::IsKind(*parameters, script::ValueKind::Array)) return;
  for (int32_t i = 0; i < script::ArrayLength(*parameters); ++i) {
    const RValue& element = parameters->pArray->m_elements[i];
    if (!script::IsKind(element, script::ValueKind::Object) || element.pObj == nullptr) {
      platform::DebugConsole().Output("Malformed parameter in filter/effect %s\n", r_definition.name.c_str());
      // A skipped element leaves no gap: if the second of three is malformed, the third is stored
      // at index 1.
      continue;
    }
    r_definition.parameters.push_back(ParseParameter(element));
  }
}

bool StartsWith(std::string_view p_text, std::string_view p_prefix) {
  return p_text.substr(0, p_prefix.size()) == p_prefix;
}

}  // namespace

// ---- Definitions --------------------------------------------------------------------------------

void ParseEffectInfo(EffectDefinition& r_definition, const char* p_text) {
  // Holds the parsed value until FillDefinition has copied what it needs out of it.
  script::ScopedRValue info;
  if (!data::JsonParseToRValue(info.Get(), p_text)) {
    script::ReportRuntimeError("JSON parse error");
    return;
  }
  FillDefinition(r_definition, info.Value());
}

bool EffectsManager::LoadChunk(platform::ByteReader p_payload, platform::ByteReader p_file,
                               std::string* out_error) {
  // A payload too short to hold a count (the reserved word alone) holds no entries.
  constexpr size_t kHeaderBytes = 8;
  if (p_payload.Size() < kHeaderBytes) return true;
  (void)p_payload.U32();  // reserved
  const uint32_t count = p_payload.U32();
  if (p_payload.Failed() || !p_payload.Fits(count, 4)) {
    *out_error = "its entry count runs past the chunk";
    return false;
  }
  // All entries are read before the first one is added, so a bad offset in a late entry returns
  // false with the table untouched.
  std::vector<std::pair<std::string, std::string>> entries;
  for (uint32_t i = 0; i < count; ++i) {
    // Each payload word is a file offset to a pair of words: the offset of the name text, then
    // that of the info text.
    const uint32_t offset = p_payload.U32();
    const uint32_t name_offset = p_file.U32At(offset);
    const uint32_t info_offset = p_file.U32At(size_t(offset) + 4);
    const std::string_view name = p_file.TextAt(name_offset);
    const std::string_view info = p_file.TextAt(info_offset);
    if (p_file.Failed()) {
      *out_error = "entry " + std::to_string(i) + " lies outside the file";
      return false;
    }
    entries.emplace_back(std::string(name), std::string(info));
  }
  for (const auto& [name, info] : entries) {
    auto definition = std::make_shared<EffectDefinition>();
    script::ScopedRValue parsed;
    // A text that is no JSON gives an empty definition here: loading raises no script error.
    if (data::JsonParseToRValue(parsed.Get(), info.c_str()))
      FillDefinition(*definition, parsed.Value());
    else
      platform::DebugConsole().OutputError("JSON parse error in the definition of filter/effect %s\n",
                                           name.c_str());
    // The key is the chunk's name, not the "name" member inside the info. A repeated name replaces
    // the earlier entry. An entry whose text failed to parse is stored too, so FindDefinition
    // returns that one, of kind None, and makes up no other.
    AddDefinition(name, std::move(definition));
  }
  return true;
}

void EffectsManager::AddDefinition(const std::string& p_name, EffectDefinitionPtr p_definition) {
  m_definitions[p_name] = std::move(p_definition);
}

EffectDefinitionPtr EffectsManager::FindDefinition(const std::string& p_name) {
  // Whatever the steps below produce is stored in the table, so a later change of the info global
  // has no effect on this name until the definitions are cleared.
  if (auto found = m_definitions.find(p_name); found != m_definitions.end()) return found->second;
  const std::string info_name = p_name + kInfoSuffix;
  const int32_t slot = script::VariableSlotLookup(info_name.c_str());
  if (slot >= 0) {
    script::ScopedRValue info;
    if (script::GetGlobalVariable(slot, script::kArrayWholeValue, info.Get(), false, false) &&
        script::IsKind(info.Value(), script::ValueKind::String) && info.Value().pString != nullptr) {
      const std::string text(info.Value().pString->Text());
      platform::DebugConsole().Output("Info string found for filter/effect \"%s\":\n%s\n", p_name.c_str(),
                                      text.c_str());
      auto definition = std::make_shared<EffectDefinition>();
      // A parse error is raised as a script error, and the definition is still stored and returned
      // with kind None.
      ParseEffectInfo(*definition, text.c_str());
      AddDefinition(p_name, definition);
      return definition;
    }
  }
  auto made = std::make_shared<EffectDefinition>();
  made->name = made->display_name = p_name;
  const bool effect = StartsWith(p_name, kEffectPrefix) || StartsWith(p_name, kHiddenEffectPrefix);
  made->kind = effect ? EffectKind::Effect : EffectKind::Filter;
  // "filter_x" gets the shader "filter_x_shader", whereas "_effect_x" is itself the name of the
  // constructor script. A name with no known prefix is treated as a filter.
  made->shader_or_script = effect ? p_name : p_name + kShaderSuffix;
  AddDefinition(p_name, made);
  return made;
}

// ---- Temporary surfaces ---------------------------------------------------------------------------

int32_t EffectsManager::AcquireTempSurface(int32_t p_width, int32_t p_height) {
  SurfaceTable& surfaces = m_graphics.surfaces;
  for (TempSurface& record : m_pool) {
    if (record.in_use || record.width != p_width || record.height != p_height) continue;
    // A record whose surface was freed elsewhere is passed over here and left for StepPool to
    // remove.
    if (!surfaces.Exists(record.surface)) continue;
    record.in_use = true;
    return record.surface;
  }
  const int32_t surface = surfaces.Create(p_width, p_height, -1, kSurfaceFormatRgba8);
  // A failed creation adds no record, so the caller gets -1 and has nothing to release.
  if (surface < 0) return -1;
  m_pool.push_back({p_width, p_height, surface, -1, true});
  return surface;
}

void EffectsManager::ReleaseTempSurface(int32_t p_surface) {
  for (TempSurface& record : m_pool) {
    if (record.surface != p_surface) continue;
    if (!record.in_use) {
      platform::DebugConsole().Output("Temporary surface %d released while not in use\n", p_surface);
      continue;
    }
    record.in_use = false;
    // The frame stamp starts the idle time that StepPool measures.
    record.released_frame = m_frame;
  }
}

void EffectsManager::StepPool() {
  SurfaceTable& surfaces = m_graphics.surfaces;
  for (size_t i = 0; i < m_pool.size();) {
    const TempSurface& record = m_pool[i];
    const bool gone = !surfaces.Exists(record.surface);
    // A surface released in frame 5 stays through the steps of frames 5 and 6 and is freed in that
    // of frame 7, where the difference is 2. A pass that needs the same size every frame therefore
    // keeps reusing one surface.
    const bool idle = !record.in_use && m_frame - record.released_frame > 1;
    if (!gone && !idle) {
      ++i;
      continue;
    }
    if (!gone) surfaces.Free(record.surface, false);
    // The order of records carries no meaning, so filling the hole from the back avoids shifting
    // the rest. The index stays put, or the moved record would be skipped.
    m_pool[i] = m_pool.back();  // the last record moves here and is examined next
    m_pool.pop_back();
  }
  // Counted after the sweep, so releases made before the next step carry the new number.
  ++m_frame;
}

// Surfaces still in use are freed as well, so no id from AcquireTempSurface may be used after
// this. The frame count runs on.
void EffectsManager::ClearPool() {
  for (const TempSurface& record : m_pool)
    if (m_graphics.surfaces.Exists(record.surface)) m_graphics.surfaces.Free(record.surface, false);
  m_pool.clear();
}

}  // namespace graphics
