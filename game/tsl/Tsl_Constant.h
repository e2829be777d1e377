#pragma once
// Game constants: the string literals of compiled game code.
//
// A constant is a string value of static storage duration, built once during static
// initialisation, before the game starts. Its record refers to the literal's bytes in read-only
// data without copying them (bit 31 of the length: the record does not own its text) and holds
// one reference, the constant's own. Game code only reads a constant: it copies it (one more
// reference; the copy then lives like any string value) or compares a value with it by text.
// The constant's own reference is dropped only by its destructor at normal exit; the record goes
// then, the text never does.
//
// Game code writes its texts as literals with the suffix `_s`: `"save"_s` is a counted copy of
// the one constant of that text in the whole program (a static member of a template
// instantiated per text), so a text is neither declared nor copied where it is used:
//
//     if (self[v_state] == "idle"_s) self[v_state] = "move"_s;
//
// A switch over texts keeps a `TextSwitch` as a function-local static, so that its table is
// built the first time the switch runs (and released at exit before the constants it copies):
//
//     static const tsl::TextSwitch s_state{"idle"_s, "move"_s};
//     switch (s_state.Case(self[v_state])) { case 0: ...; case 1: ...; default: ...; }
//
// Threads: built on the thread that runs static initialisation, which becomes the main thread;
// read on the main thread only.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/tsl/Tsl_Value.h"
#include "runner/script/Script.h"

namespace tsl {

class Constant {
 public:
  // p_text must live for the whole run (a literal).
  explicit Constant(const char* p_text) { script::RValueInitStaticString(&m_value, p_text); }
  // The release at exit: counted kinds only, so a constant left without a record (its
  // allocation failed) is passed over.
  ~Constant() { script::RValueFree(&m_value); }
  Constant(const Constant&) = delete;
  Constant& operator=(const Constant&) = delete;

  // A counted copy, as every reader takes it.
  operator Value() const { return Value::Copy(m_value); }  // NOLINT: reads as the literal reads
  // The constant itself, for comparisons and for calls that take a borrowed value.
  [[nodiscard]] const RValue& Get() const { return m_value; }

 private:
  RValue m_value{};
};

// Comparison by text, without a copy.
inline bool operator==(const Value& p_left, const Constant& p_right) {
  return script::RValueEquals(p_left, p_right.Get());
}
inline bool operator!=(const Value& p_left, const Constant& p_right) {
  return !(p_left == p_right);
}

// The table of a switch whose case labels are texts: {a copy of each label's constant, its case
// number}, the numbers counting from 0 in label order.
class TextSwitch {
 public:
  TextSwitch(std::initializer_list<const Constant*> p_labels) {
    for (const Constant* label : p_labels) m_labels.push_back(*label);
  }
  TextSwitch(std::initializer_list<Value> p_labels) : m_labels(p_labels) {}
  TextSwitch(const TextSwitch&) = delete;
  TextSwitch& operator=(const TextSwitch&) = delete;

  // The case of the first label equal to p_value, tried in label order; -1 when none is (the
  // default branch).
  [[nodiscard]] int32_t Case(const Value& p_value) const {
    for (size_t i = 0; i < m_labels.size(); ++i)
      if (script::RValueEquals(p_value, m_labels[i])) return static_cast<int32_t>(i);
    return -1;
  }

 private:
  std::vector<Value> m_labels;
};

// The one constant of a text.
template <FixedText Text>
struct Literal {
  static inline const Constant constant{Text.text};
};

}  // namespace tsl

// `"text"_s`: a counted copy of the program's constant of the text (no text is copied).
template <tsl::FixedText Text>
tsl::Value operator""_s() {
  return tsl::Value::Copy(tsl::Literal<Text>::constant.Get());
}
