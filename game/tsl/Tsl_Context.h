#pragma once
// The context of a running game function, and calls (included by Tsl.h).
//
// A context is a local of every compiled function, opened by the function's opening (see
// Tsl_Function.h). It pushes the function's stack-trace frame and holds self and other; it is the
// innermost context until it ends or a deeper one opens, and calls (`f_min(a, b)`,
// `save_game_progress()`, `global[v_all_reset]()`) take their self and other from the innermost
// context. `tsl::With` moves the innermost context's self and other for its body.
//
// Invariant: the innermost context is the one of the innermost compiled function now running
// (null while none runs); a context ends in the reverse order of opening, so its destructor puts
// back the innermost context, its frame and the collector's context stack as they were at its
// opening, on every exit, a thrown script exception included.
//
// Calls pass their arguments as a block of values on the caller's stack, the shape the runtime's
// call entries take: no call allocates. A built-in whose name the link bound is called through
// its table entry kept by the name (no by-index lookup), with borrowed copies of the arguments,
// the running built-in set for its errors, exactly as the call-by-index entry calls it; one with a
// number form given only reals takes its result from the form instead (no call, same result).
//
// Threads: main thread only.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "game/tsl/Tsl_Names.h"
#include "game/tsl/Tsl_Ref.h"
#include "game/tsl/Tsl_Value.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/With_Iterator.h"

namespace tsl {

class Context {
 public:
  // Inline: every compiled function opens and closes one.
  Context(const char* p_name, VVObjectBase* p_self, VVObjectBase* p_other)
      : m_frame(p_name, 1), m_outer(s_innermost), m_self(p_self), m_other(p_other) {
    s_innermost = this;
  }
  ~Context() { s_innermost = m_outer; }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  [[nodiscard]] Holder& Self() { return m_self; }
  [[nodiscard]] Holder& Other() { return m_other; }
  // The script line now running, for error texts and the debugger.
  void Line(int32_t p_line) { m_frame.SetLine(p_line); }
  // The innermost context, or null while no compiled function runs.
  [[nodiscard]] static Context* Innermost() { return s_innermost; }
  // The innermost context's self and other (null while none runs).
  [[nodiscard]] static VVObjectBase* InnermostSelf() { return s_innermost ? s_innermost->m_self.m_holder : nullptr; }
  [[nodiscard]] static VVObjectBase* InnermostOther() { return s_innermost ? s_innermost->m_other.m_holder : nullptr; }

  // Runs p_body for each member p_target names, as self, with the former self as other; puts
  // self and other back on every way out.
  template <typename Body>
  void With(const Value& p_target, Body&& p_body);

