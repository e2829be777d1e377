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
#include <string_view>
#include <type_traits>

#include "game/tsl/Tsl_Names.h"
#include "game/tsl/Tsl_Ref.h"
#include "game/tsl/Tsl_Value.h"
#include "runner/platform/Platform.h"
#include "runner/script/Code_StackTrace.h"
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
  [[nodiscard]] static VVObjectBase* InnermostSelf() {
    return s_innermost ? s_innermost->m_self.m_holder : nullptr;
  }
  [[nodiscard]] static VVObjectBase* InnermostOther() {
    return s_innermost ? s_innermost->m_other.m_holder : nullptr;
  }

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
#define TSL_SCOPE(name)                                                                   \
  static_assert(std::string_view(#name) == __func__, "TSL_SCOPE names another function"); \
  ::tsl::Context tsl_context(#name, p_self, p_other);                                     \
  [[maybe_unused]] ::tsl::Holder& self = tsl_context.Self();                              \
  [[maybe_unused]] ::tsl::Holder& other = tsl_context.Other();                            \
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

// Makes one argument's value in r_slot (uninitialised): numbers and truths by their stores,
// values by their copy, variables by one read; anything else a value is made from, as it is.
void PutArgument(RValue* r_slot, const VariableRef& p_variable);
inline void PutArgument(RValue* r_slot, const Value& p_value) {
  script::RValueCopyConstruct(r_slot, &p_value);
}
// Moves a value made for an argument into r_slot (uninitialised).
void PutArgumentValue(RValue* r_slot, Value&& p_value);
template <typename Arg>
void PutArgument(RValue* r_slot, const Arg& p_arg) {
  if constexpr (std::is_same_v<Arg, int>) {
    script::RValueInitReal(r_slot, double(p_arg));
  } else if constexpr (std::is_same_v<Arg, double>) {
    script::RValueInitReal(r_slot, p_arg);
  } else if constexpr (std::is_same_v<Arg, bool>) {
    script::RValueInitBool(r_slot, p_arg);
  } else {
    PutArgumentValue(r_slot, Value(p_arg));
  }
}
// Frees the first p_count values of a block.
void FreeArguments(RValue* p_values, int p_count) noexcept;
// The first p_argc values of a block as the pointer array the runtime's entry points take.
RValue** PointAtArguments(int p_argc, RValue* p_values, RValue** r_pointers);

// A call's arguments: a value for each, made from what the caller wrote (numbers, texts,
// values, variables), beside room for what the call entries below make of them (the pointer
// array the runtime's entry points take, a built-in's borrowed copies, a number form's reals). Each argument
// is made by a few stores or one call (PutArgument) and the block frees the values it made on every way out
// (FreeArguments). In the sanitizer build those and the calls below are calls to one copy (Tsl_Call_Path.h):
// calls are the game's commonest code, and a value constructed and destroyed for each argument there, with a
// clean-up path for each one before it, was about a fifth of the game's compiled code.
template <std::size_t N>
class ArgumentBlock {
 public:
  template <typename... Args>
  explicit ArgumentBlock(const Args&... p_args) {
    static_assert(sizeof...(Args) == N, "a value for each argument");
    (Put(p_args), ...);
  }
  ArgumentBlock(const ArgumentBlock&) = delete;
  ArgumentBlock& operator=(const ArgumentBlock&) = delete;
  [[nodiscard]] static constexpr int Count() { return int(N); }
  [[nodiscard]] RValue* Values() { return m_made.values.data(); }
  [[nodiscard]] RValue* Borrowed() { return m_borrowed.data(); }
  [[nodiscard]] RValue** Pointers() { return m_pointers.data(); }
  [[nodiscard]] double* Reals() { return m_reals.data(); }

 private:
  // Always inlined, so that the release build makes each argument in place as the block's own
  // code, as a value constructed there would be.
  template <typename Arg>
  [[gnu::always_inline]] void Put(const Arg& p_arg) {
    PutArgument(m_made.values.data() + m_made.count, p_arg);
    ++m_made.count;
  }
  // The values made so far, freed with the block (or with a constructor that an argument's
  // read left by a throw).
  struct Made {
    Made() = default;
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    ~Made() { FreeArguments(values.data(), count); }
    std::array<RValue, N> values;
    int count = 0;
  };
  Made m_made;
  std::array<RValue, N> m_borrowed;
  std::array<RValue*, N> m_pointers;
  std::array<double, N> m_reals;
};

// The calls underneath, with the innermost context's self and other: a function by its name's
// index (a built-in through the call-by-index entry), a method value or a function number, a
// compiled script directly.
Value CallFunction(const Function& p_function, int p_argc, RValue** p_args);
Value CallMethod(const Value& p_callable, int p_argc, RValue** p_args);
Value CallScript(script::CompiledFunction p_script, int p_argc, RValue** p_args);

// A built-in's routine called as the call-by-index entry calls it: the running built-in set to
// p_entry for the call's errors, self and other from the innermost context, the arguments
// borrowed copies (in r_borrowed) of p_values (a built-in may overwrite its arguments), the
// result a fresh value.
Value CallBuiltin(script::BuiltinRoutine p_routine, const script::BuiltinFunction* p_entry, int p_argc,
                  const RValue* p_values, RValue* r_borrowed);
// A built-in with a number form, given as many reals as it takes, has its result from the form:
// the routine's own result without the call (see script::NumberRoutine), the reals written to
// r_reals. False otherwise.
bool CallNumbers(const script::BuiltinFunction& p_entry, int p_argc, const RValue* p_values, double* r_reals,
                 double* r_result);
// A block's calls: a function name (its built-in through the kept entry, or its number form), a
// compiled script, a method value or function number, whatever the block's arguments were made
// from (these and the block's own helpers are defined in Tsl_Call_Path.h).
Value CallFunction(const Function& p_function, int p_argc, RValue* p_values, RValue* r_borrowed,
                   RValue** r_pointers, double* r_reals);
Value CallScript(script::CompiledFunction p_script, int p_argc, RValue* p_values, RValue** r_pointers);
Value CallMethod(const Value& p_callable, int p_argc, RValue* p_values, RValue** r_pointers);

template <typename... Args>
Value Function::operator()(const Args&... p_args) const {
  ArgumentBlock<sizeof...(Args)> block(p_args...);
  return CallFunction(*this, block.Count(), block.Values(), block.Borrowed(), block.Pointers(),
                      block.Reals());
}

// A compiled script function called by its name, as a built-in is: `save_game_progress()`.
// The game's names header declares one for each script function of the game.
class Script {
 public:
  constexpr explicit Script(script::CompiledFunction p_function) : m_function(p_function) {}
  template <typename... Args>
  Value operator()(const Args&... p_args) const {
    ArgumentBlock<sizeof...(Args)> block(p_args...);
    return CallScript(m_function, block.Count(), block.Values(), block.Pointers());
  }
  [[nodiscard]] constexpr script::CompiledFunction Function() const { return m_function; }

 private:
  script::CompiledFunction m_function;
};

template <typename... Args>
Value Value::operator()(const Args&... p_args) const {
  ArgumentBlock<sizeof...(Args)> block(p_args...);
  return CallMethod(*this, block.Count(), block.Values(), block.Pointers());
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

#if !TSL_REF_CALLS
#include "game/tsl/Tsl_Call_Path.h"
#endif
