#pragma once
// Effect definitions and the effects manager: what a layer filter or script effect is (a name,
// a kind, the shader or constructor script, typed parameters with defaults), the table of them
// read from the "FEDS" chunk, from a "<name>_info" global, or made up from the name, and the
// pool of temporary surfaces the filters draw through.
//
// Invariants: a definition is shared (`std::shared_ptr`), so an instance keeps the definition it
// was made from alive when a later one of the same name replaces it in the table. A pooled
// surface is either in use by exactly one filter pass or free since `released_frame`; the pool
// drops free surfaces more than one step old at each step.
//
// Threads: main thread only.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace graphics {

class Graphics;

enum class EffectKind : int32_t { None = 0, Filter = 1, Effect = 2 };
enum class EffectParamType : int32_t { None = 0, Float = 1, Int = 2, Bool = 3, Sampler = 4 };

struct EffectParameter {
  std::string name;
  std::string display_name;
  float time_modulation = 0;
  EffectParamType type = EffectParamType::None;
  int32_t elements = 0;
  int32_t array_size = 0;
  // Each (array size or 1) x elements values, zero (or an empty sprite name) past what the text
  // gives; empty when the text gives none.
  std::vector<double> defaults;
  std::vector<std::string> default_texts;  // samplers: sprite names
  std::vector<double> minimum;
  std::vector<double> maximum;
  bool has_defaults = false;
  bool repeat = false;
  bool filter = false;

  [[nodiscard]] int32_t ValueCount() const { return (array_size != 0 ? array_size : 1) * elements; }
};

struct EffectDefinition {
  std::string name;
  std::string display_name;
  std::string shader_or_script;  // a filter's shader name, an effect's constructor script
  EffectKind kind = EffectKind::None;
  std::vector<EffectParameter> parameters;
};
using EffectDefinitionPtr = std::shared_ptr<const EffectDefinition>;

// The kind's name prefixes a name is made up from.
inline constexpr std::string_view kEffectPrefix = "effect_";
inline constexpr std::string_view kHiddenEffectPrefix = "_effect_";
inline constexpr std::string_view kFilterPrefix = "filter_";

// Fills p_definition from an info text (a JSON object). A text that does not parse raises
// "JSON parse error" and leaves the definition empty, as does a value that is no struct.
void ParseEffectInfo(EffectDefinition& r_definition, const char* p_text);

// A temporary surface of the pool.
struct TempSurface {
  int32_t width = 0;
  int32_t height = 0;
  int32_t surface = -1;
  int32_t released_frame = -1;
  bool in_use = false;
};

class EffectsManager {
 public:
  explicit EffectsManager(Graphics& p_graphics) : m_graphics(p_graphics) {}

  // ---- Definitions ---------------------------------------------------------------------------
  // Reads every entry of a "FEDS" chunk; false (the table unchanged) when an offset, count or
  // text lies outside the file.
  [[nodiscard]] bool LoadChunk(platform::ByteReader p_payload, platform::ByteReader p_file,
                               std::string* out_error);
  // Adds or replaces the definition of that name.
  void AddDefinition(const std::string& p_name, EffectDefinitionPtr p_definition);
  // The definition of that name: from the table, else from the global "<name>_info" text, else
  // made up from the name (a filter, or an effect for names beginning "effect_" or "_effect_").
  [[nodiscard]] EffectDefinitionPtr FindDefinition(const std::string& p_name);
  [[nodiscard]] size_t DefinitionCount() const { return m_definitions.size(); }
  void ClearDefinitions() { m_definitions.clear(); }

  // ---- Temporary surfaces --------------------------------------------------------------------
  // A free pooled surface of exactly that size whose surface still exists, else a new one.
  [[nodiscard]] int32_t AcquireTempSurface(int32_t p_width, int32_t p_height);
  // Frees the pooled surface for reuse; warns on the debug console when it is not in use.
  void ReleaseTempSurface(int32_t p_surface);
  // The step's upkeep: drops records whose surface is gone or that were released more than one
  // frame ago, then counts the frame.
  void StepPool();
  // Frees every pooled surface and empties the pool (game restart, shut-down).
  void ClearPool();
  [[nodiscard]] const std::vector<TempSurface>& Pool() const { return m_pool; }
  [[nodiscard]] int32_t Frame() const { return m_frame; }

  // ---- Run state -----------------------------------------------------------------------------
  bool initialised = false;
  // The instance effect structs are constructed with as self; null before the run starts.
  script::VVObjectBase* script_instance = nullptr;
  // The next instance serial: 1, 2, ... back to 0 after the largest int32.
  [[nodiscard]] int32_t NextSerial() {
    m_serial = m_serial == INT32_MAX ? 0 : m_serial + 1;
    return m_serial;
  }

 private:
  Graphics& m_graphics;
  std::unordered_map<std::string, EffectDefinitionPtr> m_definitions;
  std::vector<TempSurface> m_pool;
  int32_t m_frame = 0;
  int32_t m_serial = 0;
};

}  // namespace graphics
