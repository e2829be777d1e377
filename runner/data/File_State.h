#pragma once
// What the file built-ins keep between calls besides their open handles: the scripts' one
// current ini file and the one list of names a file search collected. Internal to the data
// subsystem; the state lives with the file handle tables (File_Builtins.cpp).
//
// Invariants: the find list holds unique names, never "." or ".."; its index only grows until
// the next search; at most one ini is open.
//
// Threads: main thread only; no lock.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/data/Ds_Builtins.h"
#include "runner/data/Ini_File.h"

namespace data {

struct FindList {
  std::vector<std::string> names;
  size_t index = 0;
  bool is_active = false;  // a search found something and no close came since
};

// What binds secure map files to this machine and game (Ds_Map_Secure.h): the device id and the
// two numbers of the header's rule, a setting whose defaults stand here.
struct SecureMapKey {
  static constexpr uint32_t kDefaultEvenMix = 0x5A17C3E5u;
  static constexpr uint32_t kDefaultOddMix = 0x2B9D64F1u;
  static constexpr const char* kNoDeviceId = "NOT SUPPORTED";
  std::string device_id = kNoDeviceId;  // this machine's, as the runner's start-up finds it
  uint32_t even_mix = kDefaultEvenMix;
  uint32_t odd_mix = kDefaultOddMix;
};

struct FileState {
  std::optional<IniFile> ini;
  FindList find;
};

// The state held beside the file handle tables (reset at the end of a run).
FileState& Files();
// The secure-map key beside them (kept from one run to the next: it is a setting).
SecureMapKey& SecureKey();

// The rows of the ini, file-system and zip groups, registered with the text and binary files.
std::span<const DsBuiltinRow> IniBuiltins();
std::span<const DsBuiltinRow> FileSystemBuiltins();
std::span<const DsBuiltinRow> ZipSaveBuiltins();
std::span<const DsBuiltinRow> ZipBuiltins();
// The four secure-map built-ins, registered after the ordinary map group.
std::span<const DsBuiltinRow> DsMapSecureBuiltins();

}  // namespace data
