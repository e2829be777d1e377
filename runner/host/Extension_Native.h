#pragma once
// Inside the extensions: the native call forms of bound library functions. A plain export takes
// its arguments in the platform's C calling convention, each a double or a text pointer, and
// returns a double or a text pointer; every mix of up to 4 arguments has its own call form, and
// 5 to 16 arguments are all doubles.
//
// Threads: main thread only.

#include <cstdint>

namespace host {

struct NativeArgument {
  double number = 0.0;
  const char* text = nullptr;
};

struct NativeResult {
  double number = 0.0;
  const char* text = nullptr;  // the library's text; copied by the caller at once
};

inline constexpr int32_t kNativeMixedArgumentLimit = 4;

// Calls p_entry with p_count arguments, argument i taken as text when bit i of p_text_mask is
// set. Precondition: p_count in 0..16, and p_text_mask 0 when p_count is above 4.
[[nodiscard]] NativeResult CallNativeEntry(void* p_entry, int32_t p_count, uint32_t p_text_mask,
                                           bool p_returns_text, const NativeArgument* p_args);

}  // namespace host