 private:
  script::CodeFrameScope m_frame;  // the stack-trace frame and the collector's context stack
  Context* m_outer;
  Holder m_self;
  Holder m_other;
  // The chain's head, like the stack-trace chain's: one, touched by the main thread only.
  static constinit inline Context* s_innermost = nullptr;
};

// Opens a context in a function written out by hand (tests and tools; game code uses the
// openings of Tsl_Function.h): `void name(VVObjectBase* p_self, VVObjectBase* p_other) {
// TSL_SCOPE(name); ... }`. It gives the body `self`, `other`, `global` and `tsl_context`, and
// stops the build when the name is not the enclosing function's.
#define TSL_SCOPE(name)                                                                            \
  static_assert(std::string_view(#name) == __func__, "TSL_SCOPE names another function");          \
  ::tsl::Context tsl_context(#name, p_self, p_other);                                              \
  [[maybe_unused]] ::tsl::Holder& self = tsl_context.Self();                                       \
  [[maybe_unused]] ::tsl::Holder& other = tsl_context.Other();                                     \
  [[maybe_unused]] const ::tsl::GlobalHolder& global = ::tsl::global

// TSL_SCOPE in a script function written out by hand, with `declared` named parameters, and
// `arguments`.
#define TSL_SCRIPT_SCOPE(name, declared) \
  TSL_SCOPE(name);                       \
  [[maybe_unused]] const ::tsl::Arguments arguments(p_argc, p_args, declared)

// Sets the script line now running.
#define TSL_LINE(line) tsl_context.Line(line)

// The arguments of a compiled script function: at least p_declared, the missing ones undefined.
class Arguments {
 public:
  Arguments(int p_argc, RValue** p_args, int p_declared)
      : m_count(p_argc > p_declared ? p_argc : p_declared), m_passed(p_argc), m_args(p_args) {}
  [[nodiscard]] Value operator[](int p_index) const;
  [[nodiscard]] int Count() const { return m_count; }

 private:
  int m_count;
  int m_passed;
  RValue** m_args;
};

// A call's arguments: a value for each, made from what the caller wrote (numbers, texts,
// values, variables), and the pointer array the runtime's entry points take.
template <std::size_t N>
class ArgumentBlock {
 public:
  template <typename... Args>
  explicit ArgumentBlock(const Args&... p_args) : m_values{Value(p_args)...} {}
  ArgumentBlock(const ArgumentBlock&) = delete;
  ArgumentBlock& operator=(const ArgumentBlock&) = delete;
  [[nodiscard]] static constexpr int Count() { return int(N); }
  [[nodiscard]] const Value* Values() const { return m_values.data(); }
  [[nodiscard]] RValue** Pointers() {
    for (std::size_t i = 0; i < N; ++i) m_pointers[i] = &m_values[i];
    return m_pointers.data();
  }
  // The values' reals when every one is a real; false otherwise.
  [[nodiscard]] bool Reals(std::array<double, N>& r_reals) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (!script::IsKind(m_values[i], script::ValueKind::Real)) return false;
      r_reals[i] = m_values[i].val;
    }
    return true;
  }

 private:
  std::array<Value, N> m_values;
  std::array<RValue*, N> m_pointers{};
};

// The calls underneath, with the innermost context's self and other: a function by its name's
// index (a built-in through the call-by-index entry), a method value or a function number, a
// compiled script directly.
Value CallFunction(const Function& p_function, int p_argc, RValue** p_args);
Value CallMethod(const Value& p_callable, int p_argc, RValue** p_args);
Value CallScript(script::CompiledFunction p_script, int p_argc, RValue** p_args);

// A built-in's routine called as the call-by-index entry calls it: the running built-in set to
// p_entry for the call's errors, self and other from the innermost context, the arguments
// borrowed copies of the block's values (a built-in may overwrite its arguments), the result a
// fresh value.
template <std::size_t N>
Value CallBuiltin(script::BuiltinRoutine p_routine, const script::BuiltinFunction* p_entry,
                  const ArgumentBlock<N>& p_block) {
  std::array<RValue, N> borrowed;
  if constexpr (N > 0) std::memcpy(borrowed.data(), p_block.Values(), sizeof(RValue) * N);
  Value result;
  script::CurrentBuiltinScope running(p_entry);
  p_routine(result, Context::InnermostSelf(), Context::InnermostOther(), int(N), borrowed.data());
  return result;
}

// A built-in with a number form, given as many reals as it takes, has its result from the form:
// the routine's own result without the call (see script::NumberRoutine). False otherwise.
template <std::size_t N>
bool CallNumbers(const script::BuiltinFunction& p_entry, const ArgumentBlock<N>& p_block, double* r_result) {
  std::array<double, N> reals;
  if (!p_entry.numbers || (p_entry.argument_count != -1 && p_entry.argument_count != int32_t(N)) || !p_block.Reals(reals))
    return false;
  *r_result = p_entry.numbers(int(N), reals.data());
  return true;
}

template <typename... Args>
Value Function::operator()(const Args&... p_args) const {
  ArgumentBlock<sizeof...(Args)> block(p_args...);
  if (const script::BuiltinFunction* entry = Builtin()) {
    if (double number; CallNumbers(*entry, block, &number)) return Value(number);
    return CallBuiltin(entry->function, entry, block);
  }
  return CallFunction(*this, block.Count(), block.Pointers());
}

// A compiled script function called by its name, as a built-in is: `save_game_progress()`.
// The game's names header declares one for each script function of the game.
class Script {
 public:
  constexpr explicit Script(script::CompiledFunction p_function) : m_function(p_function) {}
  template <typename... Args>
  Value operator()(const Args&... p_args) const {
    ArgumentBlock<sizeof...(Args)> block(p_args...);
    return CallScript(m_function, block.Count(), block.Pointers());
  }
  [[nodiscard]] constexpr script::CompiledFunction Function() const { return m_function; }

 private:
  script::CompiledFunction m_function;
};

template <typename... Args>
Value Value::operator()(const Args&... p_args) const {
  ArgumentBlock<sizeof...(Args)> block(p_args...);
  return CallMethod(*this, block.Count(), block.Pointers());
}

template <typename... Args>
Value VariableRef::operator()(const Args&... p_args) const {
  return Get()(p_args...);
}

// `callable(args)` for a method value or a function number.
template <typename... Args>
Value Call(const Value& p_callable, const Args&... p_args) {
  return p_callable(p_args...);
}

// `scr_name(args)` for a compiled script function.
template <typename... Args>
Value Call(script::CompiledFunction p_script, const Args&... p_args) {
  return Script(p_script)(p_args...);
}

// `with (target) { body }` in the innermost context; the body names the member as `self`. A body
// that returns a bool ends the visit when it returns false (`break`).
template <typename Body>
void With(const Value& p_target, Body&& p_body) {
  Context* context = Context::Innermost();
  RUNNER_ASSERT(context, "with outside a compiled function's context");
  context->With(p_target, std::forward<Body>(p_body));
}

template <typename Body>
void Context::With(const Value& p_target, Body&& p_body) {
  world::WithIterator iterator;
  // Self and other come back on every way out, a thrown script exception included.
  struct Restore {
    world::WithIterator& iterator;
    VVObjectBase*& self;
    VVObjectBase*& other;
    ~Restore() { world::WithIteratorEnd(&iterator, &self, &other); }
  } restore{iterator, m_self.m_holder, m_other.m_holder};
  if (world::WithIteratorBegin(&iterator, &m_self.m_holder, &m_other.m_holder, p_target) <= 0) return;
  do {
    if constexpr (std::is_same_v<std::invoke_result_t<Body&>, bool>) {
      if (!p_body()) break;
    } else {
      p_body();
    }
  } while (world::WithIteratorNext(&iterator, &m_self.m_holder));
}

}  // namespace tsl
