#pragma once
// The in-memory form of the sync test's snapshots. The ring's states never leave the process, so
// they are not the saved blob: a record is the blob's instance record without its variables'
// names. The set variables of an instance, by slot id ascending, are its layout; a state writes a
// layout once, at the first record that has it, and later records name it by its number in the
// state. Values keep the blob's value encoding (shared objects numbered across the state, instance
// references as positions in the instance list), so putting the names back gives the blob of the
// same state (SnapshotToBlob), for the state logs and the comparison.
//
// The instance block: s32 N, then N records. A record: the blob record's part before its
// variables, then a u32 layout word (kNewLayout, s32 V and V slot ids: the state's next layout; or
// the number of a layout written before), then one value per slot of the layout, in its order.
// Slot ids are this process's, so a snapshot is read only by the process that wrote it.
//
// A restore writes each value straight into the instance's cell of its slot (made when the
// instance lacks the variable). The bytes are our own, so they are not staged first: every read is
// bounds-checked, and one that fails (which only a fault of this code could cause) stops the restore with an
// error, the room partly restored. States from outside go through the staged restore of
// Rollback_Instances.h, which never half-applies.
//
// A restore may be told the state the room is in now (a capture with nothing run since, as the
// sync test's frame knows it): when both states list the same instances, a record's fixed part
// that both hold alike is already its instance's and is not applied again, nor are its values when
// both hold the same numbers and texts of the same variables (an idle instance). Otherwise the
// values are written whatever the current state holds (a number over a number in place), which
// costs less than comparing them one by one.
//
// A capture may compare its bytes with another state's as it writes them (the sync test's re-run
// against its first run), a few records at a time while they are in the cache.
//
// A capture may be told the state that is restored next, told this capture as its current state
// (the sync test's first run, then the frame before it): while each instance's record is in the
// cache, that state's record of it is restored too, where both hold numbers and texts of the same
// variables (a number over a number, a text over the same text, each of its kind word). A record is
// restored whole or not at all, and the first one that is not ends it for the rest of the
// capture. When every record was, the restore that follows has only the tail left; otherwise it
// restores every record as told the current state (which the records restored already hold
// alike). Nothing else may run between the two.
//
// Threads: the game thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/rollback/Rollback_State.h"
#include "runner/world/World.h"

namespace rollback {

// The layout word of a record that brings a new layout.
inline constexpr uint32_t kNewLayout = 0xFFFFFFFFu;

// The state the room is in now: the bytes its capture wrote (the writer's from their start) and
// its instance list, with nothing run since the capture.
struct CurrentSnapshot {
  std::span<const uint8_t> state;
  std::span<const uint8_t> list;
};

// What captures and restores keep between calls: the layouts met, the layout of each object's
// last instance (its next instance most likely has it too, and then its cells are found slot by
// slot with no sorting), the cells the last captures found, and the scratch vectors. Holds no
// value and no pointer into a state between calls.
//
// The cells a capture found serve the next capture and the restores of its state (the instance
// list of a state ends with its capture's serial) as long as no cell has been given back since
// (script::VariableCellsGivenBack) and the instance is the one found: the same object, id and
// variable map, holding as many variables. A restore that makes instances forgets them all.
class SnapshotLayouts {
 public:
  struct Layout {
    std::vector<int32_t> slots;  // ascending
    uint64_t capture = 0;        // the capture that numbered it
    uint32_t number = 0;         // its number in that capture's state
  };
  struct FoundRecord {
    world::CInstance* instance;
    int32_t id;
    const void* map;
    uint32_t layout;  // valid as long as the record: layouts are cleared only with every record found
    uint32_t first_cell;
    uint32_t cell_count;   // its layout's slots
    size_t offset;         // of the record in the capture's bytes
    uint32_t fixed_bytes;  // its fixed part's
    uint32_t values_at;    // where its values start, from the record's start
  };
  struct FoundCells {
    uint64_t capture = 0;  // the capture's serial; 0: none
    uint64_t given_back = 0;
    std::vector<FoundRecord> records;
    // Shared with the capture before when every record found its cells there, in its order.
    std::shared_ptr<const std::vector<script::RValue*>> cells;
    size_t block_end = 0;  // the end of the capture's instance block in its bytes
    // The records' instances were all the room's with the managed bit that are not deleted.
    bool all_managed = false;
  };
  static constexpr size_t kFoundCaptures = 3;  // a sync test restores the state two captures back

