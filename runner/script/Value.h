#pragma once
// RValue: the one value type of the script language.
//
// Layout (16 bytes): an 8-byte payload, a 32-bit flags word, a 32-bit kind word whose low 24
// bits hold the kind (0xFFFFFF: unset). The payload is a double, a 32-bit integer (low 4 bytes),
// a 64-bit integer or a pointer, by kind:
//
//   0 number  double            6 struct   VVObjectBase* (a method when the object is one)
//   1 string  StringRecord*     7 int32    low 32 bits       12 null
//   2 array   ArrayRecord*      10 int64   int64             13 bool   double 1.0 / 0.0
//   3 ptr     raw pointer       11 accessor collected object 15 ref    tag << 32 | index
//   5 undefined (payload 0); 4 vec3, 8 vec4, 9 vec44 and 14 iterator are named and copied only.
//
// Flags: bits 0-2 a struct member's attributes (enumerable, configurable, writable); bit 3 on a
// ptr value: the value owns the object, which is deleted through its virtual destructor when
// the payload is released. All flag bits travel with the value.
//
// The reference rule, in one place: only strings, arrays and structs (kinds 1, 2, 6; mask 0x46)
// hold a reference that copying and releasing must account for. Strings are counted (atomically:
// any thread may copy one). Arrays are counted while copy-on-write is on. Structs belong to the
// collector: copying one runs the write barrier against the top of the context stack, and
// overwriting an array, struct or accessor (mask 0x844) with undefined marks the collector's
// dirty generation.
//
// Every `RValueInit*` writes all 16 bytes, so stale flag bits never reach a new value.
// Threads: values are created, copied and released on the main thread; only string counts are
// touched from other threads.

#include <cstdint>

namespace script {

class ValueStream;

class VVObjectBase;
struct StringRecord;
struct ArrayRecord;

enum class ValueKind : uint32_t {
  Real = 0,       // "number"
  String = 1,     // "string"
  Array = 2,      // "array"
  Ptr = 3,        // "ptr"
  Vec3 = 4,       // "vec3"
  Undefined = 5,  // "undefined"
  Object = 6,     // "struct" or "method"
  Int32 = 7,      // "int32"
  Vec4 = 8,       // "vec4"
  Vec44 = 9,      // "vec44"
  Int64 = 10,     // "int64"
  Accessor = 11,  // "accessor"
  Null = 12,      // "null"
  Bool = 13,      // "bool"
  Iterator = 14,  // "iterator"
  Ref = 15,       // "ref"
  Unset = 0xFFFFFF,
};

inline constexpr uint32_t kKindMask = 0x00FFFFFF;
inline constexpr uint32_t kCountedKinds = 0x46;           // string, array, struct
inline constexpr uint32_t kCollectorNotifyKinds = 0x844;  // array, struct, accessor
inline constexpr uint32_t kFlagOwnsPointer = 0x8;

struct RValue {
  union {
    double val;
    int32_t v32;
    int64_t v64;
    void* ptr;
    StringRecord* pString;
    ArrayRecord* pArray;
    VVObjectBase* pObj;
  };
  uint32_t flags;
  uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "a script value is 16 bytes");

// The base of objects a ptr value may own (flags bit 3): deleted through this destructor.
class IOwnedObject {
 public:
  virtual ~IOwnedObject() = default;
};

// --- Kind predicates -------------------------------------------------------------------------

[[nodiscard]] inline ValueKind KindOf(const RValue& p_value) {
  return static_cast<ValueKind>(p_value.kind & kKindMask);
}
[[nodiscard]] inline bool KindIn(uint32_t p_kind_word, uint32_t p_mask) {
  return ((1u << (p_kind_word & 31)) & p_mask) != 0;
}
[[nodiscard]] inline bool IsCounted(const RValue& p_value) {
  return KindIn(p_value.kind, kCountedKinds);
}
[[nodiscard]] inline bool IsKind(const RValue& p_value, ValueKind p_kind) {
  return KindOf(p_value) == p_kind;
}
[[nodiscard]] inline bool IsUnset(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Unset);
}
[[nodiscard]] inline bool IsUndefined(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Undefined);
}
[[nodiscard]] inline bool IsNumberKind(const RValue& p_value) {
  ValueKind kind = KindOf(p_value);
  return kind == ValueKind::Real || kind == ValueKind::Int32 || kind == ValueKind::Int64 ||
         kind == ValueKind::Bool;
}
// The text error messages show for a kind ("number", "struct", ...). Method objects are named
// by `KindName(const RValue&)`.
[[nodiscard]] const char* KindName(uint32_t p_kind_word);
[[nodiscard]] const char* KindName(const RValue& p_value);

// --- Construction: writes all 16 bytes; the previous contents are not looked at. -------------

