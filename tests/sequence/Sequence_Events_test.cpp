// Sequence events: message keyframes passed in a step broadcast once per text with a map of their
// own, to the object instances and to every playing sequence instance's method; moments run after
// the step's messages; the step methods run with the sequence instance as self.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sequence/Sequence_Test_World.h"

namespace sequence {
namespace {

using testing_support::PlaybackTest;

// What the methods below saw, in order.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

script::RValue& HeardMessage(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result,
                             int, script::RValue**) {
  Calls().push_back("message to " + std::to_string(static_cast<CSequenceInstance*>(p_self)->id));
  return r_result;
}
script::RValue& RanMoment(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                          script::RValue**) {
  Calls().push_back("moment of " + std::to_string(static_cast<CSequenceInstance*>(p_self)->id));
  return r_result;
}
script::RValue& RanStep(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                        script::RValue**) {
  Calls().push_back("step of " + std::to_string(static_cast<CSequenceInstance*>(p_self)->id));
  return r_result;
}

class EventsTest : public PlaybackTest {
 protected:
  void SetUp() override {
    PlaybackTest::SetUp();
    Calls().clear();
  }
  static void Bind(script::VVObjectBase* p_object, const char* p_member,
                   script::CompiledFunction p_function) {
    script::RValue method;
    // Bound to another self: the call still runs with the sequence instance as self.
    script::RValueInitMethod(&method, p_function, p_object);
    p_object->SetMemberRValue(p_member, &method);
  }
  // A sequence with a message keyframe of p_texts at frame 2 and a moment at frame 1.
  CSequence* Messenger(std::vector<std::string> p_texts) {
    CSequence* sequence = NewSequence(60, 1);
    ChannelMap* messages = NewChannelMap();
    auto* key = new CMessageEventKey();
    key->events = std::move(p_texts);
    messages->Insert(0, key);
    EXPECT_TRUE(sequence->messageEventKeyframes->AddKeyframe(2, 0, false, false, messages));
    ChannelMap* moments = NewChannelMap();
    auto* moment = new CMomentEventKey();
    moments->Insert(0, moment);
    EXPECT_TRUE(sequence->momentKeyframes->AddKeyframe(1, 0, false, false, moments));
    Bind(moment, "event", RanMoment);
    Bind(sequence, "event_broadcast_message", HeardMessage);
    return sequence;
  }
};

TEST_F(EventsTest, EachTextIsOneBroadcastAndMomentsFollowTheMessages) {
  CSequence* sequence = Messenger({"one", "two", "three"});
  CSequenceInstance* sender = Play(sequence, 0.5f);
  CSequenceInstance* paused = Play(sequence, 0.5f);
  paused->Pause();
  m_world.fps = 15;  // two frames a step: the head passes 1 and 2 in one step
  StepSequences();
  EXPECT_EQ(m_world.broadcasts, (std::vector<std::string>{"sequence event/0/one", "sequence event/0/two",
                                                          "sequence event/0/three"}));
  EXPECT_EQ(m_world.heard_event_data, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(m_world.live_maps.empty()) << "each broadcast's map is gone after it";
  EXPECT_EQ(m_world.event_data, -1);
  const std::string to_sender = "message to " + std::to_string(sender->id);
  EXPECT_EQ(Calls(), (std::vector<std::string>{to_sender, to_sender, to_sender,
                                               "moment of " + std::to_string(sender->id)}))
      << "the paused instance hears nothing and queues nothing";
  // The next step passes neither keyframe.
  m_world.broadcasts.clear();
  StepSequences();
  EXPECT_TRUE(m_world.broadcasts.empty());
}

TEST_F(EventsTest, StepMethodsRunOnPlayingInstancesOnly) {
  CSequence* sequence = NewSequence(60);
  Bind(sequence, "event_step", RanStep);
  CSequenceInstance* playing = Play(sequence);
  Play(sequence)->Pause();
  CSequenceInstance* finished = Play(sequence);
  finished->finished = true;
  SequenceStepOverrides();
  SequenceBeginStepOverrides();  // an unbound member (-1) is skipped
  EXPECT_EQ(Calls(), (std::vector<std::string>{"step of " + std::to_string(playing->id)}));
  CallSequenceEvent(finished, kEventStep, kStepNormal);  // asked directly, no state is tested
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(EventsTest, SpriteMessagesWaitForTheirDispatch) {
  CSequence* frames = Messenger({"frame"});
  QueueSpriteMessageEvents(frames, 7, 60, 0, 1, 0, 3);
  EXPECT_TRUE(m_world.broadcasts.empty());
  DispatchSpriteMessageEvents();
  ClearSpriteMessageEventQueue();
  EXPECT_EQ(m_world.broadcasts, (std::vector<std::string>{"sprite event/7/frame"}));
  DispatchSpriteMessageEvents();
  EXPECT_EQ(m_world.broadcasts.size(), 1u);
}

}  // namespace
}  // namespace sequence
