// The fuzz targets of the files scripts read: CSV text, ini text, secure map files and zip
// archives.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/Fuzz_Entries.h"
#include "fuzz/Fuzz_Runtime.h"
#include "runner/data/Csv_File.h"
#include "runner/data/Data.h"
#include "runner/data/Zip_Archive.h"
#include "runner/script/Script.h"
#include "runner/world/World_Host.h"

namespace fuzz {

namespace {

std::string_view AsText(std::span<const uint8_t> p_input) {
  return std::string_view(reinterpret_cast<const char*>(p_input.data()), p_input.size());
}

// The data subsystem's owner for the scope, with the scratch folder's "bundle" and "save" as the
// sandbox's roots.
class SandboxScope {
 public:
  SandboxScope() {
    std::filesystem::create_directories(Scratch() + "/bundle");
    std::filesystem::create_directories(Scratch() + "/save");
    data::SetSandboxRoots((Scratch() + "/bundle/").c_str(), (Scratch() + "/save/").c_str());
  }
  ~SandboxScope() {
    std::error_code ignored;
    std::filesystem::remove_all(Scratch() + "/save/out", ignored);
  }
  SandboxScope(const SandboxScope&) = delete;
  SandboxScope& operator=(const SandboxScope&) = delete;

 private:
  data::DataSystem m_data;
};

}  // namespace

Outcome Csv(std::span<const uint8_t> p_input) {
  const std::vector<std::vector<std::string>> rows = data::ParseCsv(AsText(p_input));
  for (const std::vector<std::string>& row : rows)
    if (row.empty()) std::abort();  // every line has at least one field
  return rows.empty() ? Outcome::Refused : Outcome::Accepted;
}

Outcome IniText(std::span<const uint8_t> p_input) {
  data::IniFile ini;
  ini.OpenFromText(AsText(p_input));
  (void)ini.WriteValue("fuzz", "key", "value");
  // The written form parses back with every section and key it had.
  const std::string text = ini.ToText();
  data::IniFile again;
  again.OpenFromText(text);
  if (again.Sections().size() != ini.Sections().size()) std::abort();
  if (!again.ReadValue("fuzz", "key")) std::abort();
  return ini.Sections().size() > 1 ? Outcome::Accepted : Outcome::Refused;
}

Outcome SecureMap(std::span<const uint8_t> p_input) {
  BuiltinRuntime runtime;
  // An odd first byte puts this machine's header before the rest, so that the body is read.
  std::string bytes;
  if (!p_input.empty() && (p_input[0] & 1)) bytes = data::SecureMapHeader();
  bytes.append(AsText(p_input.empty() ? p_input : p_input.subspan(1)));
  const int32_t map = data::DecodeSecureMap(bytes);
  data::DestroyAllDataStructures();
  return map >= 0 ? Outcome::Accepted : Outcome::Refused;
}

Outcome Zip(std::span<const uint8_t> p_input) {
  SandboxScope sandbox;
  const std::string folder = Scratch() + "/save/out";
  // Small limits keep every input quick; the checks are the same at any size.
  const data::UnpackLimits limits{.max_entries = 64, .max_entry_bytes = 1 << 20, .max_total_bytes = 4 << 20};
  const data::UnpackResult result = data::UnpackArchive(p_input, folder, "fuzz.zip", limits);
  // Nothing may land beside the target folder.
  for (const auto& entry : std::filesystem::directory_iterator(Scratch() + "/save"))
    if (entry.path().filename() != "out") std::abort();
  return result.opened ? Outcome::Accepted : Outcome::Refused;
}

}  // namespace fuzz
