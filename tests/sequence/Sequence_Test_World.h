/*
 * Supplies playback with a room whose elements sit in a vector, and records the broadcasts that
 * come out. The fixture installs its world before each test; a test then makes a sequence, binds
 * it to a new element with Play, and runs updates with Step, which looks the element up afresh and
 * passes it on. The world's type is a template parameter, so a richer world gets the same helpers.
 */
#pragma once
// A sequence world for tests: a room of sequence elements held here, broadcasts and event_data
// recorded, instances and emitters counted out by number.

#include <string>
#include <vector>

#include "runner/sequence/Sequence.h"
#include "tests/sequence/Sequence_Fixture.h"

namespace sequence::testing_support {

// Play fills the first two members by position, so they must stay first. The other defaults leave
// an element unscaled, unturned, white and opaque.
struct TestElement {
  int32_t id;
  int32_t instance_id;
  float x = 0, y = 0;
  uint64_t changed = 0;
  float xscale = 1, yscale = 1, angle = 0;
  uint32_t blend = 0xFFFFFFFFu;
  float alpha = 1;
  float layer_x = 0, layer_y = 0;
};

class TestWorld : public NoSequenceWorld {
 public:
  bool HasRoom() override { return true; }
  int32_t SequenceElementCount() override { return int32_t(elements.size()); }
  int32_t SequenceElementIdAt(int32_t p_index) override { return elements[size_t(p_index)].id; }
  bool FindSequenceElement(int32_t p_id, SequenceElementView* out_view) override {
    for (TestElement& element : elements)
      if (element.id == p_id) {
        *out_view = SequenceElementView{};
        out_view->element_id = element.id;
        out_view->instance_id = element.instance_id;
        out_view->x = element.x;
        out_view->y = element.y;
        out_view->xscale = element.xscale;
        out_view->yscale = element.yscale;
        out_view->angle = element.angle;
        out_view->blend = element.blend;
        out_view->alpha = element.alpha;
        out_view->layer_x = element.layer_x;
        out_view->layer_y = element.layer_y;
        // Points into the vector, so the update can clear the flags in place. Adding an element
        // may move the storage: fetch the view again after a Play.
        out_view->changed = &element.changed;
        return true;
      }
    return false;
  }
  double TargetFps() override { return fps; }
  int32_t CreateBroadcastMap(const char* p_type, int32_t p_element, const char* p_message) override {
    // Recorded as type/element/message in one string.
    broadcasts.push_back(std::string(p_type) + "/" + std::to_string(p_element) + "/" + p_message);
    live_maps.push_back(next_map);
    return next_map++;
  }
  // What remains in live_maps was created and not destroyed.
  void DestroyBroadcastMap(int32_t p_map) override { std::erase(live_maps, p_map); }
  void SetEventData(int32_t p_value) override { event_data = p_value; }
  // Notes the event data as it stands during the broadcast, since a later SetEventData overwrites
  // it.
  void BroadcastToInstances() override { heard_event_data.push_back(event_data); }

  double fps = 60;
  std::vector<TestElement> elements;
  std::vector<std::string> broadcasts;
  std::vector<int32_t> live_maps;
  std::vector<int32_t> heard_event_data;
  int32_t next_map = 0;
  int32_t event_data = -1;
};

// A sequence test with a world of type World installed.
template <class World>
class PlaybackTestOn : public SequenceTest {
 protected:
  void SetUp() override {
    SequenceTest::SetUp();
    SequenceWorldService().Install(m_world);
  }
  // A playing element of the sequence, its instance at the head p_head.
  CSequenceInstance* Play(CSequence* p_sequence, float p_head = 0) {
    CSequenceInstance* instance = Sequences().CreateSequenceInstance();
    instance->sequence = p_sequence->index;
    instance->headPosition = p_head;
    // The id is the element's index at that moment, so the first Play gives element 0, the one
    // Step updates by default.
    m_world.elements.push_back({int32_t(m_world.elements.size()), instance->id});
    return instance;
  }
  // Updates the first element p_steps times.
  void Step(int32_t p_steps = 1, size_t p_element = 0) {
    for (int32_t i = 0; i < p_steps; ++i) {
      SequenceElementView view;
      // A failed ASSERT returns from Step alone; the calling test carries on.
      ASSERT_TRUE(m_world.FindSequenceElement(m_world.elements[p_element].id, &view));
      UpdateSequenceInstance(view, false);
    }
  }
  CSequence* NewSequence(float p_length, int32_t p_loop_mode = 0) {
    CSequence* sequence = Sequences().CreateSequence();
    sequence->length = p_length;
    sequence->loopmode = p_loop_mode;
    return sequence;
  }

  World m_world;
};
using PlaybackTest = PlaybackTestOn<TestWorld>;

}  // namespace sequence::testing_support
