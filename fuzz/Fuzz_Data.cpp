// The fuzz entries of the data readers: JSON text, the bytes of a buffer (inflating, base64,
// typed reads) and the high-score file.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/Fuzz_Entries.h"
#include "fuzz/Fuzz_Runtime.h"
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/input/Input.h"
#include "runner/rollback/Rollback_State.h"
#include "runner/script/Script.h"
#include "runner/sequence/Sequence.h"
#include "runner/world/Highscore_Table.h"
#include "runner/world/World_Host.h"

namespace fuzz {

namespace {

// Built-ins called on outside bytes report their failures as script errors; those are held
// back for the scope, and the scope says whether one came.
class QuietErrors {
 public:
  QuietErrors() { script::GetErrorState().headless = true; }
  [[nodiscard]] bool Any() const { return script::GetErrorState().pending; }

 private:
  script::SuppressErrorsScope m_suppress;
};

std::string Text(std::span<const uint8_t> p_bytes) {
  return std::string(reinterpret_cast<const char*>(p_bytes.data()), p_bytes.size());
}

script::RValue StringValue(const std::string& p_text) {
  script::RValue value;
  script::RValueInitStringCopy(&value, p_text.c_str());
  return value;
}

script::RValue Copy(const script::RValue& p_value) {
  script::RValue copy;
  script::RValueCopyConstruct(&copy, &p_value);
  return copy;
}

void Release(script::RValue& r_value) {
  script::RValueFree(&r_value);
}

// --- Buffers ---------------------------------------------------------------------------------------

// What the first byte of a buffer input asks for; the rest is the buffer's bytes.
enum class BufferReading : uint8_t {
  Decompress,  // buffer_decompress of the bytes
  Base64,      // buffer_base64_decode and buffer_base64_decode_ext of the bytes as text
  Typed,       // buffer_read of one type after another, the types taken from the bytes
  Count,
};

constexpr int32_t kBufferReadTypes = 13;  // buffer_u8 (1) to buffer_text (13)
constexpr int32_t kMostTypedReads = 256;

// A grow buffer holding p_bytes, its position at the start.
script::RValue BufferHolding(std::span<const uint8_t> p_bytes) {
  script::RValue buffer;
  CallBuiltin("buffer_create", {Number(double(p_bytes.size())), Number(1), Number(1)}, buffer);
  data::IBuffer* made = data::FindBufferByIndex(int32_t(uint32_t(buffer.v64)));
  if (made == nullptr) std::abort();  // creating a buffer of a few kilobytes cannot fail
  if (!p_bytes.empty()) std::copy(p_bytes.begin(), p_bytes.end(), made->Data());
  made->SetUsedSize(int32_t(p_bytes.size()));
  return buffer;
}

bool ReadTyped(const script::RValue& p_buffer, std::span<const uint8_t> p_types) {
  bool any = false;
  for (int32_t i = 0; i < kMostTypedReads; ++i) {
    const uint8_t type = p_types.empty() ? 1 : p_types[size_t(i) % p_types.size()];
    script::RValue value;
    CallBuiltin("buffer_read", {Copy(p_buffer), Number(1 + type % kBufferReadTypes)}, value);
    any |= !script::IsKind(value, script::ValueKind::Undefined);
    Release(value);
  }
  return any;
}

}  // namespace

Outcome Json(std::span<const uint8_t> p_input) {
  BuiltinRuntime runtime;
  data::RegisterDsFunctions();
  data::RegisterJsonFunctions();
  QuietErrors quiet;
  const std::string text = Text(p_input);
  script::RValue parsed;
  CallBuiltin("json_parse", {StringValue(text)}, parsed);
  const bool taken = !quiet.Any();
  // What was read is written back, as a save would.
  script::RValue written;
  CallBuiltin("json_stringify", {Copy(parsed), Number(1)}, written);
  Release(written);
  Release(parsed);
  script::RValue map;
  CallBuiltin("json_decode", {StringValue(text)}, map);
  script::RValue encoded;
  CallBuiltin("json_encode", {Copy(map)}, encoded);
  Release(encoded);
  Release(map);
  data::DestroyAllDataStructures();
  return taken ? Outcome::Accepted : Outcome::Refused;
}

Outcome Buffer(std::span<const uint8_t> p_input) {
  if (p_input.empty()) return Outcome::Refused;
  BuiltinRuntime runtime;
  data::RegisterBufferBuiltins();
  QuietErrors quiet;
  const auto reading = BufferReading(p_input[0] % uint8_t(BufferReading::Count));
  const std::span<const uint8_t> bytes = p_input.subspan(1);
  bool taken = false;
  switch (reading) {
    case BufferReading::Decompress: {
      script::RValue source = BufferHolding(bytes);
      script::RValue inflated;
      CallBuiltin("buffer_decompress", {Copy(source)}, inflated);
      taken = int32_t(uint32_t(inflated.v64)) >= 0;
      Release(inflated);
      Release(source);
      break;
    }
    case BufferReading::Base64: {
      script::RValue decoded;
      CallBuiltin("buffer_base64_decode", {StringValue(Text(bytes))}, decoded);
      taken = int32_t(uint32_t(decoded.v64)) >= 0;
      Release(decoded);
      script::RValue into = BufferHolding(std::vector<uint8_t>(16, 0));
      script::RValue ignored;
      CallBuiltin("buffer_base64_decode_ext", {Copy(into), StringValue(Text(bytes)), Number(3)}, ignored);
      Release(ignored);
      Release(into);
      break;
    }
    case BufferReading::Typed: {
      // The first bytes name the types; the whole rest is read through them.
      const size_t type_count = std::min<size_t>(bytes.size(), 16);
      script::RValue source = BufferHolding(bytes.subspan(type_count));
      taken = ReadTyped(source, bytes.first(type_count));
      Release(source);
      break;
    }
    case BufferReading::Count:
      break;
  }
  data::FreeAllBuffers();
  return taken && !quiet.Any() ? Outcome::Accepted : Outcome::Refused;
}

Outcome Highscore(std::span<const uint8_t> p_input) {
  const input::InputSystem input_tables;  // the world takes its input events back from it when it goes
  const world::World world_tables;
  const bool taken = world::HighscoreParse(p_input);
  // What was read must come back whole from the file form it is saved in.
  const std::vector<uint8_t> saved = world::HighscoreSerialise();
  std::array<int32_t, world::kHighscoreEntries> values{};
  for (int32_t i = 0; i < world::kHighscoreEntries; ++i) values[size_t(i)] = world::HighscoreGetValue(i + 1);
  world::HighscoreClear();
  if (!world::HighscoreParse(saved)) std::abort();
  for (int32_t i = 0; i < world::kHighscoreEntries; ++i)
    if (values[size_t(i)] != world::HighscoreGetValue(i + 1)) std::abort();
  return taken ? Outcome::Accepted : Outcome::Refused;
}

// The game data file's "FEDS" chunk (the first one found walking the container), read into a
// graphics object without a device; every definition it gave is then looked up.
Outcome Effects(std::span<const uint8_t> p_input) {
  constexpr size_t kHeader = 8;
  platform::ByteReader file(p_input.data(), p_input.size());
  size_t offset = kHeader;
  while (offset + kHeader <= p_input.size()) {
    const uint32_t size = file.U32At(offset + 4);
    if (std::memcmp(p_input.data() + offset, "FEDS", 4) == 0) break;
    offset += kHeader + size;
  }
  if (offset + kHeader > p_input.size()) return Outcome::Refused;
  const uint32_t size = file.U32At(offset + 4);
  if (size > p_input.size() - offset - kHeader) return Outcome::Refused;
  BuiltinRuntime runtime;
  QuietErrors quiet;
  const graphics::GraphicsSystem graphics_owner;
  graphics::Graphics& graphics = graphics::Graphics::Create();
  std::string error;
  const bool taken = graphics.effects.LoadChunk(file.SubView(offset + kHeader, size), file, &error);
  size_t values = 0;
  for (const char* name : {"filter_tint", "filter_blur", "_filter_none"})
    for (const graphics::EffectParameter& parameter : graphics.effects.FindDefinition(name)->parameters)
      values += parameter.defaults.size() + parameter.default_texts.size();
  (void)values;
  graphics::Graphics::Destroy();
  return taken ? Outcome::Accepted : Outcome::Refused;
}

Outcome RollbackPrefs(std::span<const uint8_t> p_input) {
  BuiltinRuntime runtime;
  sequence::SequenceSystem sequences;  // a blob may hold animation curves
  rollback::PlayerPrefsBlob blob;
  blob.data.assign(p_input.begin(), p_input.end());
  blob.valid = true;
  script::RValue value;
  std::string error;
  rollback::DeserializePlayerPrefs(blob, value, &error);
  const bool taken = error.empty();
  // What was read is written again, as a session would send it on.
  if (taken) (void)rollback::SerializePlayerPrefs(value, nullptr);
  Release(value);
  return taken ? Outcome::Accepted : Outcome::Refused;
}

}  // namespace fuzz
