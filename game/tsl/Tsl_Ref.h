#pragma once
// Variables and array elements as compiled code reads and writes them: `self[v_hp]`,
// `global[v_menu_pos][v_xpos] += 4`, `list[2] = x`.
//
// A `VariableRef` names one place, in one of three ways:
//   - a variable (or an element of an array variable) of an object held by pointer: `self`,
//     `other`, `global`, a struct passed to a helper as a `Holder`; read and written through
//     the runtime's object variable entries or read and written here as they do it, a missing
//     variable reading as undefined;
//   - a variable (or element) of a target value: a struct or instance the value holds, or an
//     instance id, object index or reference, resolved by the runtime's target entries exactly
//     as compiled code's `target.name` is (its errors included);
//   - an element of an array value.
// It reads as a value, takes assignments and compound assignments (read, combine through the
// runtime's operator, write back), increments, truth tests, further members and elements
// (`a[v_b][v_c]`, `a[v_list][2]`) and calls (`global[v_all_reset]()`).
//
// Invariant: a reference made from a temporary value owns a copy of it (so the struct or array
// it names lives as long as the reference); one made from a named value or a holder borrows it,
// and must not outlive it: references are for use within the expression that makes them.
//
// Threads: main thread only.

#include <concepts>
#include <cstdint>

#include "game/tsl/Tsl_Names.h"
#include "game/tsl/Tsl_Value.h"
#include "runner/script/Script.h"

// The entries of a read and a write on a holder's variable, from the subscript that makes the
// reference to its destruction, are inlined into every place of the game's code that uses them, as
// the fast paths they lead to are (Tsl_Ref_Fast_Path.h): left to the compiler, a large unit stops
// inlining them once its growth budget is spent, and each read there became a call on a reference
// built in memory, its checks no longer folded. With TSL_REF_CALLS they stay ordinary inline
// functions around the one called copy.
#if TSL_REF_CALLS
#define TSL_REF_ENTRY
#else
#define TSL_REF_ENTRY [[gnu::always_inline]]
#endif

namespace tsl {

// The plain types a reference stores without a value temporary of the caller's.
template <typename Type>
concept StoredNumber = std::same_as<Type, int> || std::same_as<Type, double> || std::same_as<Type, bool>;

// The cell of the whole script variable p_slot (not a built-in, not an element: p_index is
// kNoElementIndex) in p_holder's own map, or null (also for no holder).
[[nodiscard, gnu::always_inline]] inline RValue* OwnVariableCell(VVObjectBase* p_holder, int32_t p_slot,
                                                                 int32_t p_index = script::kNoElementIndex) {
  if (!p_holder || p_index != script::kNoElementIndex || p_slot < script::kBuiltinSlotBound) return nullptr;
  return p_holder->FindVariable(p_slot);
}

class VariableRef {
 public:
  // Variable p_slot (element p_index of it when given) of the object p_holder.
  TSL_REF_ENTRY VariableRef(VVObjectBase* p_holder, int32_t p_slot, int32_t p_index = script::kNoElementIndex)
      : m_way(Way::Object), m_holder(p_holder), m_slot(p_slot), m_index(p_index) {}
  // Variable p_slot of the target a named value holds (borrowed) or a temporary one (owned).
  static VariableRef OfTarget(const Value& p_target, int32_t p_slot);
  static VariableRef OfTarget(Value&& p_target, int32_t p_slot);
  // Element p_index of the array a named value holds (borrowed) or a temporary one (owned).
  static VariableRef OfElement(Value& p_array, int32_t p_index);
  static VariableRef OfElement(Value&& p_array, int32_t p_index);

  VariableRef(const VariableRef& p_other);
  TSL_REF_ENTRY VariableRef& operator=(const VariableRef& p_other) { return *this = Value(p_other); }
  TSL_REF_ENTRY ~VariableRef() {}  // NOLINT: user-provided, so that it can be forced inline

  TSL_REF_ENTRY operator Value() const { return Get(); }  // NOLINT: reads as the script reads
  TSL_REF_ENTRY explicit operator bool() const { return bool(Get()); }
  // A number in the holder's own cell is read and overwritten in these two (on a reference just
  // made, inlined, the way, index and slot checks fold away); another value found there is read
  // without a second search; the rest goes through the runtime's entries. Inlined into every read
  // and write of the game's code, or called there (TSL_REF_CALLS: Tsl_Ref_Fast_Path.h).
  [[nodiscard]] Value Get() const;
  void Set(const Value& p_value) const;
  // An int, a double or a truth stored as its value would be (any other type converts to a value
  // first, as before); with TSL_REF_CALLS the store is one call with the number in a register,
  // where a value temporary at every store of the game's code was about a seventh of its compile.
  template <StoredNumber Number>
  VariableRef& operator=(Number p_number);
  TSL_REF_ENTRY VariableRef& operator=(const Value& p_value) {
    Set(p_value);
    return *this;
  }

