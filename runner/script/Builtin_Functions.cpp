/*
 * Keeps the growable table of native functions and finds its entries by index or by name.
 * Registration appends, so an index stays good while the entries may move in memory; a generation
 * counter tells holders of entries, and the lazily built name map, that they are out of date. Name
 * lookups ask scripts and extension functions before that map. The table also records which
 * built-in is running, through a scope object that nests.
 */
#include <cstring>
#include <vector>

#include "runner/script/Memory_Manager.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/Value_Temp.h"

namespace script {

namespace {

constexpr int32_t kTableGrowth = 500;

detail::BuiltinFunctionTable& Table() {
  return ScriptSystem::State().builtin_functions;
}

// The first entry of each name, made again after entries are added or the table is cleared.
NameIndexMap& EntryNames(detail::BuiltinFunctionTable& p_table) {
  // The map is remade only when a lookup finds the generation moved, so registering hundreds of
  // entries in a row costs one rebuild at the next lookup.
  if (p_table.by_name && p_table.by_name_generation == p_table.generation) return *p_table.by_name;
  delete p_table.by_name;
  p_table.by_name = new NameIndexMap();
  for (int32_t i = 0; i < p_table.count; ++i)
    if (!p_table.by_name->Find(p_table.entries[i].name)) p_table.by_name->Insert(p_table.entries[i].name, i);
  p_table.by_name_generation = p_table.generation;
  return *p_table.by_name;
}

// The arguments of a short call: the given values moved in, the missing ones undefined. The given
// values go back to the caller's array however the call ends; what the routine left in the
// missing ones is released.
class PaddedArguments {
 public:
  PaddedArguments(int32_t p_fixed, int p_argc, RValue* p_args)
      : m_given(p_argc > 0 ? p_argc : 0), m_caller(p_args), m_values(size_t(p_fixed)) {
    // The bytes move without touching any reference count: until the destructor copies them back,
    // the vector holds the values and the caller's array must not be read or released.
    if (m_given > 0)
      std::memcpy(static_cast<void*>(m_values.data()), p_args, sizeof(RValue) * size_t(m_given));
    for (size_t i = size_t(m_given); i < m_values.size(); ++i) RValueInitUndefined(&m_values[i]);
  }
  ~PaddedArguments() {
    if (m_given > 0)
      std::memcpy(static_cast<void*>(m_caller), m_values.data(), sizeof(RValue) * size_t(m_given));
    for (size_t i = size_t(m_given); i < m_values.size(); ++i) RValueFree(&m_values[i]);
  }
  PaddedArguments(const PaddedArguments&) = delete;
  PaddedArguments& operator=(const PaddedArguments&) = delete;
  RValue* Values() { return m_values.data(); }

 private:
  int m_given;
  RValue* m_caller;
  std::vector<RValue> m_values;
};

}  // namespace

// With p_fixed 4 and p_argc 2 the routine is told 2 but may read four slots, of which 2 and 3 are
// undefined.
void CallBuiltinWithMissingArguments(BuiltinRoutine p_function, int32_t p_fixed, RValue& r_result,
                                     VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                                     RValue* p_args) {
  // The routine writes a fresh value, taken once the given values are back: the caller's result
  // may be one of its arguments, which the copy back would otherwise write over.
  ScopedRValue fresh;
  {
    PaddedArguments arguments(p_fixed, p_argc, p_args);
    p_function(*fresh.Get(), p_self, p_other, p_argc, arguments.Values());
  }
  RValueFree(&r_result);
  r_result = fresh.Release();
}

void RegisterBuiltinFunction(const char* p_name, BuiltinRoutine p_function, int32_t p_argument_count,
                             NumberRoutine p_numbers) {
  detail::BuiltinFunctionTable& table = Table();
  if (table.count == table.capacity) {
    // An empty table gets room for 500 entries and the 501st raises it to 1000. The block may move
    // then, so addresses from BuiltinFunctionAt do not survive a registration.
    int32_t capacity = table.capacity + kTableGrowth;
    auto* entries = static_cast<BuiltinFunction*>(TrackedRealloc(
        table.entries, sizeof(BuiltinFunction) * size_t(capacity), "Files/Code/Code_Function", __LINE__));
    if (!entries) return;
    table.entries = entries;
    table.capacity = capacity;
  }
  table.entries[table.count++] = BuiltinFunction{p_name, p_function, p_argument_count, p_numbers};
  ++table.generation;
}

void ReplaceBuiltinFunction(const char* p_name, BuiltinRoutine p_function) {
  detail::BuiltinFunctionTable& table = Table();
  const int32_t* index = EntryNames(table).Find(p_name);
  if (!index) return;
  table.entries[*index].function = p_function;
  // Callers with real arguments use the number form in place of the routine, so a kept one would
  // go on giving the old results.
  table.entries[*index].numbers = nullptr;
  // The names are as they were: the index stays current.
  table.by_name_generation = ++table.generation;
}

// A script hides an extension function or built-in of the same name. The script search's result is
// stored as it comes, while an extension id gets its base added: id 3 becomes 500003. On failure
// the output is -1.
bool FindFunctionIndexByName(const char* p_name, int32_t* out_index) {
  *out_index = -1;
  if (!p_name || !*p_name) return false;
  if (const int32_t script = FindScriptIndexByName(p_name); script >= 0) {
    *out_index = script;
    return true;
  }
  if (const int32_t id = ExtensionFunctionsService().Get().FindByName(p_name); id >= 0) {
    *out_index = kFirstExtensionFunction + id;
    return true;
  }
  if (const int32_t* index = EntryNames(Table()).Find(p_name)) {
    *out_index = *index;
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
  const detail::BuiltinFunctionTable& table = Table();
  return p_index >= 0 && p_index < table.count ? &table.entries[p_index] : nullptr;
}

uint32_t BuiltinTableGeneration() {
  return Table().generation;
}
int32_t BuiltinFunctionCount() {
  return Table().count;
}
int32_t BuiltinFunctionCapacity() {
  return Table().capacity;
}

void ClearBuiltinFunctions() {
  detail::BuiltinFunctionTable& table = Table();
  MemFree(table.entries);
  delete table.by_name;
  table.by_name = nullptr;
  table.entries = nullptr;
  table.count = 0;
  table.capacity = 0;
  // The generation goes on counting instead of starting again, so an entry kept from before the
  // clearing does not pass for a current one.
  ++table.generation;
}

bool BuiltinCheckingEnabled() {
  return Table().checking;
}
void SetBuiltinChecking(bool p_on) {
  Table().checking = p_on;
}

const BuiltinFunction* CurrentBuiltin() {
  return Table().current;
}
const char* CurrentBuiltinName() {
  const BuiltinFunction* current = Table().current;
  return current && current->name ? current->name : "";
}

// The old entry is saved before the new one is set, so when built-in A calls B, errors name B
// during the inner call and A again after it.
CurrentBuiltinScope::CurrentBuiltinScope(const BuiltinFunction* p_entry) : m_saved(Table().current) {
  Table().current = p_entry;
}
CurrentBuiltinScope::~CurrentBuiltinScope() {
  Table().current = m_saved;
}

}  // namespace script
