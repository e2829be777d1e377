#pragma once
// ScopedRValue: a temporary value owned by one C++ scope and released on every exit, unwinding
// included. Runtime code keeps a temporary in one whenever a call between making and releasing
// it can report a runtime error, which may throw a script exception.
//
// It starts undefined; the held value is always initialised, so any RValue operation may write
// into it. It is neither copyable nor movable.

#include "runner/script/Value.h"

namespace script {

class ScopedRValue {
 public:
  ScopedRValue() { RValueInitUndefined(&m_value); }
  ~ScopedRValue() { RValueFree(&m_value); }
  ScopedRValue(const ScopedRValue&) = delete;
  ScopedRValue& operator=(const ScopedRValue&) = delete;

  [[nodiscard]] RValue* Get() { return &m_value; }
  [[nodiscard]] const RValue& Value() const { return m_value; }
  // Hands the value over (the scope then holds undefined).
  [[nodiscard]] RValue Release() {
    RValue value = m_value;
    RValueInitUndefined(&m_value);
    return value;
  }

 private:
  RValue m_value;
};

}  // namespace script
