#pragma once
// Events: the code an object runs for one event type and subtype. An object that inherits an
// event shares its ancestor's `CEvent` (and so the ancestor's owner index).

#include <cstdint>

namespace platform {
class ByteReader;
}
namespace script {
class CCode;
class VVObjectBase;
}  // namespace script

namespace world {

class CEvent {
 public:
  explicit CEvent(int32_t p_owner_object) : m_owner(p_owner_object) {}
  ~CEvent();
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  // Reads the event's action list at p_offset of the file: a count and offsets of action
  // records, of which the first is used; its code index (at byte 32) gives the event's code.
  // False when the list lies outside the file.
  bool LoadFromData(platform::ByteReader& p_file, uint32_t p_offset);
  // Runs the event's code with self and other (nothing without code).
  void Execute(script::VVObjectBase* p_self, script::VVObjectBase* p_other);

  script::CCode* Code() const { return m_code; }
  void SetCode(script::CCode* p_code) { m_code = p_code; }
  int32_t Owner() const { return m_owner; }

 private:
  script::CCode* m_code = nullptr;
  int32_t m_owner;
};

}  // namespace world
