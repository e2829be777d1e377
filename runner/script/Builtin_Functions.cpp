#include "runner/script/Builtin_Functions.h"

#include <cstring>

#include "runner/script/Memory_Manager.h"

namespace script {

namespace {

constexpr int32_t kTableGrowth = 500;

struct BuiltinFunctionTable {
  BuiltinFunction* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  uint32_t generation = 1;  // see BuiltinTableGeneration
};

constinit BuiltinFunctionTable g_table;
constinit const BuiltinFunction* g_current = nullptr;
constinit FunctionNameResolvers g_resolvers;
constinit bool g_checking = true;

}  // namespace

void RegisterBuiltinFunction(const char* p_name, BuiltinRoutine p_function, int32_t p_argument_count) {
  if (g_table.count == g_table.capacity) {
    int32_t capacity = g_table.capacity + kTableGrowth;
    auto* entries = static_cast<BuiltinFunction*>(
        TrackedRealloc(g_table.entries, sizeof(BuiltinFunction) * size_t(capacity), "Files/Code/Code_Function", __LINE__));
    if (!entries) return;
    g_table.entries = entries;
    g_table.capacity = capacity;
  }
  g_table.entries[g_table.count++] = BuiltinFunction{p_name, p_function, p_argument_count};
  ++g_table.generation;
}

void ReplaceBuiltinFunction(const char* p_name, BuiltinRoutine p_function) {
  for (int32_t i = 0; i < g_table.count; ++i)
    if (std::strcmp(g_table.entries[i].name, p_name) == 0) {
      g_table.entries[i].function = p_function;
      ++g_table.generation;
      return;
    }
}

bool FindFunctionIndexByName(const char* p_name, int32_t* out_index) {
  *out_index = -1;
  if (!p_name || !*p_name) return false;
  if (g_resolvers.find_script)
    if (int32_t script = g_resolvers.find_script(p_name); script >= 0) {
      *out_index = kFirstScriptFunction + script;
      return true;
    }
  if (g_resolvers.find_extension_function)
    if (int32_t id = g_resolvers.find_extension_function(p_name); id >= 0) {
      *out_index = kFirstExtensionFunction + id;
      return true;
    }
  for (int32_t i = 0; i < g_table.count; ++i)
    if (std::strcmp(g_table.entries[i].name, p_name) == 0) {
      *out_index = i;
      return true;
    }
  return false;
}

void GetBuiltinFunctionInfo(int32_t p_index, const char** out_name, BuiltinRoutine* out_function,
                            int32_t* out_argument_count) {
  const BuiltinFunction* entry = BuiltinFunctionAt(p_index);
  if (!entry) return;
  *out_name = entry->name;
  *out_function = entry->function;
  *out_argument_count = entry->argument_count;
}

const BuiltinFunction* BuiltinFunctionAt(int32_t p_index) {
  return p_index >= 0 && p_index < g_table.count ? &g_table.entries[p_index] : nullptr;
}

uint32_t BuiltinTableGeneration() { return g_table.generation; }
int32_t BuiltinFunctionCount() { return g_table.count; }
int32_t BuiltinFunctionCapacity() { return g_table.capacity; }

void ClearBuiltinFunctions() {
  MemFree(g_table.entries);
  const uint32_t generation = g_table.generation;
  g_table = BuiltinFunctionTable{};
  g_table.generation = generation + 1;
}

bool BuiltinCheckingEnabled() { return g_checking; }
void SetBuiltinChecking(bool p_on) { g_checking = p_on; }

const BuiltinFunction* CurrentBuiltin() { return g_current; }
const char* CurrentBuiltinName() { return g_current && g_current->name ? g_current->name : ""; }

CurrentBuiltinScope::CurrentBuiltinScope(const BuiltinFunction* p_entry) : m_saved(g_current) { g_current = p_entry; }
CurrentBuiltinScope::~CurrentBuiltinScope() { g_current = m_saved; }

FunctionNameResolvers& GetFunctionNameResolvers() { return g_resolvers; }

}  // namespace script
