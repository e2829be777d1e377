// The digest and base64 built-ins of the platform group: MD5 and SHA-1 of texts (as UTF-8 bytes
// or as 16-bit units) and of files, and base64 of texts.
#include <cstdint>
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/data/Data.h"
#include "runner/host/Host.h"
#include "runner/script/Script.h"
#include "runner/script/Utf8_Text.h"

namespace builtins {

namespace {

using script::RValue;
using script::VVObjectBase;

// The text's characters as 16-bit units, little-endian: a character above U+FFFF gives its low
// 16 bits, then the rest shifted down by 16 (not a surrogate pair).
std::vector<uint8_t> UnitsOf(const char* p_text) {
  std::vector<uint8_t> bytes;
  auto unit = [&](uint32_t p_unit) {
    bytes.push_back(uint8_t(p_unit & 0xFF));
    bytes.push_back(uint8_t((p_unit >> 8) & 0xFF));
  };
  for (const char* cursor = p_text; *cursor;) {
    const uint32_t code_point = script::Utf8DecodeNext(&cursor);
    unit(code_point & 0xFFFF);
    if (code_point >= 0x10000) unit(code_point >> 16);
  }
  return bytes;
}

enum class Digest { Md5, Sha1 };

std::string DigestOf(Digest p_digest, const void* p_bytes, size_t p_length) {
  char text[41] = {};
  if (p_digest == Digest::Md5) {
    data::Md5Context context;
    context.Update(p_bytes, p_length);
    context.Final();
    data::FormatMd5(context, text);
  } else {
    data::Sha1Context context;
    context.Update(p_bytes, p_length);
    if (context.Finish()) data::FormatSha1(context, text);
  }
  return text;
}

// The digest of a file of the save area, else of the game's files; "" when neither has it.
std::string FileDigest(Digest p_digest, const char* p_name) {
  int32_t size = 0;
  unsigned char* bytes = nullptr;
  if (data::FileExistsInSaveArea(p_name))
    bytes = data::ReadSaveAreaFile(p_name, &size);
  else if (data::FileExistsInBundle(p_name))
    bytes = data::ReadBundleFile(p_name, &size);
  if (!bytes) return {};
  std::string digest = DigestOf(p_digest, bytes, size_t(size > 0 ? size : 0));
  script::MemFree(bytes);
  return digest;
}

#define HASH_BUILTIN(name) void name(RValue& r_result, VVObjectBase*, VVObjectBase*, int, RValue* p_args)

HASH_BUILTIN(Md5Utf8) {
  const std::string text = script::ArgumentToString(p_args, 0);
  script::RValueSetStringCopy(&r_result, DigestOf(Digest::Md5, text.data(), text.size()).c_str());
}
HASH_BUILTIN(Md5Unicode) {
  const std::vector<uint8_t> units = UnitsOf(script::ArgumentToString(p_args, 0));
  script::RValueSetStringCopy(&r_result, DigestOf(Digest::Md5, units.data(), units.size()).c_str());
}
HASH_BUILTIN(Md5File) {
  script::RValueSetStringCopy(&r_result,
                              FileDigest(Digest::Md5, script::ArgumentToString(p_args, 0)).c_str());
}
HASH_BUILTIN(Sha1Utf8) {
  const std::string text = script::ArgumentToString(p_args, 0);
  script::RValueSetStringCopy(&r_result, DigestOf(Digest::Sha1, text.data(), text.size()).c_str());
}
HASH_BUILTIN(Sha1Unicode) {
  const std::vector<uint8_t> units = UnitsOf(script::ArgumentToString(p_args, 0));
  script::RValueSetStringCopy(&r_result, DigestOf(Digest::Sha1, units.data(), units.size()).c_str());
}
HASH_BUILTIN(Sha1File) {
  script::RValueSetStringCopy(&r_result,
                              FileDigest(Digest::Sha1, script::ArgumentToString(p_args, 0)).c_str());
}

HASH_BUILTIN(Base64EncodeText) {
  const std::string text = script::ArgumentToString(p_args, 0);
  std::string encoded(data::Base64EncodedLength(text.size()) + 1, '\0');
  if (!data::Base64Encode(text.data(), text.size(), encoded.data(), encoded.size())) return;
  script::RValueSetStringCopy(&r_result, encoded.c_str());
}
// The decoded bytes up to the first zero byte.
HASH_BUILTIN(Base64DecodeText) {
  const char* text = script::ArgumentToString(p_args, 0);
  std::string decoded(data::Base64DecodedLength(text) + 1, '\0');
  data::Base64Decode(text, decoded.size(), decoded.data(), true);
  script::RValueSetStringCopy(&r_result, decoded.c_str());
}

struct HashRow {
  const char* name;
  int32_t argument_count;
  script::BuiltinRoutine function;
};

constexpr HashRow kHashBuiltins[] = {
    {"base64_encode", 1, Base64EncodeText},
    {"base64_decode", 1, Base64DecodeText},
    {"md5_string_unicode", 1, Md5Unicode},
    {"md5_string_utf8", 1, Md5Utf8},
    {"md5_file", 1, Md5File},
    {"sha1_string_unicode", 1, Sha1Unicode},
    {"sha1_string_utf8", 1, Sha1Utf8},
    {"sha1_file", 1, Sha1File},
};

}  // namespace

void RegisterHashBuiltins() {
  for (const HashRow& row : kHashBuiltins)
    script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace builtins