  // `ref.name` of the value read here; `ref[index]`: an element of the array variable (or of
  // the array read here, for an element of an element).
  [[nodiscard]] VariableRef operator[](const Variable& p_variable) const {
    return OfTarget(Get(), p_variable.Slot());
  }
  [[nodiscard]] VariableRef operator[](int32_t p_index) const;
  [[nodiscard]] VariableRef operator[](const Value& p_index) const { return (*this)[p_index.Int()]; }
  // `ref(args)`: calls the method or function read here.
  template <typename... Args>
  Value operator()(const Args&... p_args) const;

  VariableRef& operator+=(const Value& p_value);
  VariableRef& operator-=(const Value& p_value);
  VariableRef& operator*=(const Value& p_value);
  VariableRef& operator/=(const Value& p_value);
  VariableRef& operator%=(const Value& p_value);
  VariableRef& operator++();
  VariableRef& operator--();
  // The value before the change.
  Value operator++(int);
  Value operator--(int);

 private:
  enum class Way : uint8_t {
    Object,   // m_holder's variable m_slot
    Target,   // *m_value's variable m_slot, through the target entries
    Element,  // element m_index of the array *m_value
  };
  VariableRef(Way p_way, Value* p_value, int32_t p_slot, int32_t p_index)
      : m_way(p_way), m_value(p_value), m_slot(p_slot), m_index(p_index) {}
  // The object whose variable m_slot the place names: the holder, or the struct or instance a
  // target value holds (the target entries read and write its variables as the object
  // variable entries do a holder's); null for other targets and for elements.
  [[nodiscard, gnu::always_inline]] VVObjectBase* OwnHolder() const {
    if (m_way == Way::Object) return m_holder;
    if (m_way == Way::Target && script::IsKind(*m_value, script::ValueKind::Object)) return m_value->pObj;
    return nullptr;
  }
  // The cell of the whole script variable (not a built-in, not an element) in p_holder's own map,
  // or null.
  [[nodiscard, gnu::always_inline]] RValue* OwnCell(VVObjectBase* p_holder) const {
    return OwnVariableCell(p_holder, m_slot, m_index);
  }
  // OwnCell when it holds a plain number, or null. Reading or overwriting such a cell with
  // another number is all that the runtime's object variable entries do for it: no property, no
  // array, no reference to count or to tell the collector about, no context to push.
  [[nodiscard, gnu::always_inline]] RValue* OwnNumberCell(VVObjectBase* p_holder) const {
    RValue* cell = OwnCell(p_holder);
    return cell && script::IsNumberKind(*cell) ? cell : nullptr;
  }
  // Get and Set past the number fast paths (p_value holds undefined on entry). Get is given
  // OwnHolder and OwnCell: a cell found is read as the object variable entry reads a variable
  // it found, without searching again; one holding no property is copied here, with the same
  // references, stamps and barrier, without the entry's context push. Each of these is also done
  // here as its entry does it: an element (of a holder's array variable, through a struct target
  // or of an array value) that is no property, a built-in instance variable of an instance holder,
  // a struct's own variable named as a built-in, and a text stored over a holder's own cell; the
  // rest goes through the runtime's entries.
  void GetThrough(Value* r_value, VVObjectBase* p_holder, RValue* p_cell) const;
  void GetFromEntries(Value* r_value) const;
  void SetThrough(const Value& p_value) const;
  // Changes the place's value through one of the runtime's in-place operators.
  template <typename Operation>
  VariableRef& Combine(Operation p_operation);

  Way m_way;
  VVObjectBase* m_holder = nullptr;
  Value* m_value = nullptr;  // the target or array: borrowed, or m_owned (read-only for targets)
  Value m_owned;
  int32_t m_slot = -1;
  int32_t m_index = script::kNoElementIndex;
};

// `self`, `other` or a struct held by pointer: `holder[v_hp]`. As a value it is the object
// itself, so `self` passes the instance to a built-in or binds a method.
class Holder {
 public:
  explicit Holder(VVObjectBase* p_holder) : m_holder(p_holder) {}
  [[nodiscard]] TSL_REF_ENTRY VariableRef operator[](const Variable& p_variable) const {
    return VariableRef(m_holder, p_variable.Slot());
  }
  [[nodiscard]] VVObjectBase* Get() const { return m_holder; }
  operator Value() const {
    return m_holder ? Value(m_holder) : Value();
  }  // NOLINT: `self` as the script reads it

 private:
  friend class Context;
  VVObjectBase* m_holder;
};

// `global.name`: the global struct of the moment.
class GlobalHolder {
 public:
  [[nodiscard]] VariableRef operator[](const Variable& p_variable) const;
};
inline constexpr GlobalHolder global{};

}  // namespace tsl

#undef TSL_REF_ENTRY

#if TSL_REF_CALLS
namespace tsl {
extern template VariableRef& VariableRef::operator=<int>(int);
extern template VariableRef& VariableRef::operator=<double>(double);
extern template VariableRef& VariableRef::operator=<bool>(bool);
}  // namespace tsl
#else
#include "game/tsl/Tsl_Ref_Fast_Path.h"
#endif
