#pragma once
// Extension packages: what the game data file declares in its extension chunk ("EXTN"), kept in
// one process-wide table, and the questions the rest of the runner asks it (does a package
// exist, its version and options, which extension function has a name).
//
// A package holds files (a native library or a script file, each with its functions and an
// optional init and final function) and named options (a base64 value and a type). A function's
// id is extension-wide: it indexes the binding tables (Extension_Bind.h) and is called from
// compiled code as function 500000 + id.
//
// Invariants: the table is replaced whole when a chunk is read and never changes otherwise, so
// pointers to packages and functions stay valid until the next chunk or ReleaseExtensions. An
// entry the chunk leaves out is null, and every walk skips null entries. A malformed chunk is
// refused and leaves the previous table in place.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/Platform.h"

namespace script {
struct RValue;
}

namespace host {

class ChunkInput;
enum class ChunkStatus;

inline constexpr int32_t kExtensionArgumentLimit = 16;

// How a declared argument or result travels.
enum class ExtensionValueType : int32_t {
  Text = 1,  // a NUL-terminated UTF-8 text
  Real = 2,  // a double
};

// What an option's decoded value becomes.
enum class ExtensionOptionType : int32_t {
  Bool = 0,  // true exactly when the text is "True"
  Real = 1,  // the text read as a decimal number (0 when it does not start with one)
  Text = 2,  // the text itself
};

struct CExtensionPackage;

struct CExtensionFunction {
  std::string name;           // what scripts call it
  std::string external_name;  // the library's export
  int32_t kind = 0;           // declared; no effect
  int32_t id = 0;
  int32_t argument_count = -1;
  std::array<int32_t, kExtensionArgumentLimit> argument_types = {2, 2, 2, 2, 2, 2, 2, 2,
                                                                 2, 2, 2, 2, 2, 2, 2, 2};
  int32_t return_type = 2;
  const CExtensionPackage* package = nullptr;  // set while binding

  // The type of argument p_index; 2 (real) outside 0..15.
  [[nodiscard]] int32_t ArgumentType(int32_t p_index) const;
  [[nodiscard]] bool ArgumentIsText(int32_t p_index) const {
    return ArgumentType(p_index) == int32_t(ExtensionValueType::Text);
  }
  [[nodiscard]] bool ReturnsText() const { return return_type == int32_t(ExtensionValueType::Text); }
};

struct CExtensionFile {
  std::string file_name;  // a library or a script file, as declared
  int32_t kind = 0;       // declared; whether a file is a library is decided by its name
  std::string init_function;
  std::string final_function;
  std::vector<CExtensionFunction> functions;
};

struct CExtensionOption {
  std::string name;
  std::string value;  // base64 text
  int32_t type = 0;   // ExtensionOptionType; any other value reads as undefined
};

struct CExtensionPackage {
  std::string name;
  std::string version;
  std::string origin_name;
  std::string extra_text;  // kept, never read
  std::vector<CExtensionFile> files;
  std::vector<CExtensionOption> options;

  // The first function of this package named p_name (files and functions in order), or null.
  [[nodiscard]] const CExtensionFunction* FindFunction(std::string_view p_name) const;
};

using ExtensionTable = std::vector<std::unique_ptr<CExtensionPackage>>;

// Parses an extension chunk: p_payload is the chunk's payload, p_file the whole file (offsets
// inside the chunk count from its start). None, with the reason in *out_error, when a record,
// count or text lies outside the file, or a package lacks its name, origin or lists, or a file
// lists a function record at offset 0.
[[nodiscard]] std::optional<ExtensionTable> ParseExtensionChunk(platform::ByteReader p_payload,
                                                                platform::ByteReader p_file,
                                                                std::string* out_error);
// The chunk's first-pass reader: parses, replaces the table and binds it (ExtensionLoad).
[[nodiscard]] ChunkStatus ReadExtensionChunk(ChunkInput& p_chunk);
// Replaces the table (tests and the reader); binding is separate.
void SetExtensionTable(ExtensionTable p_table);
[[nodiscard]] const ExtensionTable& ExtensionPackages();

// The index of the first package named exactly p_name, or -1.
[[nodiscard]] int32_t ExtensionFindPackage(std::string_view p_name);
// The id of the first function named p_name (all packages, files and functions in order), or -1.
[[nodiscard]] int32_t ExtensionFindFunction(std::string_view p_name);
// The queries: the result is undefined for an index that names no package.
void ExtensionGetVersion(int32_t p_package, script::RValue* out_value);
void ExtensionGetOptionCount(int32_t p_package, script::RValue* out_value);
void ExtensionGetOptionNames(int32_t p_package, script::RValue* out_value);
// The decoded value of the package's first option named p_option; undefined when none.
void ExtensionGetOptionValue(int32_t p_package, std::string_view p_option, script::RValue* out_value);
// A new struct with one member per option holding its decoded value.
void ExtensionGetOptions(int32_t p_package, script::RValue* out_value);

// Forgets the table and every binding (shut-down, and before another game's data).
void ReleaseExtensions();

}  // namespace host
