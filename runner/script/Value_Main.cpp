/*
 * Names value kinds, and copies, assigns and releases what values refer to while keeping reference
 * counts and the garbage collector up to date. The copying calls share CopyRefPayload, which
 * counts strings, counts arrays only under copy-on-write, and raises a write barrier for arrays
 * and structs. The assignments ask CollectedReferent which collected object the old value led to,
 * so that overwriting it with undefined can mark that object dirty. The array runtime's
 * copy_on_write and current_owner steer both taking and releasing an array reference.
 */
#include "runner/script/Array_Record.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value.h"

namespace script {

namespace {

// The collected object an array, struct or accessor value refers to (null for other kinds).
VVObjectBase* CollectedReferent(uint32_t p_kind_word, const RValue& p_value) {
  // For an array the collector's object is the record's holder, not the record itself. The mask
  // drops the bits of the kind word that do not belong to the kind.
  switch (static_cast<ValueKind>(p_kind_word & kKindMask)) {
    case ValueKind::Array:
      return p_value.pArray ? p_value.pArray->m_holder : nullptr;
    case ValueKind::Object:
    case ValueKind::Accessor:
      return p_value.pObj;
    default:
      return nullptr;
  }
}

}  // namespace

const char* KindName(uint32_t p_kind_word) {
  switch (static_cast<ValueKind>(p_kind_word & kKindMask)) {
    case ValueKind::Real:
      return "number";
    case ValueKind::String:
      return "string";
    case ValueKind::Array:
      return "array";
    case ValueKind::Ptr:
      return "ptr";
    case ValueKind::Vec3:
      return "vec3";
    case ValueKind::Undefined:
      return "undefined";
    case ValueKind::Object:
      return "struct";
    case ValueKind::Int32:
      return "int32";
    case ValueKind::Vec4:
      return "vec4";
    case ValueKind::Vec44:
      return "vec44";
    case ValueKind::Int64:
      return "int64";
    case ValueKind::Accessor:
      return "accessor";
    case ValueKind::Null:
      return "null";
    case ValueKind::Bool:
      return "bool";
    case ValueKind::Iterator:
      return "iterator";
    case ValueKind::Ref:
      return "ref";
    case ValueKind::Unset:
      return "unset";
  }
  // Reached by a kind word whose masked value matches none of the cases.
  return "unknown";
}

const char* KindName(const RValue& p_value) {
  // A method is stored as a struct value, so only the object's own m_kind tells the two apart. A
  // null object is still named "struct".
  if (IsKind(p_value, ValueKind::Object) && p_value.pObj && p_value.pObj->m_kind == ObjectKind::ScriptRef)
    return "method";
  return KindName(p_value.kind);
}

// The top 8 bits of the id are the type and the low 24 the index, which is therefore never
// negative. 0x05000012 gives tag 0x1000005 and index 0x12; type 14 has a tag of its own, so
// 0x0E000003 gives 0x4000001 and index 3.
void RValueInitAssetRef(RValue* p_value, uint32_t p_asset_id) {
  uint32_t type = p_asset_id >> 24;
  uint32_t tag = type == 14 ? 0x4000001u : 0x1000000u | type;
  RValueInitRef(p_value, tag, static_cast<int32_t>(p_asset_id & 0xFFFFFF));
}

void RValueReleasePayload(RValue* p_value) noexcept {
  switch (KindOf(*p_value)) {
    case ValueKind::String:
      if (p_value->pString) StringRecord::Release(p_value->pString);
      // With the payload cleared, a second release of the same value finds no string to give back.
      p_value->v64 = 0;
      break;
    case ValueKind::Array:
      // Mirrors the count taken in CopyRefPayload. Reaching 0 deletes nothing here, and a record
      // without an owner gets the current one.
      if (GetArrayRuntime().copy_on_write && p_value->pArray) {
        ArrayRecord* record = p_value->pArray;
        --record->m_count;
        if (record->m_owner == 0) record->m_owner = GetArrayRuntime().current_owner;
      }
      break;
    case ValueKind::Ptr:
      // Only a value flagged as the owner deletes its pointer, and the pointer must then be an
      // IOwnedObject.
      if ((p_value->flags & kFlagOwnsPointer) && p_value->ptr)
        delete static_cast<IOwnedObject*>(p_value->ptr);
      break;
    default:
      break;
  }
}

namespace {

// RValueCopyRefPayload with the write barrier's container given by p_container() (asked only for
// an array or a struct).
template <typename ContainerOf>
[[gnu::always_inline]] inline void CopyRefPayload(RValue* p_dst, const RValue* p_src,
                                                  ContainerOf p_container) {
  // Writes the payload alone: the caller sets kind and flags, and must already have dealt with the
  // old payload of p_dst, which is overwritten unreleased.
  switch (KindOf(*p_src)) {
    case ValueKind::String:
      p_dst->pString = p_src->pString;
      if (p_src->pString) p_src->pString->AddRef();
      break;
    case ValueKind::Array:
      p_dst->pArray = p_src->pArray;
      if (ArrayRecord* record = p_src->pArray) {
        const ArrayRuntime& arrays = GetArrayRuntime();
        if (arrays.copy_on_write) {
          ++record->m_count;
          if (record->m_owner == 0) record->m_owner = arrays.current_owner;
        }
        // The barrier is needed with or without copy-on-write, because the container now leads to
        // the holder either way.
        GCWriteBarrier(p_container(), record->m_holder);
      }
      break;
    case ValueKind::Object:
      p_dst->pObj = p_src->pObj;
      if (p_src->pObj) GCWriteBarrier(p_container(), p_src->pObj);
      break;
    default:
      p_dst->v64 = p_src->v64;
      break;
  }
}

}  // namespace

void RValueCopyRefPayload(RValue* p_dst, const RValue* p_src) {
  // With no container named, the object on top of the collector's context stack stands for the
  // holder of the destination.
  CopyRefPayload(p_dst, p_src, [] { return GCContextStackTop(); });
}

void RValueCopyRefPayloadHeldBy(RValue* p_dst, const RValue* p_src, VVObjectBase* p_container) {
  CopyRefPayload(p_dst, p_src, [p_container] { return p_container; });
}

void RValueWriteBarrier(VVObjectBase* p_container, const RValue& p_value) {
  if (VVObjectBase* referent = CollectedReferent(p_value.kind, p_value))
    GCWriteBarrier(p_container, referent);
}

// For a destination whose old payload needs no release: whatever p_dst counted before is simply
// overwritten. The source is copied first, so p_dst and p_src may be the same value.
RValue* RValueAssignNoRelease(RValue* p_dst, const RValue* p_src) {
  RValue source = *p_src;
  uint32_t old_kind = p_dst->kind;
  // Looked up now, because the old kind and payload are gone after the writes below.
  VVObjectBase* old_referent = CollectedReferent(old_kind, *p_dst);
  p_dst->kind = source.kind;
  p_dst->flags = source.flags;
  if (IsCounted(source)) {
    RValueCopyRefPayload(p_dst, &source);
    return p_dst;
  }
  if (IsKind(source, ValueKind::Undefined) && old_referent) GCMarkGenerationDirty(old_referent);
  p_dst->v64 = source.v64;
  return p_dst;
}

RValue* RValueAssign(RValue* p_dst, const RValue* p_src) {
  if (p_dst == p_src) return p_dst;
  // Copy the source first: releasing p_dst may free what p_src points into.
  RValue source = *p_src;
  uint32_t old_kind = p_dst->kind;
  VVObjectBase* old_referent = CollectedReferent(old_kind, *p_dst);
  // Take the new reference before dropping the old one: both may be the same record.
  if (IsCounted(source)) {
    RValue copy;
    copy.kind = source.kind;
    copy.flags = source.flags;
    RValueCopyRefPayload(&copy, &source);
    // From here the reference held by copy passes to p_dst, so copy itself is not released.
    RValueFree(p_dst);
    *p_dst = copy;
    return p_dst;
  }
  RValueFree(p_dst);
  p_dst->kind = source.kind;
  p_dst->flags = source.flags;
  // The old object can still be marked after RValueFree, since RValueReleasePayload deletes
  // neither structs nor array holders.
  if (IsKind(source, ValueKind::Undefined) && old_referent) GCMarkGenerationDirty(old_referent);
  p_dst->v64 = source.v64;
  return p_dst;
}

// The old payload has to go before the new number is written over it; otherwise a string's
// reference would be lost.
void RValueSetReal(RValue* p_value, double p_real) {
  RValueFree(p_value);
  RValueInitReal(p_value, p_real);
}

void RValueSetBool(RValue* p_value, bool p_bool) {
  RValueFree(p_value);
  RValueInitBool(p_value, p_bool);
}

void RValueSetInt64(RValue* p_value, int64_t p_int) {
  RValueFree(p_value);
  RValueInitInt64(p_value, p_int);
}

void RValueSetObject(RValue* p_value, VVObjectBase* p_object) {
  RValueFree(p_value);
  RValueInitObject(p_value, p_object);
}

void RValueSetUndefined(RValue* p_value) {
  // Must come before RValueFree and the new kind, which would hide what the value led to.
  VVObjectBase* old_referent = CollectedReferent(p_value->kind, *p_value);
  RValueFree(p_value);
  RValueInitUndefined(p_value);
  if (old_referent) GCMarkGenerationDirty(old_referent);
}

}  // namespace script
