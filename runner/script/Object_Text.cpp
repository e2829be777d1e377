// The text form of a struct (Object_Runtime.h): "{ name : value, ... }".
//
// Member values render through the one text form of values (Value_Text.h), with the quoting
// depth raised so that strings show quoted. The struct rendered is in the text form's visited
// set while its members render, and a struct already in the set prints as a recursion warning;
// the text form's nesting limit bounds the depth, so self-referring or deep data ends. Rendering may run
// script code (a member's "toString"), which may change the map being walked: the walk works from a snapshot
// of the slot ids and looks each member up again when its turn comes.

#include <cstring>
#include <optional>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Value_Text.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

// A text triple that frees its block on every exit.
class TextOut {
 public:
  TextOut() = default;
  ~TextOut() { RuntimeFree(m_start); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  void Text(const char* p_text) { TextAppend(m_position, m_start, m_capacity, p_text); }
  void Value(const RValue& p_value) { RValueAppendText(m_position, m_start, m_capacity, p_value); }
  const char* Start() const { return m_start ? m_start : ""; }
  size_t Length() const { return m_start ? size_t(m_position - m_start) : 0; }

 private:
  char* m_position = nullptr;
  char* m_start = nullptr;
  size_t m_capacity = 0;
};

// One rendering: the object rendered and whether a member was written yet.
struct StructText {
  TextOut out;
  VVObjectBase* object = nullptr;
  bool first = true;
};

bool IsShownMember(int32_t p_slot, const RValue& p_value) {
  if (IsUnset(p_value) || p_slot == kStaticsMarkerSlot) return false;
  const char* name = VariableNameFromSlot(p_slot);
  return std::strncmp(name, "@@", 2) != 0;
}

// Appends ", name : value". A native property shows its getter's answer for the object.
void AppendMember(StructText& r_text, int32_t p_slot, const RValue& p_value, bool p_raise_quoting) {
  r_text.out.Text(r_text.first ? "" : ", ");
  r_text.first = false;
  r_text.out.Text(VariableNameFromSlot(p_slot));
  r_text.out.Text(" : ");
  if (IsUndefined(p_value)) return r_text.out.Text("undefined");
  if (IsKind(p_value, ValueKind::Object) && p_value.pObj && IsInVisitedSet(p_value.pObj))
    return r_text.out.Text("\"Warning: recursive struct found\"");
  // A copy of its own: rendering may run code that overwrites the member.
  ScopedRValue shown;
  if (IsPropertyValue(p_value))
    RValueReadThroughProperty(shown.Get(), &p_value, r_text.object, kArrayWholeValue);
  else
    RValueAssign(shown.Get(), &p_value);
  int32_t depth = GetTextFormState().quoting_depth;
  QuotingDepthScope quoting(p_raise_quoting ? depth + 1 : depth);
  r_text.out.Value(shown.Value());
}

std::vector<int32_t> MemberSlots(VVObjectBase* p_object) {
  std::vector<int32_t> slots;
  if (VariableMap* map = p_object->Variables())
    map->ForEach([&](int32_t p_slot, RValue*&) { slots.push_back(p_slot); });
  return slots;
}

}  // namespace

void StructToText(RValue* r_result, VVObjectBase* p_object) {
  StructText text;
  text.object = p_object;
  text.out.Text("{ ");
  if (p_object) {
    // The struct is being rendered: a member leading back to it prints the warning. Called
    // through the text form it is in the set already.
    std::optional<VisitedScope> visiting;
    if (!IsInVisitedSet(p_object)) visiting.emplace(p_object);
    for (int32_t slot : MemberSlots(p_object)) {
      RValue* member = p_object->FindVariable(slot);
      if (member && IsShownMember(slot, *member)) AppendMember(text, slot, *member, true);
    }
    int32_t depth = 0;
    for (VVObjectBase* prototype = p_object->m_prototype; prototype && depth < kMaxPrototypeChain;
         prototype = prototype->m_prototype, ++depth) {
      for (int32_t slot : MemberSlots(prototype)) {
        RValue* member = prototype->FindVariable(slot);
        if (member && IsPropertyValue(*member) && IsShownMember(slot, *member))
          AppendMember(text, slot, *member, false);
      }
    }
  }
  text.out.Text(" }");
  RValueFree(r_result);
  RValueInitStringCopy(r_result, text.out.Start(), text.out.Length());
}

void StructToTextRoutine(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  StructToText(&r_result, p_self);
}

}  // namespace script
