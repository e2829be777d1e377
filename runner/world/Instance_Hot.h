#pragma once
// An instance's walked fields: the few fields every event phase's walk reads (the live flags, the
// object, the creation stamp) and the position, kept in the instance's record in the record pool
// (Memory_RecordPool.h) rather than in the instance, so that a walk over many instances reads the
// records of 120 instances in 60 lines instead of a line of each instance.
//
// The instance names each of them with a `HotField` member that holds nothing: reading it,
// assigning to it and the compound assignments go to the field in the record of the block the
// member lies in, found by arithmetic from the member's own address. So `instance->x += 1` reads
// as before; what would need the field's storage does not compile (taking its address with `&`,
// copying the member by value, binding it to a non-const reference of the field's type, deducing
// a template's value type from it): the field's storage is `Slot()`, and a value is taken with a
// conversion (`float(instance->x)`). `std::addressof` gets past the deleted `&`: nothing here uses
// it on a member, and nothing may.
//
// Invariants: a `HotField` lives only inside an instance made in the record pool (the instance's
// own `new` makes it there and checks it); a record holds nothing else.
//
// Threads: as the instance's fields (Instance_Class.h).

#include <cstdint>
#include <type_traits>

#include "runner/script/Script.h"

namespace world {

// The walked fields, as one record holds them.
struct InstanceHotFields {
  uint32_t flags;
  int32_t object_index;
  int64_t creation_stamp;
  float x;
  float y;
};
static_assert(sizeof(InstanceHotFields) <= script::kRecordBytes &&
              std::is_trivially_copyable_v<InstanceHotFields>);

// The walked fields of the instance whose block holds p_inside.
[[nodiscard, gnu::always_inline]] inline InstanceHotFields* HotFieldsOf(void* p_inside) {
  return static_cast<InstanceHotFields*>(script::RecordOf(p_inside));
}
[[nodiscard, gnu::always_inline]] inline const InstanceHotFields* HotFieldsOf(const void* p_inside) {
  return static_cast<const InstanceHotFields*>(script::RecordOf(p_inside));
}

template <auto Member>
class HotField;

// One walked field of type T (InstanceHotFields::*Member), read and written in the record.
template <typename T, T InstanceHotFields::*Member>
class HotField<Member> {
 public:
  using Value = T;

  HotField() = default;
  HotField(const HotField&) = delete;
  // Assigning one instance's field to another's copies the value.
  HotField& operator=(const HotField& p_other) {
    *Slot() = *p_other.Slot();
    return *this;
  }
  void operator&() const = delete;

  [[gnu::always_inline]] operator T() const { return *Slot(); }
  [[gnu::always_inline]] HotField& operator=(T p_value) {
    *Slot() = p_value;
    return *this;
  }
  // The compound assignments compute as the field's own would (a double added in double).
  template <typename U>
  HotField& operator+=(const U& p_value) {
    *Slot() += p_value;
    return *this;
  }
  template <typename U>
  HotField& operator-=(const U& p_value) {
    *Slot() -= p_value;
    return *this;
  }
  template <typename U>
  HotField& operator*=(const U& p_value) {
    *Slot() *= p_value;
    return *this;
  }
  template <typename U>
  HotField& operator/=(const U& p_value) {
    *Slot() /= p_value;
    return *this;
  }
  template <typename U>
  HotField& operator|=(const U& p_value) requires std::is_integral_v<T> {
    *Slot() |= p_value;
    return *this;
  }
  template <typename U>
  HotField& operator&=(const U& p_value) requires std::is_integral_v<T> {
    *Slot() &= p_value;
    return *this;
  }
  template <typename U>
  HotField& operator^=(const U& p_value) requires std::is_integral_v<T> {
    *Slot() ^= p_value;
    return *this;
  }

  // The field's storage in the record.
  [[nodiscard, gnu::always_inline]] T* Slot() { return &(HotFieldsOf(this)->*Member); }
  [[nodiscard, gnu::always_inline]] const T* Slot() const { return &(HotFieldsOf(this)->*Member); }
};

// An instance's flags, as its setters take them.
using InstanceFlagsField = HotField<&InstanceHotFields::flags>;

// Sets p_bit of an instance's flags when p_on, else clears it.
inline void SetInstanceFlag(InstanceFlagsField& r_flags, uint32_t p_bit, bool p_on) {
  if (p_on)
    r_flags |= p_bit;
  else
    r_flags &= ~p_bit;
}

}  // namespace world