inline void RValueInitUnset(RValue* p_value) {
  p_value->v64 = 0;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Unset);
}
inline void RValueInitUndefined(RValue* p_value) {
  p_value->v64 = 0;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Undefined);
}
inline void RValueInitReal(RValue* p_value, double p_real) {
  p_value->val = p_real;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Real);
}
inline void RValueInitInt(RValue* p_value, int32_t p_int) {
  RValueInitReal(p_value, double(p_int));
}
inline void RValueInitBool(RValue* p_value, bool p_bool) {
  p_value->val = p_bool ? 1.0 : 0.0;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Bool);
}
inline void RValueInitInt32(RValue* p_value, int32_t p_int) {
  p_value->v64 = 0;
  p_value->v32 = p_int;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Int32);
}
inline void RValueInitInt64(RValue* p_value, int64_t p_int) {
  p_value->v64 = p_int;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Int64);
}
inline void RValueInitObject(RValue* p_value, VVObjectBase* p_object) {
  p_value->v64 = 0;
  p_value->pObj = p_object;
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Object);
}
inline void RValueInitPtr(RValue* p_value, void* p_pointer, bool p_owns = false) {
  p_value->v64 = 0;
  p_value->ptr = p_pointer;
  p_value->flags = p_owns ? kFlagOwnsPointer : 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Ptr);
}
inline void RValueInitRef(RValue* p_value, uint32_t p_tag, int32_t p_index) {
  p_value->v64 = static_cast<int64_t>((uint64_t{p_tag} << 32) | static_cast<uint32_t>(p_index));
  p_value->flags = 0;
  p_value->kind = static_cast<uint32_t>(ValueKind::Ref);
}
// An encoded asset id (type in the top byte, index in the low 24 bits) as a ref.
void RValueInitAssetRef(RValue* p_value, uint32_t p_asset_id);

// --- Release and copy ------------------------------------------------------------------------

// Drops the reference a counted payload holds (see the reference rule). A ptr value that owns
// its object deletes it here. Never throws.
void RValueReleasePayload(RValue* p_value) noexcept;
// Copies a string, array or struct payload from p_src into p_dst and accounts for the reference.
void RValueCopyRefPayload(RValue* p_dst, const RValue* p_src);
// As RValueCopyRefPayload, with p_container (not the context stack's top) as the holder the write
// barrier is told of.
void RValueCopyRefPayloadHeldBy(RValue* p_dst, const RValue* p_src, VVObjectBase* p_container);
// The collector's write barrier for p_value just stored into p_container: the struct, method or
// accessor it holds, or the collected object that owns its array; nothing for other kinds.
void RValueWriteBarrier(VVObjectBase* p_container, const RValue& p_value);

// The value's destructor: releases counted kinds only (ptr values' objects are left alone).
inline void RValueFree(RValue* p_value) noexcept {
  if (IsCounted(*p_value)) RValueReleasePayload(p_value);
}
// p_dst (uninitialised) becomes a copy of p_src.
inline void RValueCopyConstruct(RValue* p_dst, const RValue* p_src) {
  p_dst->kind = p_src->kind;
  p_dst->flags = p_src->flags;
  if (IsCounted(*p_src))
    RValueCopyRefPayload(p_dst, p_src);
  else
    p_dst->v64 = p_src->v64;
}
// As RValueCopyConstruct, with p_container (not the context stack's top) as the holder the write
// barrier is told of.
inline void RValueCopyConstructHeldBy(RValue* p_dst, const RValue* p_src, VVObjectBase* p_container) {
  p_dst->kind = p_src->kind;
  p_dst->flags = p_src->flags;
  if (IsCounted(*p_src))
    RValueCopyRefPayloadHeldBy(p_dst, p_src, p_container);
  else
    p_dst->v64 = p_src->v64;
}
// Assignment; returns p_dst. Self-assignment changes nothing.
RValue* RValueAssign(RValue* p_dst, const RValue* p_src);
// As RValueAssign, without the self test and without releasing p_dst's old reference.
RValue* RValueAssignNoRelease(RValue* p_dst, const RValue* p_src);

// --- Setters: release the old reference first, then write. -----------------------------------

void RValueSetReal(RValue* p_value, double p_real);
inline void RValueSetInt(RValue* p_value, int32_t p_int) {
  RValueSetReal(p_value, double(p_int));
}
inline void RValueSetFloat(RValue* p_value, float p_float) {
  RValueSetReal(p_value, double(p_float));
}
void RValueSetBool(RValue* p_value, bool p_bool);
void RValueSetInt64(RValue* p_value, int64_t p_int);
void RValueSetObject(RValue* p_value, VVObjectBase* p_object);
void RValueSetUndefined(RValue* p_value);

// --- Binary form (saved games, saved globals) --------------------------------------------------

void RValueWriteToBuffer(const RValue* p_value, ValueStream* p_buffer);
// Reads a value written by RValueWriteToBuffer into p_value (uninitialised).
void RValueReadFromBuffer(RValue* p_value, ValueStream* p_buffer);

}  // namespace script
