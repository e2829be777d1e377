#pragma once
// The context of a running game function, its one-line opening, and calls (included by Tsl.h).
//
// A context is a named local of every compiled function. It pushes the function's stack-trace
// frame and holds self and other; it is the innermost context until it ends or a deeper one
// opens, and calls (`f_min(a, b)`, `tsl::Call(tsl_Script_x, a)`) take their self and other from
// the innermost context. `tsl::With` moves the innermost context's self and other for its body.
//
// Invariant: the innermost context is the one of the innermost compiled function now running
// (null while none runs); a context ends in the reverse order of opening, so its destructor puts
// back the innermost context, its frame and the collector's context stack as they were at its
// opening, on every exit, a thrown script exception included.
//
// Calls pass their arguments as a block of values on the caller's stack, with a pointer to each,
// the shape the runtime's call entry points take: no call allocates.
//
// Threads: main thread only.

#include <array>
#include <cstddef>
#include <string_view>

#include "game/tsl/Tsl.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace tsl {

class Context {
 public:
  Context(const char* p_name, VVObjectBase* p_self, VVObjectBase* p_other);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  [[nodiscard]] Holder& Self() { return m_self; }
  [[nodiscard]] Holder& Other() { return m_other; }
  // The script line now running, for error texts and the debugger.
  void Line(int32_t p_line) { m_frame.SetLine(p_line); }
  // The innermost context, or null while no compiled function runs.
  [[nodiscard]] static Context* Innermost() { return s_innermost; }

  // Runs p_body for each member p_target names, as self, with the former self as other; puts
  // self and other back on every way out.
  template <typename Body>
  void With(const Value& p_target, Body&& p_body);

 private:
  script::FrameScope m_frame;
  int32_t m_gc_depth;
  Context* m_outer;
  Holder m_self;
  Holder m_other;
  // The chain's head, like the stack-trace chain's: one, touched by the main thread only.
  static constinit inline Context* s_innermost = nullptr;
};

// Opens an object event's or room creation code's context: `void name(VVObjectBase* p_self,
// VVObjectBase* p_other) { TSL_SCOPE(name); ... }`. It gives the body `self`, `other`, `global`
// and `tsl_context`, and stops the build when the name is not the enclosing function's.
#define TSL_SCOPE(name)                                                                            \
  static_assert(std::string_view(#name) == __func__, "TSL_SCOPE names another function");          \
  ::tsl::Context tsl_context(#name, p_self, p_other);                                              \
  [[maybe_unused]] ::tsl::Holder& self = tsl_context.Self();                                       \
  [[maybe_unused]] ::tsl::Holder& other = tsl_context.Other();                                     \
  [[maybe_unused]] const ::tsl::GlobalHolder& global = ::tsl::global

// Opens a script function's context (parameters p_self, p_other, r_result, p_argc, p_args) with
// `declared` named parameters: TSL_SCOPE, and `arguments`.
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
  explicit ArgumentBlock(const Args&... p_args) : m_values{Value(p_args)...} {
    for (std::size_t i = 0; i < N; ++i) m_pointers[i] = &m_values[i];
  }
  ArgumentBlock(const ArgumentBlock&) = delete;
  ArgumentBlock& operator=(const ArgumentBlock&) = delete;
  [[nodiscard]] int Count() const { return int(N); }
  [[nodiscard]] RValue** Pointers() { return m_pointers.data(); }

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

template <typename... Args>
Value Function::operator()(const Args&... p_args) const {
  ArgumentBlock<sizeof...(Args)> block(p_args...);
  return CallFunction(*this, block.Count(), block.Pointers());
}

// `callable(args)` for a method value or a function number.
template <typename... Args>
Value Call(const Value& p_callable, const Args&... p_args) {
  ArgumentBlock<sizeof...(Args)> block(p_args...);
  return CallMethod(p_callable, block.Count(), block.Pointers());
}

// `scr_name(args)` for a compiled script function.
template <typename... Args>
Value Call(script::CompiledFunction p_script, const Args&... p_args) {
  ArgumentBlock<sizeof...(Args)> block(p_args...);
  return CallScript(p_script, block.Count(), block.Pointers());
}

// `with (target) { body }` in the innermost context; the body names the member as `self`.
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
    p_body();
  } while (world::WithIteratorNext(&iterator, &m_self.m_holder));
}

}  // namespace tsl
