// CDS_Map: a fixed table of hash chains; walk order is bucket index, then insertion order.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runner/data/Ds_Containers.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/Hash_Digest.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValueCopyConstruct;
using script::RValueFree;
using script::ValueKind;

uint32_t DsKeyHash(const RValue& p_key) {
  switch (script::KindOf(p_key)) {
    case ValueKind::Real:
      return Crc32Bytes(&p_key.val, sizeof(double));
    case ValueKind::String:
      return p_key.pString ? Crc32CString(p_key.pString->m_text) : 0xFFFFFFFFu;
    case ValueKind::Array:
    case ValueKind::Ptr:
    case ValueKind::Vec3:
    case ValueKind::Object:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
      return Crc32Bytes(&p_key.v64, sizeof(int64_t));
    case ValueKind::Undefined:
    case ValueKind::Unset:
      return 0;
    default: {
      double real = script::RValueToReal(p_key);
      return Crc32Bytes(&real, sizeof(double));
    }
  }
}

bool IsIllegalMapKey(const RValue& p_key) {
  uint32_t kind = p_key.kind & script::kKindMask;
  switch (ValueKind(kind)) {
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Null:
    case ValueKind::Iterator:
      return true;
    default:
      return kind > 15;
  }
}

CDS_Map::CDS_Map(int32_t p_bucket_count) {
  Crc32InitTable();
  int32_t buckets = p_bucket_count >= 1 ? p_bucket_count : kDefaultBuckets;
  m_table.buckets = static_cast<ChainedHash::Bucket*>(
      script::MemAlloc(uint64_t(buckets) * sizeof(ChainedHash::Bucket), true));
  m_table.mask = buckets - 1;
}

CDS_Map::~CDS_Map() {
  Free();
}

DsMapEntry* CDS_Map::Find(const RValue& p_key) const {
  if (!m_table.buckets) return nullptr;
  uint32_t hash = DsKeyHash(p_key);
  for (DsMapNode* node = m_table.buckets[hash & uint32_t(m_table.mask)].first; node; node = node->next)
    if (node->hash == hash && script::RValueCompare(node->entry->key, p_key, DsPrecision(), false) == 0)
      return node->entry;
  return nullptr;
}

void CDS_Map::Append(uint32_t p_hash, const RValue& p_key, const RValue& p_value) {
  NoteValue(p_key);
  NoteValue(p_value);
  auto* entry = static_cast<DsMapEntry*>(script::MemAlloc(sizeof(DsMapEntry), true));
  {
    StoreScope scope(m_proxy, p_key, p_value);
    RValueCopyConstruct(&entry->key, &p_key);
    RValueCopyConstruct(&entry->value, &p_value);
  }
  auto* node = static_cast<DsMapNode*>(script::MemAlloc(sizeof(DsMapNode), true));
  node->hash = p_hash;
  node->entry = entry;
  ChainedHash::Bucket& bucket = m_table.buckets[p_hash & uint32_t(m_table.mask)];
  node->previous = bucket.last;
  if (bucket.last)
    bucket.last->next = node;
  else
    bucket.first = node;
  bucket.last = node;
  ++m_table.count;
}

void CDS_Map::AppendUnchecked(const RValue& p_key, const RValue& p_value) {
  if (m_table.buckets) Append(DsKeyHash(p_key), p_key, p_value);
}

bool CDS_Map::Add(const RValue& p_key, const RValue& p_value) {
  if (!m_table.buckets || Find(p_key)) return false;
  Append(DsKeyHash(p_key), p_key, p_value);
  return true;
}

bool CDS_Map::AddRealOrString(const char* p_key, double p_real, const char* p_text) {
  RValue key, value;
  script::RValueInitStringCopy(&key, p_key ? p_key : "");
  if (p_text)
    script::RValueInitStringCopy(&value, p_text);
  else
    script::RValueInitReal(&value, p_real);
  bool added = Add(key, value);
  RValueFree(&key);
  RValueFree(&value);
  return added;
}

