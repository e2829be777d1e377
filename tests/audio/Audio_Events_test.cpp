/*
 * Follows a source's end to the event the game receives. Register opens an event for a source,
 * reaching the end or stopping makes it due, and CollectDue moves due events to the output, which
 * the reader empties. Blocks of 1600 frames are run by hand, so each end falls into a known block.
 * A source may have several open events at once; they are served oldest first, which lets a source
 * be reused before its last event is collected.
 */
#include <gtest/gtest.h>

#include "runner/audio/Audio_Host.h"
#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

using PlaybackEnd = SilentDeviceTest;

// Collects the due events as a tick does and returns them.
std::vector<SourceEvent> Collect() {
  SourceEventQueue& events = *Library().events;
  events.CollectDue();
  std::vector<SourceEvent> out(events.GetOutput().begin(), events.GetOutput().end());
  // Emptied after copying, so the next call returns just the events that came due in between.
  events.GetOutput().clear();
  return out;
}

TEST_F(PlaybackEnd, AQueuedBufferPlaysToItsEndAndRaisesOneEvent) {
  const uint32_t source = NewSource();
  const uint32_t buffer = NewBuffer(4000);  // two and a half blocks
  vvalSourceQueueBuffers(source, 1, &buffer);
  Library().events->Register(source, 400001, 7);
  vvalSourcePlay(source);

  // Two blocks reach frame 3200 of 4000; the third would run to 4800 and so contains the end.
  RunBlocks(2);
  EXPECT_EQ(State(source), SourceState::Playing);
  EXPECT_EQ(Geti(source, SourceParam::SampleOffset), 3200);
  EXPECT_TRUE(Collect().empty()) << "nothing ended yet";

  RunBlocks(1);
  EXPECT_EQ(State(source), SourceState::Stopped);
  const std::vector<SourceEvent> ended = Collect();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].GetNoiseId(), 400001);
  EXPECT_EQ(ended[0].GetSoundId(), 7);
  EXPECT_FALSE(ended[0].GetStopped()) << "it reached its end";

  RunBlocks(3);
  EXPECT_TRUE(Collect().empty()) << "exactly one event";
}

TEST_F(PlaybackEnd, TheGamesFadingStopAndTheDevicesStopMakeOneFlaggedEvent) {
  const uint32_t source = NewSource();
  const uint32_t buffer = NewBuffer(48000);
  vvalSourcei(source, SourceParam::Buffer, int32_t(buffer));
  Library().events->Register(source, 400002, 3);
  vvalSourcePlay(source);
  RunBlocks(1);

  int32_t stopped = -1;
  vvalSourceStop(source, &stopped);
  // Zero means that the source has not stopped yet: it fades out during the next block.
  ASSERT_EQ(stopped, 0);
  // The request flags the open event, so the device's later stop completes that same event instead
  // of adding a second one.
  Library().events->MarkStopped(source);
  Library().events->MarkStopped(source);  // a second request adds nothing
  RunBlocks(1);                           // the device finishes the fade and stops it
  ASSERT_EQ(State(source), SourceState::Stopped);
  const std::vector<SourceEvent> ended = Collect();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].GetStopped());
  RunBlocks(1);
  EXPECT_TRUE(Collect().empty());
}

TEST_F(PlaybackEnd, ASourceReusedForTheNextSoundKeepsItsEventsInOrder) {
  const uint32_t source = NewSource();
  // Exactly one block long, so the source has stopped after a single RunBlocks call.
  const uint32_t first = NewBuffer(1600);
  const uint32_t second = NewBuffer(48000);
  vvalSourcei(source, SourceParam::Buffer, int32_t(first));
  Library().events->Register(source, 400001, 1);
  vvalSourcePlay(source);
  RunBlocks(1);  // the first sound ends in this block
  ASSERT_EQ(State(source), SourceState::Stopped);

  vvalSourcei(source, SourceParam::Buffer, int32_t(second));
  // The first sound's event has not been collected yet, so the source now has two open events. The
  // stop already seen must go to the older one, 400001, and not to the sound that is still
  // playing.
  Library().events->Register(source, 400002, 2);
  vvalSourcePlay(source);
  RunBlocks(1);
  std::vector<SourceEvent> ended = Collect();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].GetNoiseId(), 400001);

  // Shut-down delivers what is still open, flagged as stopped.
  Library().events->CollectAll();
  std::deque<SourceEvent>& output = Library().events->GetOutput();
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output.front().GetNoiseId(), 400002);
  EXPECT_TRUE(output.front().GetStopped());
}

TEST(SourceEvents, StopsOfSourcesWithoutOpenEventsAreIgnored) {
  SourceEventQueue events;
  std::vector<int32_t> stopped = {5, 5, 6};
  events.OnSourcesStopped(stopped);
  // The queue empties the list it is given, whether or not a stop matched an event.
  EXPECT_TRUE(stopped.empty());
  events.Register(5, 400010, 1);
  events.Register(5, 400011, 2);
  // The third stop finds no open event and is dropped; it may not be saved up for a later
  // registration.
  stopped = {5, 5, 5};
  events.OnSourcesStopped(stopped);  // two open events: two due entries at most
  events.CollectDue();
  ASSERT_EQ(events.GetOutput().size(), 2u);
  EXPECT_EQ(events.GetOutput()[0].GetNoiseId(), 400010);
  EXPECT_EQ(events.GetOutput()[1].GetNoiseId(), 400011);
}

}  // namespace
}  // namespace audio
