// json_parse and json_stringify of a 1 MB progress-like document (an array of saved records with
// names, numbers, flags and small arrays), beside json-c's own parse and write of the same text in
// the same run. Each side is timed with its release: json_parse with the freeing of its document
// and the collection that takes it, as json-c's parse with json_object_put. json_stringify writes
// script numbers, which are doubles, so its baseline is json-c writing a tree of the same doubles
// (json_object_new_double); json-c writing the tree of its own parse (integers as integers,
// decimals as the text they were read from) is kept beside it.
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <malloc.h>

#include <string>

#include "bench/Bench_Runtime.h"
#include "runner/data/Data.h"
#include "runner/script/Script.h"

namespace {

using script::RValue;

// The C heap keeps what a run freed, so that each iteration of json-c's parse measures its work
// rather than the kernel's: with glibc's default thresholds a fresh process gives every freed
// tree back and faults it in again, by an amount that depends on which benchmark ran before.
constexpr int kHeapTrimThreshold = 256 << 20;
constexpr int kHeapMapThreshold = 32 << 20;

const std::string& Document() {
  static const std::string text = [] {
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kHeapMapThreshold);
    std::string out = "[";
    for (int i = 0; out.size() < 1000000; ++i) {
      if (i) out += ",";
      out += R"({"name":"pearl_)" + std::to_string(i) + R"(","found":)" + (i % 3 ? "true" : "false") +
             R"(,"depth":)" + std::to_string(i * 37 % 900) + "." + std::to_string(i % 10) + R"(,"time":)" +
             std::to_string(1700000000 + i) + R"(,"path":[)" + std::to_string(i % 17) + "," +
             std::to_string(i % 23) + "," + std::to_string(i % 29) + R"(],"note":"caf\u00e9 \")" +
             std::to_string(i) + R"(\""})";
    }
    return out + "]";
  }();
  return text;
}

script::BuiltinRoutine Builtin(const char* p_name) {
  static bool registered = [] {
    bench::StartBenchRuntime();
    data::RegisterJsonFunctions();
    return true;
  }();
  (void)registered;
  int32_t index = -1;
  (void)script::FindFunctionIndexByName(p_name, &index);
  return script::BuiltinFunctionAt(index)->function;
}

void BM_JsonParse(benchmark::State& state) {
  script::BuiltinRoutine parse = Builtin("json_parse");
  RValue text;
  script::RValueInitStringCopy(&text, Document().c_str());
  for (auto _ : state) {
    RValue result;
    script::RValueInitUndefined(&result);
    parse(result, nullptr, nullptr, 1, &text);
    benchmark::DoNotOptimize(result);
    // The document goes as a game's frame lets it go: freed, and taken by the next collection.
    script::RValueFree(&result);
    script::GCRunCollection(0);
  }
  script::RValueFree(&text);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

void BM_JsonStringify(benchmark::State& state) {
  script::BuiltinRoutine parse = Builtin("json_parse");
  script::BuiltinRoutine stringify = Builtin("json_stringify");
  RValue text, value;
  script::RValueInitStringCopy(&text, Document().c_str());
  script::RValueInitUndefined(&value);
  parse(value, nullptr, nullptr, 1, &text);
  for (auto _ : state) {
    RValue result;
    script::RValueInitUndefined(&result);
    stringify(result, nullptr, nullptr, 1, &value);
    benchmark::DoNotOptimize(result);
    script::RValueFree(&result);
  }
  script::RValueFree(&text);
  script::RValueFree(&value);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

// The same-run baselines: json-c alone, from text to its tree (and the tree released) and from a
// tree to text.
void BM_JsonCParse(benchmark::State& state) {
  for (auto _ : state) {
    json_object* tree = json_tokener_parse(Document().c_str());
    benchmark::DoNotOptimize(tree);
    json_object_put(tree);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

// A copy of p_tree with every number a double made anew, as the script values hold them (json-c
// writes such a double in its own form rather than as the text it was read from).
json_object* WithDoubles(json_object* p_tree) {
  switch (json_object_get_type(p_tree)) {
    case json_type_int:
    case json_type_double:
      return json_object_new_double(json_object_get_double(p_tree));
    case json_type_array: {
      json_object* copy = json_object_new_array();
      for (size_t i = 0; i < json_object_array_length(p_tree); ++i)
        json_object_array_add(copy, WithDoubles(json_object_array_get_idx(p_tree, i)));
      return copy;
    }
    case json_type_object: {
      json_object* copy = json_object_new_object();
      json_object_object_foreach(p_tree, key, member) json_object_object_add(copy, key, WithDoubles(member));
      return copy;
    }
    default:
      return json_object_get(p_tree);  // strings, booleans and null shared with the original
  }
}

void WriteTree(benchmark::State& state, json_object* p_tree) {
  for (auto _ : state) {
    const char* written =
        json_object_to_json_string_ext(p_tree, JSON_C_TO_STRING_PLAIN);  // written anew each call
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}

void BM_JsonCWriteDoubles(benchmark::State& state) {
  json_object* parsed = json_tokener_parse(Document().c_str());
  json_object* tree = WithDoubles(parsed);
  json_object_put(parsed);
  WriteTree(state, tree);
  json_object_put(tree);
}

void BM_JsonCWriteOwnTree(benchmark::State& state) {
  json_object* tree = json_tokener_parse(Document().c_str());
  WriteTree(state, tree);
  json_object_put(tree);
}

}  // namespace

BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonStringify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCWriteDoubles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCWriteOwnTree)->Unit(benchmark::kMillisecond);