namespace {

// Overwrites p_slot with a copy of p_value (which may alias it) under the proxy.
void StoreInto(RValue* p_slot, const RValue& p_value, const ProxyHolder& p_proxy) {
  StoreScope scope(p_proxy, p_value);
  RValue copy;
  RValueCopyConstruct(&copy, &p_value);
  RValueFree(p_slot);
  *p_slot = copy;
}

}  // namespace

void CDS_Map::Set(const RValue& p_key, const RValue& p_value, RValue* out_previous) {
  if (IsIllegalMapKey(p_key)) script::ReportRuntimeError("Illegal key type for ds_map");
  if (!m_table.buckets) return;
  if (DsMapEntry* entry = Find(p_key)) {
    if (out_previous) script::RValueAssign(out_previous, &entry->value);
    NoteValue(p_key);
    NoteValue(p_value);
    StoreInto(&entry->key, p_key, m_proxy);
    StoreInto(&entry->value, p_value, m_proxy);
    return;
  }
  if (out_previous) script::RValueAssign(out_previous, &p_value);
  Append(DsKeyHash(p_key), p_key, p_value);
}

bool CDS_Map::Replace(const RValue& p_key, const RValue& p_value) {
  if (DsMapEntry* entry = Find(p_key)) {
    NoteValue(p_value);
    StoreInto(&entry->value, p_value, m_proxy);
    return true;
  }
  if (m_table.buckets) Append(DsKeyHash(p_key), p_key, p_value);
  return false;
}

bool CDS_Map::ReplaceAtPlace(int32_t p_place, const RValue& p_value) {
  if (p_place < 0 || p_place >= m_table.count) return false;
  int32_t place = 0;
  DsMapEntry* found = nullptr;
  ForEach([&](DsMapEntry& p_entry) {
    if (place++ == p_place) found = &p_entry;
  });
  if (!found) return false;
  NoteValue(p_value);
  StoreInto(&found->value, p_value, m_proxy);
  return true;
}

void CDS_Map::Delete(const RValue& p_key) {
  if (!m_table.buckets) return;
  uint32_t hash = DsKeyHash(p_key);
  ChainedHash::Bucket& bucket = m_table.buckets[hash & uint32_t(m_table.mask)];
  for (DsMapNode* node = bucket.first; node; node = node->next) {
    if (node->hash != hash || script::RValueCompare(node->entry->key, p_key, DsPrecision(), false) != 0)
      continue;
    (node->previous ? node->previous->next : bucket.first) = node->next;
    (node->next ? node->next->previous : bucket.last) = node->previous;
    RValueFree(&node->entry->key);
    RValueFree(&node->entry->value);
    script::MemFree(node->entry);
    script::MemFree(node);
    --m_table.count;
    return;
  }
}

const RValue* CDS_Map::FindFirst() const {
  const RValue* first = nullptr;
  ForEach([&](const DsMapEntry& p_entry) {
    if (!first) first = &p_entry.key;
  });
  return first;
}

const RValue* CDS_Map::FindLast() const {
  const RValue* last = nullptr;
  ForEach([&](const DsMapEntry& p_entry) { last = &p_entry.key; });
  return last;
}

const RValue* CDS_Map::FindNext(const RValue& p_key) const {
  uint32_t hash = DsKeyHash(p_key);
  bool found = false;
  const RValue* next = nullptr;
  ForEach([&](const DsMapEntry& p_entry) {
    if (next) return;
    if (found) {
      next = &p_entry.key;
      return;
    }
    RValue key = p_entry.key;
    key.kind &= ~kMarkBits;
    found = DsKeyHash(key) == hash && script::RValueCompare(key, p_key, DsPrecision(), false) == 0;
  });
  return next;
}

const RValue* CDS_Map::FindPrevious(const RValue& p_key) const {
  const RValue* previous = nullptr;
  const RValue* result = nullptr;
  bool done = false;
  ForEach([&](const DsMapEntry& p_entry) {
    if (done) return;
    if (script::RValueCompare(p_entry.key, p_key, DsPrecision(), false) == 0) {
      result = previous;
      done = true;
      return;
    }
    previous = &p_entry.key;
  });
  return result;
}

