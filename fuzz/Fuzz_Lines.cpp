// The fuzz entry of the code listing and the source-line lookup: arbitrary bytes listed as code,
// and read as a line-position table whose pairs are looked up in an arbitrary source text.
//
// Input: byte 0 holds the code's length in 4-byte words; that many bytes follow (fewer when the
// input ends) and serve both as the code and as its line-position table; the rest is the source
// text, up to its first zero byte.
//
// Besides crashes and sanitizer reports, the entry aborts when a result breaks what the lookup
// promises: a listing that makes no progress or differs from the whole block's, a line table out
// of order, a position inside the text without a line, or a line's text that is not well-formed
// UTF-8 (as the C library's converter judges it) or that the lookup would not return as it stands.

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fuzz/Fuzz_Entries.h"
#include "runner/vm/Bytecode_Listing.h"
#include "runner/vm/Vm.h"
#include "runner/vm/Vm_Lines.h"

namespace fuzz {

namespace {

constexpr size_t kWordBytes = 4;
constexpr uint64_t kCodeAddress = 0x10000;
// The longest text of a line: the limit and one code point of four bytes past it.
constexpr size_t kLongestLineText = 255 + 3;
// Names for a few numbers of each kind, none for the rest.
constexpr int32_t kNamedCount = 4;

class FewNames : public vm::ListingNames {
 public:
  std::string VariableName(int32_t p_slot) const override { return "v" + std::to_string(p_slot); }
  const char* BuiltinName(int32_t p_index) const override { return Named(p_index, "builtin"); }
  const char* StringConstant(int32_t p_index) const override { return Named(p_index, "text"); }
  const char* WatchString(int32_t p_index) const override { return Named(p_index, "watch"); }

 private:
  static const char* Named(int32_t p_index, const char* p_name) {
    return p_index >= 0 && p_index < kNamedCount ? p_name : nullptr;
  }
};

void Require(bool p_holds) {
  if (!p_holds) std::abort();
}

int64_t CodePoints(const std::string& p_text) {
  int64_t count = 0;
  for (char byte : p_text)
    if ((uint8_t(byte) & 0xC0) != 0x80) ++count;
  return count;
}

// Whether p_text converts from UTF-8 without an ill-formed or cut sequence.
bool WellFormedUtf8(const std::string& p_text) {
  iconv_t converter = iconv_open("UTF-8", "UTF-8");
  Require(converter != iconv_t(-1));
  std::string in = p_text;
  std::vector<char> out(p_text.size() + 1);
  char* in_at = in.data();
  size_t in_left = in.size();
  char* out_at = out.data();
  size_t out_left = out.size();
  const bool whole = iconv(converter, &in_at, &in_left, &out_at, &out_left) != size_t(-1) && in_left == 0;
  iconv_close(converter);
  return whole;
}

// The offsets of the code's instructions, each line listed once; the whole block's listing must
// be those lines.
std::vector<int32_t> ListEach(std::span<const uint8_t> p_code) {
  const FewNames names;
  const auto size = int32_t(p_code.size());
  std::vector<int32_t> offsets;
  std::string lines;
  for (int32_t offset = 0; offset < size;) {
    int32_t next = offset;
    const std::string line =
        vm::ListInstruction(p_code.data(), size, offset, kCodeAddress + uint64_t(offset), names, &next);
    Require(next > offset && !line.empty() && line.back() == '\n');
    offsets.push_back(offset);
    lines += line;
    offset = next;
  }
  Require(vm::ListCode(p_code.data(), size, kCodeAddress, names) == lines);
  return offsets;
}

void CheckLineTable(const std::string& p_source) {
  vm::LineTable* table = vm::BuildLineTable(p_source.c_str());
  Require(table->entries.size() == size_t(table->line_count) + 2);
  for (size_t i = 1; i < table->entries.size(); ++i)
    Require(table->entries[i - 1].start <= table->entries[i].start);
  Require(table->entries.back().start == CodePoints(p_source));
  vm::DeleteLineTable(table);
}

// Looks the pair up twice (building the source's table, then finding it cached), and its text.
void CheckPair(const vm::LinePair& p_pair, const std::string& p_source) {
  std::string file;
  const int32_t line = vm::LineOfPosition(&p_pair, p_source.c_str(), &file);
  Require(vm::LineOfPosition(&p_pair, p_source.c_str()) == line);
  if (int64_t(p_pair.source_position) < CodePoints(p_source)) Require(line != -1);
  const std::string text = vm::SourceLineText(&p_pair, p_source.c_str());
  Require(text.size() <= kLongestLineText && text.find('\n') == std::string::npos && WellFormedUtf8(text));
  const vm::LinePair start{0, 0};
  Require(vm::SourceLineText(&start, text.c_str()) == text);
}

}  // namespace

Outcome Lines(std::span<const uint8_t> p_input) {
  if (p_input.empty()) return Outcome::Refused;
  const size_t code_size = std::min(size_t(p_input[0]) * kWordBytes, p_input.size() - 1);
  const std::span<const uint8_t> code = p_input.subspan(1, code_size);
  const std::span<const uint8_t> rest = p_input.subspan(1 + code_size);
  // Exactly the code's bytes on the heap, so that a read past them is reported.
  const std::vector<uint8_t> owned(code.begin(), code.end());
  std::string source(rest.begin(), rest.end());
  source.resize(source.find('\0') == std::string::npos ? source.size() : source.find('\0'));
  vm::VmSystem interpreter;  // the line tables' cache
  std::vector<int32_t> counters = ListEach(owned);
  counters.push_back(-1);
  counters.push_back(int32_t(owned.size()));
  CheckLineTable(source);
  bool found_any = false;
  for (int32_t counter : counters) {
    vm::LinePair pair{};
    if (!vm::FindLineEntry(owned.empty() ? nullptr : owned.data(), int32_t(owned.size()), counter, &pair))
      continue;
    found_any = true;
    CheckPair(pair, source);
  }
  return found_any ? Outcome::Accepted : Outcome::Refused;
}

}  // namespace fuzz
