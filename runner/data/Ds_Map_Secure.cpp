// The secure-map built-ins: ds_map_secure_save and _load over files of the save area, and their
// buffer forms.
#include "runner/data/Ds_Map_Secure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner/data/Base64.h"
#include "runner/data/Buffer_Builtins.h"
#include "runner/data/Buffer_Manager.h"
#include "runner/data/Buffer_Object.h"
#include "runner/data/Ds_Builtins.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/File_Sandbox.h"
#include "runner/data/File_State.h"
#include "runner/data/Hash_Digest.h"
#include "runner/data/Host_Paths.h"
#include "runner/data/Json_Convert.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;

namespace {

constexpr int32_t kNumberRange = 1000;  // the inserted number has three digits

void Sha1Of(std::string_view p_text, Sha1Context& r_context) {
  r_context.Update(p_text.data(), p_text.size());
  (void)r_context.Finish();
}

std::string IdentityText() {
  return SecureKey().device_id + "\n" + GetProjectName();
}

// A new map handle in r_result for p_index (-1: nothing loaded).
void ReturnMap(RValue& r_result, int32_t p_index) {
  InitDsHandle(&r_result, kTagDsMap, p_index);
}

// The map's JSON text, "{ }" for a map that gives none.
std::string MapJson(int32_t p_map) {
  std::string json;
  DsMapToJsonText(p_map, json);
  return json.empty() ? std::string("{ }") : json;
}

int32_t ResolveMapIndex(const RValue* p_args) {
  return ResolveHandle(p_args, 0, kTagDsMap, Ds().maps.length,
                       reinterpret_cast<const void* const*>(Ds().maps.slots));
}

DS_BUILTIN(ds_map_secure_save) {
  platform::MutexLock lock(DsMutex());
  script::RValueSetReal(&r_result, 0);
  const int32_t map = ResolveMapIndex(p_args);
  if (map < 0) return;
  std::string name = script::ArgumentToString(p_args, 1);
  std::string bytes = EncodeSecureMap(MapJson(map));
  (void)WriteFileToSaveArea(name.c_str(), bytes.data(), int32_t(bytes.size()));
}

DS_BUILTIN(ds_map_secure_save_buffer) {
  platform::MutexLock lock(DsMutex());
  const int32_t map = ResolveMapIndex(p_args);
  if (map < 0) return;
  std::string bytes = EncodeSecureMap(MapJson(map));
  RValue text;
  script::RValueInitStringCopy(&text, bytes.c_str());
  script::RValueSetReal(
      &r_result, BufferWrite(script::ArgumentToInt32(p_args, 1), int32_t(script::BufferType::Text), text));
  script::RValueFree(&text);
}

DS_BUILTIN(ds_map_secure_load) {
  platform::MutexLock lock(DsMutex());
  ReturnMap(r_result, -1);
  int32_t size = 0;
  unsigned char* bytes = ReadSaveAreaFile(script::ArgumentToString(p_args, 0), &size);
  if (!bytes) return;
  const int32_t map = DecodeSecureMap(std::string_view(reinterpret_cast<const char*>(bytes), size_t(size)));
  script::MemFree(bytes);
  ReturnMap(r_result, map);
}

DS_BUILTIN(ds_map_secure_load_buffer) {
  platform::MutexLock lock(DsMutex());
  ReturnMap(r_result, -1);
  IBuffer* buffer = ArgumentToBuffer(p_args, 0);
  if (!buffer) return;
  const int32_t start = buffer->Position() > 0 ? buffer->Position() : 0;
  const int32_t available = buffer->UsedSize() > start ? buffer->UsedSize() - start : 0;
  // The header first, into a block of its own: the body's block is made and read only when the
  // header is this machine's and game's.
  char header[kSecureMapHeaderLength];
  const int32_t wanted = std::min<int32_t>(available, int32_t(kSecureMapHeaderLength));
  int32_t read = wanted > 0 ? buffer->ReadBlock(header, 1, wanted) : 0;
  if (read < int32_t(kSecureMapHeaderLength) ||
      std::string_view(header, kSecureMapHeaderLength) != SecureMapHeader())
    return;
  std::vector<char> bytes(static_cast<size_t>(available));
  std::memcpy(bytes.data(), header, kSecureMapHeaderLength);
  if (available > read) read += buffer->ReadBlock(bytes.data() + read, 1, available - read);
  ReturnMap(r_result, DecodeSecureMap(std::string_view(bytes.data(), size_t(read))));
}

const DsBuiltinRow kSecureRows[] = {
    {"ds_map_secure_save", 2, ds_map_secure_save},
    {"ds_map_secure_load", 1, ds_map_secure_load},
    {"ds_map_secure_save_buffer", 2, ds_map_secure_save_buffer},
    {"ds_map_secure_load_buffer", 1, ds_map_secure_load_buffer},
};

}  // namespace