void CDS_Map::FreeEntries(bool p_release_values) {
  if (!m_table.buckets) return;
  for (int32_t b = m_table.mask; b >= 0; --b) {
    DsMapNode* node = m_table.buckets[b].first;
    while (node) {
      DsMapNode* next = node->next;
      if (p_release_values) {
        RValueFree(&node->entry->key);
        RValueFree(&node->entry->value);
      }
      script::MemFree(node->entry);
      script::MemFree(node);
      node = next;
    }
    m_table.buckets[b] = {nullptr, nullptr};
  }
  m_table.count = 0;
}

void CDS_Map::Clear() {
  platform::MutexLock lock(DsMutex());
  m_busy = true;
  ForEach([](DsMapEntry& p_entry) {
    if (p_entry.value.kind & kMarkBits) DestroyMarkedNested(p_entry.value);
    RValueFree(&p_entry.key);
    RValueFree(&p_entry.value);
    script::RValueInitUndefined(&p_entry.key);
    script::RValueInitUndefined(&p_entry.value);
  });
  FreeEntries(false);
  m_proxy.Release();
  m_busy = false;
}

void CDS_Map::Assign(const CDS_Map& p_source) {
  if (&p_source == this) return;
  FreeEntries(true);
  m_proxy.Follow(p_source.m_proxy, DsKind::Map, this);
  p_source.ForEach(
      [this](const DsMapEntry& p_entry) { Append(DsKeyHash(p_entry.key), p_entry.key, p_entry.value); });
}

void CDS_Map::Free() {
  Clear();
  script::MemFree(m_table.buckets);
  m_table.buckets = nullptr;
  m_table.mask = -1;
  m_proxy.Release();
}

namespace {

bool HoldsLineBreak(std::string_view p_text) {
  return p_text.find_first_of("\r\n") != std::string_view::npos;
}

// The number a header map's value gives (a text read as a decimal number).
double HeaderValueNumber(const RValue& p_value) {
  if (script::IsKind(p_value, ValueKind::String))
    return p_value.pString ? std::strtod(p_value.pString->Text(), nullptr) : 0;
  return script::IsNumberKind(p_value) ? script::RValueToReal(p_value) : 0;
}

}  // namespace

bool HeadersFromDsMap(int32_t p_map, int64_t* io_length, bool* out_cookie, std::string* out_text) {
  platform::MutexLock lock(DsMutex());
  *out_cookie = false;
  const CDS_Map* map = FindDsMapByIndex(p_map);
  if (!map) return true;
  struct Line {
    std::string name, value;
    bool length_line;  // a Content-Length line, in any case
    bool exact_length;
    int64_t own_length;
  };
  std::vector<Line> lines;
  bool clean = true;
  int64_t length = *io_length;
  bool cookie = false;
  map->ForEach([&](const DsMapEntry& p_entry) {
    if (!script::IsKind(p_entry.key, ValueKind::String) || !p_entry.key.pString) return;
    Line line{p_entry.key.pString->Text(), script::ArgumentToString(&p_entry.value, 0), false, false, 0};
    if (HoldsLineBreak(line.name) || HoldsLineBreak(line.value)) clean = false;
    if (strcasecmp(line.name.c_str(), "Content-Length") == 0) {
      const auto proposed = static_cast<int64_t>(HeaderValueNumber(p_entry.value));
      // A negative proposal is not a length: written as is it would make the request malformed.
      if (proposed >= 0 && (length < 0 || proposed < length)) length = proposed;
      line.length_line = true;
      line.exact_length = line.name == "Content-Length";
      line.own_length = proposed;
    }
    if (strcasecmp(line.name.c_str(), "Cookie") == 0) cookie = true;
    lines.push_back(std::move(line));
  });
  if (!clean) return false;
  *io_length = length;
  *out_cookie = cookie;
  for (const Line& line : lines) {
    // Another spelling keeps its own text while it says the chosen length; one saying more than
    // is sent would leave the peer waiting for bytes that never come.
    const bool chosen = line.length_line && (line.exact_length || line.own_length != length);
    out_text->append(line.name).append(": ");
    out_text->append(chosen ? std::to_string(length) : line.value).append("\r\n");
  }
  return true;
}

}  // namespace data
