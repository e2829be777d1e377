// The native call forms: one instantiation per argument count, text mask and result type.
#include "runner/host/Extension_Native.h"

#include <array>
#include <cstddef>
#include <utility>

#include "runner/platform/Platform.h"

namespace host {

namespace {

template <bool kIsText>
struct Slot {
  using Type = double;
  static double Get(const NativeArgument& p_argument) { return p_argument.number; }
};
template <>
struct Slot<true> {
  using Type = const char*;
  static const char* Get(const NativeArgument& p_argument) { return p_argument.text; }
};

template <uint32_t kMask, size_t kIndex>
inline constexpr bool kIsTextAt = ((kMask >> kIndex) & 1u) != 0;

template <typename R, uint32_t kMask, size_t... kIndex>
R Invoke(void* p_entry, const NativeArgument* p_args, std::index_sequence<kIndex...>) {
  using Entry = R (*)(typename Slot<kIsTextAt<kMask, kIndex>>::Type...);
  return reinterpret_cast<Entry>(p_entry)(Slot<kIsTextAt<kMask, kIndex>>::Get(p_args[kIndex])...);
}

template <typename R>
using Form = R (*)(void*, const NativeArgument*);

template <typename R, size_t kCount, uint32_t kMask>
R CallForm(void* p_entry, const NativeArgument* p_args) {
  return Invoke<R, kMask>(p_entry, p_args, std::make_index_sequence<kCount>{});
}

// The forms of kCount arguments, indexed by text mask.
template <typename R, size_t kCount, size_t... kMask>
constexpr std::array<Form<R>, sizeof...(kMask)> MixedForms(std::index_sequence<kMask...>) {
  return {&CallForm<R, kCount, uint32_t(kMask)>...};
}
template <typename R, size_t kCount>
constexpr auto kMixed = MixedForms<R, kCount>(std::make_index_sequence<size_t{1} << kCount>{});

// The all-number forms of 5 to 16 arguments, indexed by count - 5.
template <typename R, size_t... kExtra>
constexpr std::array<Form<R>, sizeof...(kExtra)> NumberForms(std::index_sequence<kExtra...>) {
  return {&CallForm<R, 5 + kExtra, 0>...};
}
template <typename R>
constexpr auto kNumbers = NumberForms<R>(std::make_index_sequence<12>{});

template <typename R>
R Call(void* p_entry, int32_t p_count, uint32_t p_mask, const NativeArgument* p_args) {
  switch (p_count) {
    case 0:
      return kMixed<R, 0>[0](p_entry, p_args);
    case 1:
      return kMixed<R, 1>[p_mask & 0x1](p_entry, p_args);
    case 2:
      return kMixed<R, 2>[p_mask & 0x3](p_entry, p_args);
    case 3:
      return kMixed<R, 3>[p_mask & 0x7](p_entry, p_args);
    case 4:
      return kMixed<R, 4>[p_mask & 0xF](p_entry, p_args);
    default:
      break;
  }
  RUNNER_ASSERT(p_count > 4 && p_count <= 16 && p_mask == 0, "a native call form of 5 to 16 numbers");
  return kNumbers<R>[size_t(p_count - 5)](p_entry, p_args);
}

}  // namespace

NativeResult CallNativeEntry(void* p_entry, int32_t p_count, uint32_t p_text_mask, bool p_returns_text,
                             const NativeArgument* p_args) {
  NativeResult result;
  if (p_returns_text)
    result.text = Call<const char*>(p_entry, p_count, p_text_mask, p_args);
  else
    result.number = Call<double>(p_entry, p_count, p_text_mask, p_args);
  return result;
}

}  // namespace host
