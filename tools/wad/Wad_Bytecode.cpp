/*
 * Turns assembly text into bytecode blocks with the variable, function and string tables they
 * share, hands finished blocks to the writer, and prints a block back as a listing. The text is
 * read line by line: directives open, describe and close a block, while instructions come either
 * as a mnemonic with operands or as a listing line that already carries its bytes. Both kinds end
 * in Emit, which fixes each instruction's offset, so labels can wait until .end closes the block.
 * Names get their ids in order of first use across the whole program, and each block records where
 * it uses them. The first error stops the reading and is returned inside the result.
 */
#include "tools/wad/Wad_Bytecode.h"

#include <charconv>
#include <cstring>
#include <map>
#include <optional>

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Bytecode_Listing.h"

namespace wad {

namespace {

using vm::DataType;

// Goes into the instance field of a string's CodeUse, where a variable's use holds its instance.
constexpr uint32_t kStringUseMarker = 0;
// The default instance of a local push; the same number as the word "local" in kTargets.
constexpr int32_t kLocalKind = -7;

// What a rendering of the listing's mnemonic column stands for.
struct Form {
  // BareLine places the three in the instruction word: opcode in bits 24 to 31, second in bits 20
  // to 23, first in bits 16 to 19.
  uint8_t opcode = 0;
  uint8_t first = 0;
  uint8_t second = 0;
  int16_t sub_operation = 0;  // the break family's
};

// Every rendering the listing can give: mnemonic, then the suffixes the opcode byte takes.
const std::map<std::string, Form, std::less<>>& Forms() {
  // Built on the first call and shared after that. emplace keeps an existing entry, so if two
  // opcodes render to the same text, the lower opcode wins.
  static const std::map<std::string, Form, std::less<>> kForms = [] {
    std::map<std::string, Form, std::less<>> forms;
    constexpr uint8_t kTyped[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15};
    // The loop stops before 0xFF; the break family is added below, one entry per sub-operation,
    // because its mnemonic comes from the low half of the word and not from the opcode byte.
    for (int byte = 0; byte < 0xFF; ++byte) {
      const auto opcode = uint8_t(byte);
      const char* name = vm::Mnemonic(opcode);
      if (std::strcmp(name, "unknown") == 0) continue;
      // Bit 0x20 marks an opcode without type suffixes and is tested first. Of the rest, those
      // with bit 0x80 take one suffix and the others take two.
      const bool high = (opcode & 0x80) != 0;
      const bool branch = (opcode & 0x20) != 0;
      if (branch) {
        forms.emplace(name, Form{opcode});
        continue;
      }
      for (uint8_t first : kTyped) {
        std::string one = std::string(name) + vm::TypeSuffix(DataType(first));
        if (high) {
          // "call.i" is the call of a number, "call.v" the call of a value.
          if (opcode == vm::opcode::kCall && first == 5) continue;
          if (opcode == vm::opcode::kCallValue && first != 5) continue;
          forms.emplace(one, Form{opcode, first});
          continue;
        }
        for (uint8_t second : kTyped)
          forms.emplace(one + vm::TypeSuffix(DataType(second)), Form{opcode, first, second});
        // One suffix where two are listed: both types the same (neg.d is neg.d.d).
        forms.emplace(one, Form{opcode, first, first});
      }
    }
    // Sub-operations run downwards from 0, so the loop counts down to the lowest one, inclusive.
    for (int16_t sub = 0; sub >= vm::kLowestBreakOp; --sub) {
      // The first type decides whether an operand follows the word. It has to agree with
      // vm::InstructionLength, which BareLine checks once PushRef has written its 4 operand bytes.
      const bool operand = vm::BreakOp(sub) == vm::BreakOp::PushRef;
      forms.emplace(vm::BreakMnemonic(sub), Form{vm::opcode::kBreak, uint8_t(operand ? 2 : 15), 15, sub});
    }
    return forms;
  }();
  return kForms;
}

// The text of a line split in words; a quoted text is one word, its quotes and escapes kept.
std::vector<std::string> Words(std::string_view p_text) {
  // A quote opens a quoted word just at the start of a word, and the word ends at its closing
  // quote even without a blank after it: "a b"x gives the words "a b" and x.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < p_text.size()) {
    while (i < p_text.size() && (p_text[i] == ' ' || p_text[i] == '\t')) ++i;
    if (i >= p_text.size()) break;
    size_t start = i;
    if (p_text[i] == '"') {
      ++i;
      while (i < p_text.size() && p_text[i] != '"') i += p_text[i] == '\\' ? 2 : 1;
      // An escape at the very end can carry i past the text, so the step over the closing quote is
      // clamped. A text without a closing quote runs to the end of the line, and Quoted turns it
      // down later unless its last character is a quote.
      i = std::min(i + 1, p_text.size());
    } else {
      while (i < p_text.size() && p_text[i] != ' ' && p_text[i] != '\t') ++i;
    }
    words.emplace_back(p_text.substr(start, i - start));
  }
  return words;
}

// Reads a whole word as a number: an optional sign, then decimal digits or 0x and hexadecimal
// ones. "-0x10" gives -16; "12a", "0x" and an empty text give none. Operand parsing relies on that
// failure to tell a label or function name from a number.
std::optional<int64_t> Integer(std::string_view p_text) {
  int base = 10;
  bool negative = false;
  if (!p_text.empty() && (p_text[0] == '-' || p_text[0] == '+')) {
    negative = p_text[0] == '-';
    p_text.remove_prefix(1);
  }
  if (p_text.size() > 2 && p_text[0] == '0' && (p_text[1] == 'x' || p_text[1] == 'X')) {
    base = 16;
    p_text.remove_prefix(2);
  }
  // Parsed as unsigned so that full 64-bit patterns fit: 0xFFFFFFFFFFFFFFFF comes back as -1. More
  // than 64 bits is out of range and gives none.
  uint64_t value = 0;
  auto [end, error] = std::from_chars(p_text.data(), p_text.data() + p_text.size(), value, base);
  if (error != std::errc() || end != p_text.data() + p_text.size() || p_text.empty()) return std::nullopt;
  return negative ? int64_t(0 - value) : int64_t(value);
}

std::optional<double> Real(const std::string& p_text) {
  if (p_text.empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(p_text.c_str(), &end);
  // The whole word must be used up, so "1.5x" is no number. A word strtod can't start on leaves
  // end at its first character and fails here too.
  if (*end != '\0') return std::nullopt;
  return value;
}

// A quoted word's text, escapes read; none when the word is not quoted.
std::optional<std::string> Quoted(const std::string& p_word) {
  if (p_word.size() < 2 || p_word.front() != '"' || p_word.back() != '"') return std::nullopt;
  std::string text;
  for (size_t i = 1; i + 1 < p_word.size(); ++i) {
    char c = p_word[i];
    if (c == '\\' && i + 2 < p_word.size()) {
      c = p_word[++i];
      c = c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    text += c;
  }
  return text;
}

// A `$name$` word's name.
std::optional<std::string> VariableName(const std::string& p_word) {
  // The length test turns down "$$", which would name a variable with an empty name.
  if (p_word.size() < 3 || p_word.front() != '$' || p_word.back() != '$') return std::nullopt;
  return p_word.substr(1, p_word.size() - 2);
}

// Appends the value low byte first: 0x11223344 becomes 44 33 22 11. The code that reads words back
// with memcpy needs a host with the same byte order.
void Put32(std::vector<uint8_t>& r_bytes, uint32_t p_value) {
  for (int i = 0; i < 4; ++i) r_bytes.push_back(uint8_t(p_value >> (8 * i)));
}

// One instruction of a block before its labels are known.
struct Pending {
  int32_t line = 0;
  uint32_t offset = 0;
  std::vector<uint8_t> bytes;
  // Empty when there is nothing to resolve. "#12" means byte offset 12 of the block, other texts
  // are looked up among the labels. With both flags below false, the target becomes a branch
  // distance.
  std::string branch_label;  // a branch, or a push of a label
  // The target's offset goes into the low 16 bits of the instruction word.
  bool label_immediate = false;
  // The target's offset goes into the 4 operand bytes after the word.
  bool label_operand = false;
  std::optional<CodeUse> use;
};

// Reads one program text. The program and its name tables grow over all blocks, while labels,
// pending instructions, source lines and the running offset belong to the open block and start
// afresh at .code.
class Assembler {
 public:
  AssembledProgram Run(std::string_view p_text);

 private:
  // Keeps the first message and its line; later failures don't replace them. It returns false so
  // that a caller can fail and leave in one statement, and Run stops reading because Ok() no
  // longer holds.
  bool Fail(const std::string& p_message) {
    if (m_program.error.empty()) {
      m_program.error = p_message;
      m_program.error_line = m_line;
    }
    return false;
  }
  int32_t VariableId(const std::string& p_name);
  int32_t FunctionId(const std::string& p_name);
  int32_t StringId(const std::string& p_text);

  bool Directive(const std::vector<std::string>& p_words);
  bool EndBlock();
  bool ListingLine(const std::string& p_line);
  bool BareLine(const std::vector<std::string>& p_words);
  bool VariableOperand(const std::vector<std::string>& p_words, size_t p_from, uint32_t& r_word,
                       std::vector<uint8_t>& r_operand, Pending& r_pending, int32_t p_default_kind);
  bool Emit(Pending p_pending);

  AssembledProgram m_program;
  int32_t m_line = 0;
  bool m_in_block = false;
  CodeDesc m_block;
  std::vector<Pending> m_pending;
  // Byte offsets within the open block. A label written twice keeps the later offset.
  std::map<std::string, uint32_t> m_labels;
  std::string m_start_label;
  // Where the next instruction will start, which is also the number of bytes emitted in this block
  // so far.
  uint32_t m_offset = 0;
  std::vector<std::string> m_source_lines;
  std::vector<std::pair<uint32_t, int32_t>> m_line_marks;  // {offset, source line}
  int32_t m_source_line = 0;
  // Set by .line and cleared by the next instruction, so a mark is made for the first instruction
  // after the directive and not for those that follow it.
  bool m_line_pending = false;
  // The listing's address of block offset 0, taken from the block's first listing line; the later
  // ones must agree with it.
  std::optional<uint64_t> m_listing_base;
};

// One name has one id, whatever instance it is used with. Ids start at kAssemblerFirstVariable,
// which ProgramNames subtracts again: the third new name gets kAssemblerFirstVariable + 2.
int32_t Assembler::VariableId(const std::string& p_name) {
  for (size_t i = 0; i < m_program.variables.size(); ++i)
    if (m_program.variables[i] == p_name) return kAssemblerFirstVariable + int32_t(i);
  m_program.variables.push_back(p_name);
  return kAssemblerFirstVariable + int32_t(m_program.variables.size() - 1);
}

// Ids count from 0 in order of first use. They index m_program.functions, so entries must not be
// reordered once an instruction holds an id.
int32_t Assembler::FunctionId(const std::string& p_name) {
  for (size_t i = 0; i < m_program.functions.size(); ++i)
    if (m_program.functions[i] == p_name) return int32_t(i);
  m_program.functions.push_back(p_name);
  return int32_t(m_program.functions.size() - 1);
}

// Equal texts share one entry, and the id is its index in m_program.strings.
int32_t Assembler::StringId(const std::string& p_text) {
  for (size_t i = 0; i < m_program.strings.size(); ++i)
    if (m_program.strings[i] == p_text) return int32_t(i);
  m_program.strings.push_back(p_text);
  return int32_t(m_program.strings.size() - 1);
}

// Expects at least one word. Run ignores the result and looks at the program's error instead.
bool Assembler::Directive(const std::vector<std::string>& p_words) {
  const std::string& name = p_words[0];
  if (name == ".code") {
    if (m_in_block) return Fail(".code inside a block");
    if (p_words.size() < 2) return Fail(".code needs a name");
    m_in_block = true;
    // EndBlock moved the previous block out, so m_block needs a fresh value before it is filled.
    m_block = CodeDesc{};
    m_block.name = p_words[1];
    m_pending.clear();
    m_labels.clear();
    m_start_label.clear();
    m_offset = 0;
    m_source_lines.clear();
    m_line_marks.clear();
    m_source_line = 0;
    m_listing_base.reset();
    for (size_t i = 2; i < p_words.size(); ++i) {
      const std::string& word = p_words[i];
      // Gives the number after a key such as "locals=". A different key and a bad number both give
      // none, so "locals=x" ends as an unknown word below.
      auto value = [&](const char* p_key) -> std::optional<int64_t> {
        const size_t length = std::strlen(p_key);
        return word.compare(0, length, p_key) == 0 ? Integer(std::string_view(word).substr(length))
                                                   : std::nullopt;
      };
      if (word == "script") {
        m_block.is_script = true;
      } else if (word.rfind("start=", 0) == 0) {
        // Kept as a name, since the label normally stands further down; EndBlock looks it up.
        m_start_label = word.substr(6);
      } else if (auto locals = value("locals=")) {
        m_block.locals = uint16_t(*locals);
      } else if (auto arguments = value("args=")) {
        m_block.arguments = uint16_t(*arguments);
      } else if (auto flags = value("flags=")) {
        m_block.code_flags = uint8_t(*flags);
      } else {
        return Fail("unknown word " + word + " of .code");
      }
    }
    return true;
  }
  if (!m_in_block) return Fail(name + " outside a block");
  if (name == ".end") return EndBlock();
  if (name == ".source") {
    std::optional<std::string> text = p_words.size() == 2 ? Quoted(p_words[1]) : std::nullopt;
    if (!text) return Fail(".source needs one quoted text");
    m_source_lines.push_back(*text);
    return true;
  }
  if (name == ".line") {
    std::optional<int64_t> line = p_words.size() == 2 ? Integer(p_words[1]) : std::nullopt;
    // Lines count from 1, because EndBlock subtracts 1 to index the source lines.
    if (!line || *line < 1) return Fail(".line needs a line number from 1");
    m_source_line = int32_t(*line);
    m_line_pending = true;
    return true;
  }
  return Fail("unknown directive " + name);
}

// The one place where an instruction joins the block. The bytes must already have their final
// length, labels included, because the next offset follows from it.
bool Assembler::Emit(Pending p_pending) {
  p_pending.line = m_line;
  p_pending.offset = m_offset;
  // A use points at the start of its instruction, not at the operand 4 bytes further on.
  if (p_pending.use) p_pending.use->offset = m_offset;
  if (m_line_pending) {
    m_line_marks.emplace_back(m_offset, m_source_line);
    m_line_pending = false;
  }
  m_offset += uint32_t(p_pending.bytes.size());
  m_pending.push_back(std::move(p_pending));
  return true;
}

// Names the variable of a word: `$name$` and the words after it that say where it lives.
bool Assembler::VariableOperand(const std::vector<std::string>& p_words, size_t p_from, uint32_t& r_word,
                                std::vector<uint8_t>& r_operand, Pending& r_pending, int32_t p_default_kind) {
  std::optional<std::string> name = p_from < p_words.size() ? VariableName(p_words[p_from]) : std::nullopt;
  if (!name) return Fail("a variable operand is $name$");
  int32_t instance = p_default_kind;
  bool from_stack = false;
  // Starts as a plain variable without an index; "index" clears that mark, while "grow" and "plus"
  // add their own flags. The words may come in any order, and the last target named wins.
  uint32_t reference = vm::reference::kNoIndex;
  static const std::map<std::string, int32_t> kTargets = {
      {"self", -1},      {"other", -2}, {"all", -3},       {"none", -4},   {"global", -5},
      {"builtin", -6},   {"local", -7}, {"localself", -8}, {"target", -9}, {"container", -10},
      {"argscope", -13}, {"arg", -15},  {"static", -16}};
  for (size_t i = p_from + 1; i < p_words.size(); ++i) {
    const std::string& word = p_words[i];
    if (auto target = kTargets.find(word); target != kTargets.end()) {
      instance = target->second;
    } else if (word.rfind("inst=", 0) == 0) {
      std::optional<int64_t> value = Integer(std::string_view(word).substr(5));
      if (!value) return Fail("inst= needs a number");
      instance = int32_t(*value);
    } else if (word == "stack") {
      from_stack = true;
    } else if (word == "index") {
      reference &= ~vm::reference::kNoIndex;
    } else if (word == "grow") {
      reference |= vm::reference::kArrayFlag;
    } else if (word == "plus") {
      reference |= vm::reference::kAddInstanceIds;
    } else {
      return Fail("unknown word " + word + " of a variable");
    }
  }
  // Unless the instance comes from the stack, it goes into the low half of the word as a signed
  // 16-bit number, replacing a value set by imm=. "self" is -1 and is stored as 0xFFFF.
  if (!from_stack) {
    reference |= vm::reference::kInstanceInWord;
    r_word = (r_word & 0xFFFF0000u) | uint16_t(int16_t(instance));
  }
  // The mask keeps the id from running into the flag bits of the reference.
  reference |= uint32_t(VariableId(*name)) & vm::reference::kSlotMask;
  Put32(r_operand, reference);
  r_pending.use = CodeUse{CodeUseKind::Variable, 0, *name, instance};
  return true;
}

// Encodes a line written as mnemonic and operands. The instruction word starts from the Forms
// entry, the branch for its opcode fills the low half and the operand bytes, and Emit takes the
// result.
bool Assembler::BareLine(const std::vector<std::string>& p_words) {
  auto found = Forms().find(p_words[0]);
  if (found == Forms().end()) return Fail("unknown instruction " + p_words[0]);
  const Form form = found->second;
  // For example, opcode 0x0C with first type 5 and second type 2 gives 0x0C250000.
  uint32_t word =
      (uint32_t(form.opcode) << 24) | (uint32_t(form.second) << 20) | (uint32_t(form.first) << 16);
  if (form.opcode == vm::opcode::kBreak) word = (word & 0xFFFF0000u) | uint16_t(form.sub_operation);
  Pending pending;
  // imm= words are removed here so that the operands keep their positions below. Opcodes that
  // write the low half themselves replace the value.
  std::vector<std::string> words(p_words.begin() + 1, p_words.end());
  // imm=N, anywhere after the mnemonic.
  for (auto it = words.begin(); it != words.end();) {
    if (it->rfind("imm=", 0) == 0) {
      std::optional<int64_t> value = Integer(std::string_view(*it).substr(4));
      if (!value) return Fail("imm= needs a number");
      word = (word & 0xFFFF0000u) | uint16_t(int16_t(*value));
      it = words.erase(it);
    } else {
      ++it;
    }
  }
  const DataType first = DataType(form.first);
  const uint8_t opcode = form.opcode;
  const bool branch = (opcode & 0x20) != 0 && opcode != vm::opcode::kBreak;
  std::vector<uint8_t> operand;
  auto need = [&](size_t p_count) {
    return words.size() >= p_count || Fail(p_words[0] + " needs an operand");
  };
  if (branch) {
    if (!need(1)) return false;
    // The word is complete as it stands. No label is set, so EndBlock leaves it alone.
    if (opcode == vm::opcode::kPopEnv && words[0] == "exit") {
      word = 0xBBF00000u;
    } else if (std::optional<int64_t> target = Integer(words[0])) {
      // A number is a byte offset in the block, not a distance. The "#" lets EndBlock tell it from
      // a label name.
      pending.branch_label = "#" + std::to_string(*target);
    } else {
      pending.branch_label = words[0];
    }
    if (words.size() > 1 && words[1] == "struct") word |= vm::kPushEnvStructBit;
  } else if (opcode == vm::opcode::kPushImmediate ||
             (opcode == vm::opcode::kPush && first == DataType::Immediate)) {
    if (!need(1)) return false;
    // A number is cut to 16 bits, so -1 is stored as 0xFFFF. Another word is a label, whose offset
    // EndBlock puts in the same place.
    if (std::optional<int64_t> value = Integer(words[0]))
      word = (word & 0xFFFF0000u) | uint16_t(int16_t(*value));
    else
      pending.branch_label = words[0], pending.label_immediate = true;
  } else if (opcode == vm::opcode::kPush || opcode == vm::opcode::kPushLocal ||
             opcode == vm::opcode::kPushGlobal || opcode == vm::opcode::kPushBuiltin) {
    if (!need(1)) return false;
    // The instance a variable gets when no target word follows its name.
    const int32_t kind = opcode == vm::opcode::kPushLocal     ? kLocalKind
                         : opcode == vm::opcode::kPushGlobal  ? -5
                         : opcode == vm::opcode::kPushBuiltin ? -6
                                                              : -1;
    switch (first) {
      case DataType::Double: {
        std::optional<double> value = Real(words[0]);
        if (!value) return Fail("push.d needs a number");
        uint64_t bits;
        // The bit pattern is copied, not converted, and its low half is written first: 1.0 is
        // 0x3FF0000000000000, so the operand is the word 0 followed by 0x3FF00000.
        std::memcpy(&bits, &*value, 8);
        Put32(operand, uint32_t(bits));
        Put32(operand, uint32_t(bits >> 32));
        break;
      }
      case DataType::Float: {
        std::optional<double> value = Real(words[0]);
        if (!value) return Fail("push.f needs a number");
        float narrow = float(*value);
        uint32_t bits;
        std::memcpy(&bits, &narrow, 4);
        Put32(operand, bits);
        break;
      }
      case DataType::Int32:
        if (std::optional<int64_t> value = Integer(words[0])) {
          Put32(operand, uint32_t(*value));
        } else {
          pending.branch_label = words[0];
          pending.label_operand = true;
          // Holds the place of the label's offset. Without these 4 bytes the offsets of the
          // instructions behind it would be wrong by the time labels resolve.
          Put32(operand, 0);
        }
        break;
      case DataType::Int64: {
        std::optional<int64_t> value = Integer(words[0]);
        if (!value) return Fail("push.l needs a number");
        Put32(operand, uint32_t(uint64_t(*value)));
        Put32(operand, uint32_t(uint64_t(*value) >> 32));
        break;
      }
      case DataType::Bool:
        if (words[0] != "true" && words[0] != "false" && words[0] != "0" && words[0] != "1")
          return Fail("push.b needs true or false");
        // A Boolean still takes a full 4-byte operand.
        Put32(operand, words[0] == "true" || words[0] == "1" ? 1 : 0);
        break;
      case DataType::String: {
        std::optional<std::string> text = Quoted(words[0]);
        if (!text) return Fail("push.s needs a quoted text");
        Put32(operand, uint32_t(StringId(*text)));
        pending.use = CodeUse{CodeUseKind::String, 0, *text, int32_t(kStringUseMarker)};
        break;
      }
      case DataType::WatchString: {
        std::optional<int64_t> value = Integer(words[0]);
        if (!value) return Fail("push.ds needs an index");
        // The index is written as given, and no use is recorded for it.
        Put32(operand, uint32_t(*value));
        break;
      }
      case DataType::Variable:
        if (!VariableOperand(words, 0, word, operand, pending, kind)) return false;
        break;
      default:
        return Fail("push of this type has no operand");
    }
  } else if (opcode == vm::opcode::kPop || opcode == vm::opcode::kPopVariable) {
    // With this type the instruction names no variable but a rotation. Its two counts are signed
    // bytes, a in the low one and b above it: a=2 b=-1 gives 0xFF02. A count left out is 0.
    if (first == DataType::Immediate) {
      int64_t a = 0;
      int64_t b = 0;
      for (const std::string& key : words) {
        if (key.rfind("a=", 0) == 0 && Integer(std::string_view(key).substr(2)))
          a = *Integer(std::string_view(key).substr(2));
        else if (key.rfind("b=", 0) == 0 && Integer(std::string_view(key).substr(2)))
          b = *Integer(std::string_view(key).substr(2));
        else
          return Fail("a rotation takes a=N b=N");
      }
      word = (word & 0xFFFF0000u) | uint32_t(uint8_t(int8_t(a))) | (uint32_t(uint8_t(int8_t(b))) << 8);
    } else if (!VariableOperand(words, 0, word, operand, pending, -1)) {
      return false;
    }
  } else if (opcode == vm::opcode::kDup) {
    if (!need(1)) return false;
    if (words[0] == "swap") {
      std::optional<int64_t> a = words.size() > 1 ? Integer(words[1]) : std::nullopt;
      std::optional<int64_t> b = words.size() > 2 ? Integer(words[2]) : std::nullopt;
      if (!a || !b) return Fail("dup swap needs two counts");
      // a takes bits 0 to 10 and b bits 11 to 14 beside the swap bit: a=2 b=1 gives 0x0802 plus
      // that bit.
      word = (word & 0xFFFF0000u) | vm::kDupSwapBit | uint32_t(*a & 0x7FF) | (uint32_t(*b & 0xF) << 11);
    } else {
      std::optional<int64_t> count = Integer(words[0]);
      if (!count || *count < 1) return Fail("dup needs a count of values");
      // The field holds the count less one, so "dup 1" stores 0 and "dup 3" stores 2. That is why
      // a count below 1 is refused.
      word = (word & 0xFFFF0000u) | uint32_t((*count - 1) & 0x7FFF);
    }
  } else if (opcode == vm::opcode::kSet) {
    static const std::map<std::string, uint32_t> kKinds = {{"lt", 1}, {"le", 2}, {"eq", 3},
                                                           {"ne", 4}, {"ge", 5}, {"gt", 6}};
    auto kind = words.empty() ? kKinds.end() : kKinds.find(words[0]);
    if (kind == kKinds.end()) return Fail("set needs lt, le, eq, ne, ge or gt");
    // The comparison sits in bits 8 to 15 and the low byte is kept: "lt" puts 0x01 there, "gt"
    // 0x06.
    word = (word & 0xFFFF00FFu) | (kind->second << 8);
  } else if (opcode == vm::opcode::kShr && !words.empty() && words[0] == "unsigned") {
    // "shr" alone leaves the bit clear. A different word after it falls through to the last test
    // and fails as an operand.
    word |= vm::kShiftUnsignedBit;
  } else if (opcode == vm::opcode::kCall) {
    if (!need(2)) return false;
    std::optional<int64_t> argc = Integer(words[1]);
    if (!argc) return Fail("a call needs its argument count");
    word = (word & 0xFFFF0000u) | uint16_t(int16_t(*argc));
    // A number is written as the index itself, without a use. A name gets this program's id, and
    // the use records which function it stands for.
    if (std::optional<int64_t> number = Integer(words[0])) {
      Put32(operand, uint32_t(*number));
    } else {
      Put32(operand, uint32_t(FunctionId(words[0])));
      pending.use = CodeUse{CodeUseKind::Function, 0, words[0], 0};
    }
  } else if (opcode == vm::opcode::kCallValue) {
    std::optional<int64_t> argc = words.empty() ? std::nullopt : Integer(words[0]);
    if (!argc) return Fail("call.v needs its argument count");
    word = (word & 0xFFFF0000u) | uint16_t(int16_t(*argc));
  } else if (opcode == vm::opcode::kBreak && vm::BreakOp(form.sub_operation) == vm::BreakOp::PushRef) {
    // A single word that is no number is a function. Otherwise the type takes the top byte and the
    // index the low 24 bits: type 1 with index 5 gives 0x01000005.
    if (words.size() == 1 && !Integer(words[0])) {
      Put32(operand, uint32_t(FunctionId(words[0])));
      pending.use = CodeUse{CodeUseKind::Function, 0, words[0], 0};
    } else {
      std::optional<int64_t> type = words.size() > 0 ? Integer(words[0]) : std::nullopt;
      std::optional<int64_t> index = words.size() > 1 ? Integer(words[1]) : std::nullopt;
      if (!type || !index) return Fail("pushref needs a type and an index, or a function");
      Put32(operand, (uint32_t(*type) << 24) | (uint32_t(*index) & 0xFFFFFF));
    }
  } else if (!words.empty()) {
    return Fail(p_words[0] + " takes no operand");
  }
  Put32(pending.bytes, word);
  pending.bytes.insert(pending.bytes.end(), operand.begin(), operand.end());
  // The length the instruction word implies must match the bytes written; a reader stepping
  // through the code would otherwise land inside an operand.
  if (int32_t(pending.bytes.size()) != vm::InstructionLength(word))
    return Fail(p_words[0] + " has an operand of the wrong size");
  return Emit(std::move(pending));
}

// A line as the listing prints it: its bytes are the instruction; the operand column names the
// variable, string or built-in the operand stands for.
bool Assembler::ListingLine(const std::string& p_line) {
  // The columns are fixed: '[' and 8 address digits up to ']' at 9, 8 offset digits from 11, " : "
  // at 19 and the instruction's bytes from 22.
  const size_t colon = p_line.find(" : ");
  if (p_line.size() < 22 || p_line[0] != '[' || p_line[9] != ']' || colon != 19)
    return Fail("a listing line is cut");
  std::optional<int64_t> address = Integer("0x" + p_line.substr(1, 8));
  std::optional<int64_t> offset = Integer("0x" + p_line.substr(11, 8));
  if (!address || !offset) return Fail("a listing line's address or offset is no number");
  // Branch distances are already inside the printed bytes, so a listing with a line dropped, added
  // or moved must be refused: its branches would land elsewhere.
  if (uint32_t(*offset) != m_offset) return Fail("a listing line's offset is not the instruction's");
  // A first line with address 0x1010 and offset 0x10 sets the base to 0x1000. The comparison is in
  // 32 bits because the column has just 8 digits.
  if (!m_listing_base) m_listing_base = uint64_t(*address) - uint64_t(*offset);
  if (uint32_t(*m_listing_base + uint64_t(*offset)) != uint32_t(*address))
    return Fail("a listing line's address does not follow the first line's");
  const std::string rest = p_line.substr(22);
  const size_t bytes_end = rest.find_first_of(" \t");
  const std::string hex = rest.substr(0, bytes_end);
  // At least the 4 bytes of the instruction word are needed before it can be read below.
  if (hex.size() % 2 != 0 || hex.size() < 8) return Fail("a listing line's bytes are cut");
  Pending pending;
  for (size_t i = 0; i < hex.size(); i += 2) {
    std::optional<int64_t> byte = Integer("0x" + hex.substr(i, 2));
    if (!byte) return Fail("a listing line's bytes are no hexadecimal");
    pending.bytes.push_back(uint8_t(*byte));
  }
  uint32_t word = 0;
  std::memcpy(&word, pending.bytes.data(), 4);
  if (int32_t(pending.bytes.size()) != vm::InstructionLength(word))
    return Fail("a listing line's bytes are cut");
  // The operand column: the text after the mnemonic's column.
  std::vector<std::string> columns = Words(bytes_end == std::string::npos ? "" : rest.substr(bytes_end));
  std::string operand;
  if (!columns.empty()) {
    // The search begins behind the bytes, since a mnemonic such as "add" could also be found among
    // hexadecimal digits. The operand is cut from the line itself, not from the split words, so
    // blanks within it survive.
    const size_t mnemonic_at = rest.find(columns[0], bytes_end);
    const size_t operand_at = rest.find_first_not_of(" \t", mnemonic_at + columns[0].size());
    if (operand_at != std::string::npos) operand = rest.substr(operand_at);
  }
  while (!operand.empty() && (operand.back() == ' ' || operand.back() == '\t')) operand.pop_back();
  const DataType first = vm::FirstType(word);
  // Indices in the printed bytes belong to the program that was listed. They are replaced here
  // with this program's ids, found by the printed names; break family operands keep their bytes.
  if (vm::HasOperand(word) && !vm::IsBreakFamily(word) && vm::OperandSize(first) >= 4) {
    uint32_t value = 0;
    std::memcpy(&value, pending.bytes.data() + 4, 4);
    if (first == DataType::Variable && (value & vm::reference::kInstanceInWord)) {
      std::optional<std::string> name = VariableName(operand);
      if (!name) return Fail("a listing line's variable has no name");
      // The slot alone changes; the flags outside the mask stay as printed.
      value = (value & ~vm::reference::kSlotMask) | (uint32_t(VariableId(*name)) & vm::reference::kSlotMask);
      pending.use = CodeUse{CodeUseKind::Variable, 0, *name, vm::Immediate16(word)};
    } else if (first == DataType::String) {
      // The text between the outer quotes is taken as it stands. Escapes are not read, unlike in
      // Quoted.
      std::optional<std::string> text =
          operand.size() >= 2 && operand.front() == '"' && operand.back() == '"'
              ? std::optional<std::string>(operand.substr(1, operand.size() - 2))
              : std::nullopt;
      if (!text) return Fail("a listing line's string is not quoted");
      value = uint32_t(StringId(*text));
      pending.use = CodeUse{CodeUseKind::String, 0, *text, 0};
    } else if (vm::OpcodeByte(word) == vm::opcode::kCall && first == DataType::Int32 && !Integer(operand)) {
      value = uint32_t(FunctionId(operand));
      pending.use = CodeUse{CodeUseKind::Function, 0, operand, 0};
    }
    std::memcpy(pending.bytes.data() + 4, &value, 4);
  }
  return Emit(std::move(pending));
}

// Closes the block in order: label targets are patched into the pending instructions, then their
// bytes and uses are joined, then the start offset and the source line table are set. The block
// joins the program last, so a failed one is not added.
bool Assembler::EndBlock() {
  // Labels resolve now that every offset is known.
  for (Pending& pending : m_pending) {
    if (pending.branch_label.empty()) continue;
    m_line = pending.line;
    uint32_t target = 0;
    if (pending.branch_label[0] == '#') {
      target = uint32_t(*Integer(pending.branch_label.substr(1)));
    } else {
      auto label = m_labels.find(pending.branch_label);
      if (label == m_labels.end()) return Fail("no label " + pending.branch_label);
      target = label->second;
    }
    uint32_t word = 0;
    std::memcpy(&word, pending.bytes.data(), 4);
    if (pending.label_immediate) {
      // The immediate is a signed 16-bit number, so a larger offset would read back as negative.
      if (target > 0x7FFF) return Fail("the label lies past what a 16-bit immediate holds");
      word = (word & 0xFFFF0000u) | target;
    } else if (pending.label_operand) {
      std::memcpy(pending.bytes.data() + 4, &target, 4);
    } else {
      // Counted in 4-byte words from the start of the branch itself and kept in 23 bits. A branch
      // at 8 to 20 stores 3; one at 20 back to 8 stores -3, which is 0x7FFFFD.
      const int64_t distance = (int64_t(target) - int64_t(pending.offset)) / 4;
      word = (word & 0xFF800000u) | (uint32_t(distance) & 0x007FFFFFu);
    }
    std::memcpy(pending.bytes.data(), &word, 4);
  }
  for (const Pending& pending : m_pending) {
    m_block.bytecode.insert(m_block.bytecode.end(), pending.bytes.begin(), pending.bytes.end());
    if (pending.use) m_block.uses.push_back(*pending.use);
  }
  if (!m_start_label.empty()) {
    auto label = m_labels.find(m_start_label);
    if (label == m_labels.end()) return Fail("no start label " + m_start_label);
    m_block.start = label->second;
  }
  if (!m_source_lines.empty()) {
    std::string source;
    std::vector<uint32_t> line_starts;  // in code points
    // Counts the bytes that are not UTF-8 continuation bytes. After a first line "é=1", the second
    // line starts at 4, although 5 bytes precede it.
    uint32_t code_points = 0;
    for (const std::string& line : m_source_lines) {
      if (!source.empty()) {
        source += '\n';
        ++code_points;
      }
      line_starts.push_back(code_points);
      source += line;
      for (char c : line)
        if ((uint8_t(c) & 0xC0) != 0x80) ++code_points;
    }
    m_block.source = source;
    for (const auto& [offset, line] : m_line_marks) {
      // A .line past the last source line is tied to that last line. Without any .source text the
      // marks are dropped.
      const size_t index = size_t(line - 1) < line_starts.size() ? size_t(line - 1) : line_starts.size() - 1;
      m_block.lines.emplace_back(offset, line_starts[index]);
    }
  }
  m_program.blocks.push_back(std::move(m_block));
  m_in_block = false;
  return true;
}

// A line's text without its comment (a ';' outside a string).
std::string WithoutComment(const std::string& p_line) {
  // Quotes are followed so that a ';' inside a string stays: push.s "a;b" ; note loses just the
  // note. The character after a backslash is skipped there, so \" doesn't end the string.
  bool quoted = false;
  for (size_t i = 0; i < p_line.size(); ++i) {
    if (p_line[i] == '\\' && quoted) {
      ++i;
    } else if (p_line[i] == '"') {
      quoted = !quoted;
    } else if (p_line[i] == ';' && !quoted) {
      return p_line.substr(0, i);
    }
  }
  return p_line;
}

// Reads the text line by line until its end or the first error. The results of the line handlers
// are not looked at, because the loop condition sees a failure. The program is moved out at the
// end, so an Assembler serves one run.
AssembledProgram Assembler::Run(std::string_view p_text) {
  size_t start = 0;
  while (start <= p_text.size() && m_program.Ok()) {
    size_t end = p_text.find('\n', start);
    if (end == std::string_view::npos) end = p_text.size();
    ++m_line;
    std::string line(p_text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Decided by the very first character, so a listing line can't be indented. Its ';' are left
    // in place, since they may be part of a printed string, and it therefore can't carry a
    // comment.
    const bool listing = !line.empty() && line[0] == '[';
    if (!listing) line = WithoutComment(line);
    std::vector<std::string> words = Words(line);
    if (words.empty()) {
      if (end == p_text.size()) break;
      continue;
    }
    if (words[0][0] == '.') {
      Directive(words);
    } else if (!m_in_block) {
      Fail("an instruction outside a block");
    } else if (listing) {
      ListingLine(line);
    } else if (words.size() == 1 && words[0].back() == ':') {
      // A label must stand alone on its line and marks the next instruction. Right before .end it
      // gives the block's length.
      m_labels[words[0].substr(0, words[0].size() - 1)] = m_offset;
    } else {
      BareLine(words);
    }
    if (end == p_text.size()) break;
  }
  if (m_program.Ok() && m_in_block) Fail("a block without .end");
  return std::move(m_program);
}

// The program's names, by the assembler's numbering.
class ProgramNames final : public vm::ListingNames {
 public:
  // Keeps a reference, so the program must outlive this object and stay unchanged while the
  // returned pointers are in use.
  explicit ProgramNames(const AssembledProgram& p_program) : m_program(p_program) {}
  std::string VariableName(int32_t p_slot) const override {
    // Undoes the numbering of VariableId. Widened to 64 bits first, so that the subtraction can't
    // overflow on a small slot; a slot outside the table gives an empty name.
    const int64_t index = int64_t(p_slot) - kAssemblerFirstVariable;
    return index >= 0 && size_t(index) < m_program.variables.size() ? m_program.variables[size_t(index)] : "";
  }
  const char* BuiltinName(int32_t p_index) const override {
    return p_index >= 0 && size_t(p_index) < m_program.functions.size()
               ? m_program.functions[size_t(p_index)].c_str()
               : nullptr;
  }
  const char* StringConstant(int32_t p_index) const override {
    return p_index >= 0 && size_t(p_index) < m_program.strings.size()
               ? m_program.strings[size_t(p_index)].c_str()
               : nullptr;
  }
  const char* WatchString(int32_t) const override { return nullptr; }

 private:
  const AssembledProgram& m_program;
};

}  // namespace

// Each call starts with a fresh Assembler, so ids are not shared between programs. After an error
// the result still holds the blocks closed before it.
AssembledProgram Assemble(std::string_view p_text) {
  Assembler assembler;
  return assembler.Run(p_text);
}

// The code must be added first, because that yields the references the two tables need. They are
// appended behind the caller's own entries, which keep their positions; both parameters are
// copies, so the caller's lists don't change.
void AddProgram(WadWriter& p_writer, const std::vector<CodeDesc>& p_code, VariableRefsDesc p_variables,
                std::vector<FunctionRefDesc> p_functions) {
  CodeReferences references = AddCode(p_writer, p_code);
  p_functions.insert(p_functions.end(), references.functions.begin(), references.functions.end());
  p_variables.entries.insert(p_variables.entries.end(), references.variables.begin(),
                             references.variables.end());
  AddVariableRefs(p_writer, p_variables);
  AddFunctionRefs(p_writer, p_functions);
}

// The block must belong to the given program, since the ids in its bytecode are looked up in that
// program's tables. p_address is the address handed to the listing for the block's first byte.
std::string ListAssembled(const AssembledProgram& p_program, const CodeDesc& p_block, uint64_t p_address) {
  const ProgramNames names(p_program);
  return vm::ListCode(p_block.bytecode.data(), int32_t(p_block.bytecode.size()), p_address, names);
}

}  // namespace wad