 private:
  friend bool CaptureSnapshotInstances(SnapshotLayouts&, world::CRoom&, StateWriter&, std::vector<uint8_t>&,
                                       std::string*, WrittenCheck*, const CurrentSnapshot*);
  friend bool RestoreSnapshotInstances(SnapshotLayouts&, world::CRoom&, platform::ByteReader&,
                                       std::span<const uint8_t>, int64_t, size_t, std::string*,
                                       const CurrentSnapshot*);
  // The layout of an instance's set variables, found or added; r_cells gets their cells in order.
  size_t LayoutOf(world::CInstance& r_instance);
  // The found cells of capture p_capture when still valid, else null.
  [[nodiscard]] const FoundCells* Found(uint64_t p_capture) const;
  // The cells of record p_record of a found capture when they are still r_instance's.
  [[nodiscard]] script::RValue* const* FoundFor(const FoundCells* p_found, size_t p_record,
                                                const world::CInstance& r_instance) const;
  void ForgetFound();

  std::vector<Layout> m_layouts;
  std::vector<int32_t> m_object_layouts;  // by object index: the layout of its last instance
  uint64_t m_captures = 0;
  uint32_t m_next_number = 0;
  std::vector<script::RValue*> m_cells;
  std::vector<std::pair<int32_t, script::RValue*>> m_walked;
  std::vector<std::vector<int32_t>> m_state_layouts;  // by number, of the state being restored
  // The scratch lists of one capture or restore: the managed instances, the listed ids, the
  // instance of each record and whether it was made.
  std::vector<world::CInstance*> m_managed;
  std::vector<int32_t> m_ids;
  std::vector<world::CInstance*> m_targets;
  std::vector<bool> m_made;
  FoundCells m_found[kFoundCaptures];  // by serial mod kFoundCaptures
  // The restore the last capture began (told the state restored next): that state's bytes, the
  // capture's serial, where the state's instance block ends, and whether every record was restored.
  struct BegunRestore {
    const uint8_t* state = nullptr;
    size_t size = 0;
    uint64_t capture = 0;
    size_t block_end = 0;
    bool whole = false;
  };
  BegunRestore m_begun;
};

// Writes the count and every managed instance's record in the in-memory form; r_list gets the
// instance list. False when a record could not be written (out_error says why). With p_check, the
// bytes are compared every few records, while they are in the cache. With p_restore (a state this
// process captured and its list), the restore of it that follows, told this capture's state as
// the current one, is begun: the room is then partly that state's until the restore.
[[nodiscard]] bool CaptureSnapshotInstances(SnapshotLayouts& r_layouts, world::CRoom& r_room,
                                            StateWriter& r_writer, std::vector<uint8_t>& r_list,
                                            std::string* out_error, WrittenCheck* p_check = nullptr,
                                            const CurrentSnapshot* p_restore = nullptr);
// Restores the managed instances from a block of the in-memory form at the reader's position, as
// RestoreManagedInstances does from a blob's (the same instance list, frame and tail rules). A
// reference to an instance that no longer exists is left empty: the restore succeeds with the
// error in out_error. With p_current, what both states hold alike is left as it is. After a
// capture that began another state's restore, p_current is not trusted.
[[nodiscard]] bool RestoreSnapshotInstances(SnapshotLayouts& r_layouts, world::CRoom& r_room,
                                            platform::ByteReader& r_reader, std::span<const uint8_t> p_list,
                                            int64_t p_frame, size_t p_tail_bytes, std::string* out_error,
                                            const CurrentSnapshot* p_current = nullptr);
// The blob of a whole in-memory state (its 12-byte head, instance block and tail): the same bytes
// the blob's writer gives for that state. False, r_blob what was made, when the state is
// malformed.
[[nodiscard]] bool SnapshotToBlob(std::span<const uint8_t> p_snapshot, std::vector<uint8_t>& r_blob);

}  // namespace rollback
