#pragma once
// The builder of the extension chunk ("EXTN"): the packages a game declares, each with its
// files (a native library or a script file), their functions, and the package's options.
//
// Layout: u32 package count, then that many offsets of package records. A package record is
// six u32: origin name, name, version, extra text, file list, option list. A list is a u32
// count and that many record offsets. A file record: file name, final function, init function,
// kind, function count, function record offsets. A function record: name, id, kind, return
// type, external name, argument count, argument types. An option record: name, base64 value,
// type. Texts are pooled; an empty optional text is written as offset 0.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/wad/Wad_Writer.h"

namespace wad {

inline constexpr int32_t kExtensionText = 1;
inline constexpr int32_t kExtensionReal = 2;

struct ExtensionFunctionDesc {
  std::string name;
  std::string external_name;
  int32_t id = 0;
  int32_t kind = 11;
  int32_t return_type = kExtensionReal;
  std::vector<int32_t> argument_types;  // kExtensionText or kExtensionReal each
};

struct ExtensionFileDesc {
  std::string file_name;
  int32_t kind = 1;
  std::optional<std::string> init_function;
  std::optional<std::string> final_function;
  std::vector<ExtensionFunctionDesc> functions;
};

struct ExtensionOptionDesc {
  std::string name;
  std::string value_base64;
  int32_t type = 2;  // 0 bool, 1 real, 2 text
};

struct ExtensionPackageDesc {
  std::string origin_name = "Tessarine";
  std::string name;
  std::optional<std::string> version = "1.0.0";
  std::optional<std::string> extra_text;
  std::vector<ExtensionFileDesc> files;
  std::vector<ExtensionOptionDesc> options;
};

// Writes the chunk; a package that is none leaves its entry at offset 0.
void AddExtensions(WadWriter& p_writer, const std::vector<std::optional<ExtensionPackageDesc>>& p_packages);

}  // namespace wad