void SetDeviceIdentity(std::string p_device_id) {
  SecureKey().device_id = std::move(p_device_id);
}

void SetSecureMapKey(uint32_t p_even, uint32_t p_odd) {
  SecureMapKey& key = SecureKey();
  key.even_mix = p_even;
  key.odd_mix = p_odd;
}

void ResetSecureMapKey() {
  SecureMapKey& key = SecureKey();
  key.even_mix = SecureMapKey::kDefaultEvenMix;
  key.odd_mix = SecureMapKey::kDefaultOddMix;
}

std::string BuildSecureMapHeader(std::string_view p_identity) {
  const SecureMapKey& key = SecureKey();
  std::string identity =
      p_identity.empty() ? std::string(SecureMapKey::kNoDeviceId) : std::string(p_identity);
  // The position is picked by the identity's own bytes, the number from the byte there.
  uint32_t sum = 0;
  for (unsigned char byte : identity) sum = sum * 31u + byte;
  const size_t position = sum % identity.size();
  const uint32_t mix = position % 2 == 0 ? key.even_mix : key.odd_mix;
  const uint32_t character = static_cast<unsigned char>(identity[position]);
  char number[8];
  std::snprintf(number, sizeof number, "%03u", ((character * 2654435761u) ^ mix) % kNumberRange);
  const std::string text_a = identity.substr(0, position) + number + identity.substr(position);
  Sha1Context digest_a;
  Sha1Context digest_b;
  Sha1Of(text_a, digest_a);
  Sha1Of(number, digest_b);
  char header[kSecureMapHeaderLength + 1];
  for (size_t i = 0; i < 5; ++i)
    std::snprintf(header + i * 16, 17, "%08x%08x", digest_a.state[i], digest_b.state[i]);
  return std::string(header, kSecureMapHeaderLength);
}

std::string SecureMapHeader() {
  return BuildSecureMapHeader(IdentityText());
}

std::string EncodeSecureMap(const std::string& p_json) {
  const size_t length = p_json.size() + 1;  // the NUL is part of the body
  std::string body(Base64EncodedLength(length) + 1, '\0');
  if (!Base64Encode(p_json.c_str(), length, body.data(), body.size())) return SecureMapHeader();
  body.resize(std::strlen(body.c_str()));
  return SecureMapHeader() + body;
}

int32_t DecodeSecureMap(std::string_view p_bytes) {
  if (p_bytes.size() < kSecureMapHeaderLength) return -1;
  if (p_bytes.substr(0, kSecureMapHeaderLength) != SecureMapHeader()) return -1;
  std::string body(p_bytes.substr(kSecureMapHeaderLength));
  std::vector<char> decoded(3 * body.size() / 4 + 4, '\0');
  (void)Base64Decode(body.c_str(), decoded.size() - 1, decoded.data(), true);
  decoded.back() = '\0';
  return JsonTextToDsMap(decoded.data(), -1);
}

std::span<const DsBuiltinRow> DsMapSecureBuiltins() {
  return kSecureRows;
}

}  // namespace data
