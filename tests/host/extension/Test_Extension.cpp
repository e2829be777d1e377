// A small extension library for the host's tests: exports in each calling form the runner binds.
// Built as a shared library; the tests copy it into a game's folder.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
char g_text[256];

// What the runner handed over: the service table's entries this library uses, and the callbacks.
using Print = void (*)(const char*, ...);
using OptionText = const char* (*)(const char*, const char*);
using Version = const char* (*)(const char*);
using MapFromPairs = int (*)(int, ...);
using PostEvent = void (*)(int, int);
Print g_print = nullptr;
OptionText g_option_text = nullptr;
Version g_version = nullptr;
MapFromPairs g_map_from_pairs = nullptr;
PostEvent g_post_event = nullptr;
}  // namespace

extern "C" {

double ext_add(double p_a, double p_b) {
  return p_a + p_b;
}

// "hello, <name>"; a null name reads "(null)".
const char* ext_greet(const char* p_name) {
  std::snprintf(g_text, sizeof g_text, "hello, %s", p_name ? p_name : "(null)");
  return g_text;
}

// The text's length, -1 for a null text.
double ext_length(const char* p_text) {
  return p_text ? double(std::strlen(p_text)) : -1.0;
}

const char* ext_null_text() {
  return nullptr;
}

// Each argument in its own decimal place, so a swapped or dropped argument shows.
double ext_mix(double p_a, const char* p_b, double p_c, const char* p_d) {
  return p_a + 10.0 * double(p_b ? std::strlen(p_b) : 9) + 100.0 * p_c +
         1000.0 * double(p_d ? std::strlen(p_d) : 9);
}

// The arguments weighted by their position: 1*a0 + 2*a1 + ... + 16*a15.
double ext_sum16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                 double a8, double a9, double a10, double a11, double a12, double a13, double a14,
                 double a15) {
  const double values[16] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
  double sum = 0;
  for (int i = 0; i < 16; ++i) sum += (i + 1) * values[i];
  return sum;
}

// Keeps the entries it needs (the table itself lives only during the call) and says hello.
void VVExtensionInitialise(void* const* p_table, uint64_t p_size) {
  g_print = reinterpret_cast<Print>(p_table[0]);
  g_option_text = reinterpret_cast<OptionText>(p_table[95]);
  g_version = reinterpret_cast<Version>(p_table[99]);
  g_print("tide extension initialised with %d bytes of services; %s\n", int(p_size), "100%");
}

// The package option named p_option of package p_package, as text, through the services.
const char* ext_option(const char* p_package, const char* p_option) {
  return g_option_text ? g_option_text(p_package, p_option) : "no services";
}
const char* ext_version(const char* p_package) {
  return g_version ? g_version(p_package) : "no services";
}

void ext_RegisterCallbacks(void* p_post, void* p_map_from_pairs, void*, void*) {
  g_post_event = reinterpret_cast<PostEvent>(p_post);
  g_map_from_pairs = reinterpret_cast<MapFromPairs>(p_map_from_pairs);
}

// Makes a map {"status": p_status, "text": "done"} through the callbacks and posts it as an
// asynchronous event of subtype 70; returns the map's index.
double ext_post(double p_status) {
  if (!g_map_from_pairs || !g_post_event) return -2;
  const int map =
      g_map_from_pairs(2, "status", p_status, static_cast<const char*>(nullptr), "text", 0.0, "done");
  g_post_event(map, 70);
  return map;
}

// Exported under its plain name and, below, with a built-in's signature: binding takes this one.
double ext_both(double p_value) {
  return 2.0 * p_value;
}

}  // extern "C"

// An export with a built-in's signature: it sees the runner's 16-byte values directly.
struct RValue {
  double val;
  uint32_t flags;
  uint32_t kind;
};
struct CInstance;
void ext_builtin(RValue& r_result, CInstance*, CInstance*, int p_argc, RValue* p_args) {
  r_result.val = 1000.0 * p_argc + (p_argc > 0 ? p_args[0].val : 0.0);
  r_result.flags = 0;
  r_result.kind = 0;
}
void ext_both(RValue& r_result, CInstance*, CInstance*, int, RValue*) {
  r_result.val = -1.0;
  r_result.flags = 0;
  r_result.kind = 0;
}
