/*
 * Drives sources, buffers and the listener through the device layer's calls and checks the states,
 * stored values and errors that result. Time passes only in RunBlocks, 1600 frames a block, so a
 * source waiting for data changes state there and not when a buffer is queued. Many checks look
 * past the calls into the context's own records, such as the play set or a source's target gain. A
 * refused call is followed by a read of vvalGetError before the next call, so that each error is
 * matched to its cause.
 */
#include <gtest/gtest.h>

#include "runner/audio/Audio.h"
#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

using Sources = SilentDeviceTest;

TEST_F(Sources, PlayWaitsForDataThenTheNextBlockStartsIt) {
  const uint32_t source = NewSource();
  EXPECT_EQ(State(source), SourceState::Initial);
  vvalSourcePlay(source);
  EXPECT_EQ(State(source), SourceState::Waiting);
  // The pending state holds what the source will become once it has data; it goes back to 0 when
  // that has happened.
  EXPECT_EQ(Geti(source, SourceParam::PendingState), int32_t(SourceState::Playing));
  EXPECT_EQ(RunBlocks(1), 1);
  EXPECT_EQ(State(source), SourceState::Waiting) << "no data yet";

  const uint32_t buffer = NewBuffer(48000);
  vvalSourceQueueBuffers(source, 1, &buffer);
  EXPECT_EQ(Geti(source, SourceParam::BuffersQueued), 1);
  // Queueing alone starts nothing. This block finds the data, starts the source and already plays
  // its 1600 frames.
  RunBlocks(1);
  EXPECT_EQ(State(source), SourceState::Playing);
  EXPECT_EQ(Geti(source, SourceParam::PendingState), 0);
  EXPECT_EQ(Geti(source, SourceParam::SampleOffset), 1600) << "one block played";
  vvalSourcePlay(source);
  EXPECT_EQ(State(source), SourceState::Playing) << "play of a playing source changes nothing";
}

TEST_F(Sources, PausingAWaitingSourceKeepsItPausedWhenDataArrives) {
  const uint32_t source = NewSource();
  vvalSourcePlay(source);
  // The pause replaces the pending Playing with Paused, so the data arriving later finds a source
  // that must stay still.
  vvalSourcePause(source);
  EXPECT_EQ(Geti(source, SourceParam::PendingState), int32_t(SourceState::Paused));
  const uint32_t buffer = NewBuffer(4800);
  vvalSourceQueueBuffers(source, 1, &buffer);
  RunBlocks(2);
  EXPECT_EQ(State(source), SourceState::Paused);
  EXPECT_FALSE(m_context->play_set.contains(FindSource(*m_context, source)));
  EXPECT_EQ(Geti(source, SourceParam::SampleOffset), 0) << "a paused source does not move";
  // The data is there by now, so play takes effect at once, without waiting for a block, and puts
  // the source back into the play set.
  vvalSourcePlay(source);
  EXPECT_EQ(State(source), SourceState::Playing);
  EXPECT_TRUE(m_context->play_set.contains(FindSource(*m_context, source)));
}

TEST_F(Sources, FadingStopGoesThroughStoppingAndIgnoresGainUntilStopped) {
  const uint32_t source = NewSource();
  const uint32_t buffer = NewBuffer(48000);
  vvalSourcei(source, SourceParam::Buffer, int32_t(buffer));
  vvalSourcePlay(source);
  RunBlocks(1);
  ASSERT_EQ(State(source), SourceState::Playing);

  vvalSourcei(source, SourceParam::Buffer, int32_t(buffer));
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue) << "no buffer change while playing";

  // The output tells how the stop went: 0 means a fade has begun, 1 that the source stopped at
  // once, and an untouched -1 that it was stopped already.
  int32_t stopped = -1;
  vvalSourceStop(source, &stopped);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(State(source), SourceState::Stopping);
  // The fade works by a target gain of 0. Accepting 1.0 here would bring the sound back up in the
  // middle of its stop.
  vvalSourcef(source, SourceParam::Gain, 1.0f);
  EXPECT_EQ(FindSource(*m_context, source)->target_gain, 0.0f) << "gain is ignored while stopping";
  vvalSourcePause(source);
  EXPECT_EQ(State(source), SourceState::Stopping) << "a fading source keeps fading";
  // One block is enough to finish the fade. The source then lets go of its buffer and its type,
  // which is why the buffer is set again for the next part.
  RunBlocks(1);
  EXPECT_EQ(State(source), SourceState::Stopped);
  EXPECT_EQ(Geti(source, SourceParam::SourceType), int32_t(SourceType::Undetermined));
  EXPECT_EQ(Geti(source, SourceParam::Buffer), 0);

  // Stops that end at once: a paused source, a waiting one; a stopped one is left alone.
  vvalSourcei(source, SourceParam::Buffer, int32_t(buffer));
  vvalSourcePlay(source);
  RunBlocks(1);
  vvalSourcePause(source);
  stopped = -1;
  vvalSourceStop(source, &stopped);
  EXPECT_EQ(stopped, 1);
  // The stop before this took the buffer away, so play leaves the source waiting, and a waiting
  // source has nothing to fade.
  vvalSourcePlay(source);
  stopped = -1;
  vvalSourceStop(source, &stopped);
  EXPECT_EQ(stopped, 1);
  stopped = -1;
  vvalSourceStop(source, &stopped);
  EXPECT_EQ(stopped, -1);
  EXPECT_EQ(State(source), SourceState::Stopped);
}

TEST_F(Sources, StopImmediateAndFlush) {
  const uint32_t source = NewSource();
  const uint32_t buffer = NewBuffer(48000);
  vvalSourceQueueBuffers(source, 1, &buffer);
  vvalSourcePlay(source);
  RunBlocks(1);
  // Flushing drops the queued data but keeps the intent: a playing source goes back to waiting,
  // with Playing as its pending state.
  vvalSourceFlush(source);
  EXPECT_EQ(State(source), SourceState::Waiting);
  EXPECT_EQ(Geti(source, SourceParam::PendingState), int32_t(SourceState::Playing));
  EXPECT_EQ(Geti(source, SourceParam::BuffersQueued), 0);
  EXPECT_EQ(Geti(source, SourceParam::Buffer), 0);
  // The flush released the buffer, so the same one can be queued again.
  vvalSourceQueueBuffers(source, 1, &buffer);
  RunBlocks(1);
  EXPECT_EQ(State(source), SourceState::Playing) << "new data starts it in its old state";
  // Unlike the fading stop, this one reaches Stopped and leaves the play set without a block being
  // mixed.
  vvalSourceStopImmediate(source);
  EXPECT_EQ(State(source), SourceState::Stopped);
  EXPECT_TRUE(m_context->play_set.empty());
  vvalSourceFlush(999);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidName);
}

TEST_F(Sources, ParameterChecksRefuseAndKeepTheValue) {
  const uint32_t source = NewSource();
  struct Case {
    SourceParam param;
    float bad;
    float good;
  };
  // Each bad value lies outside its parameter's range, such as 361 for an angle in degrees or a
  // negative distance, and each good one inside it.
  const Case cases[] = {
      {SourceParam::ConeInnerAngle, 361, 90},   {SourceParam::ConeOuterAngle, -1, 180},
      {SourceParam::Pitch, -0.5f, 2},           {SourceParam::Gain, -1, 0.5f},
      {SourceParam::MinGain, 1.5f, 0.25f},      {SourceParam::MaxGain, -0.1f, 0.75f},
      {SourceParam::ReferenceDistance, -1, 3},  {SourceParam::RolloffFactor, -2, 0.5f},
      {SourceParam::ConeOuterGain, 2, 0.5f},    {SourceParam::MaxDistance, -5, 50},
      {SourceParam::DopplerFactor, 1.5f, 0.5f},
  };
  // The good value goes in first, so the bad one has something known to leave untouched.
  for (const Case& c : cases) {
    vvalSourcef(source, c.param, c.good);
    ASSERT_EQ(vvalGetError(), DeviceError::None);
    vvalSourcef(source, c.param, c.bad);
    EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue) << int(c.param);
    // The context keeps its own copy of the error, which is still there after vvalGetError has
    // been read.
    EXPECT_EQ(m_context->error, DeviceError::InvalidValue);
    float value = -1;
    vvalGetSourcef(source, c.param, &value);
    // A new gain is stored as the target, so that field is compared instead of the queried value.
    if (c.param == SourceParam::Gain) value = FindSource(*m_context, source)->target_gain;
    EXPECT_EQ(value, c.good) << int(c.param);
  }
  // Looping is an integer parameter: the float call refuses the name itself, while the integer
  // call accepts the name and refuses the value 2.
  vvalSourcef(source, SourceParam::Looping, 1);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidEnum);
  vvalSourcei(source, SourceParam::Looping, 2);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);
  vvalSourcei(source, SourceParam::SourceType, 0x1234);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);
  // Gain is a single number, so the calls taking three floats or a pointer refuse it as a wrong
  // parameter.
  vvalSource3f(source, SourceParam::Gain, 1, 2, 3);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidEnum);
  vvalSourcep(source, SourceParam::Gain, nullptr);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidEnum);
  vvalSourcep(12345, SourceParam::Bus, nullptr);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidName);
  vvalDistanceModel(0xD009);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);

  // Queries: null output, unknown source; integers of huge floats saturate.
  vvalGetSourcei(source, SourceParam::State, nullptr);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);
  int32_t value = 0;
  vvalGetSourcei(4242, SourceParam::State, &value);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidName);
  // 3.4e38 is far above the largest 32-bit integer, and converting it directly would be undefined
  // in C++, so the integer query answers INT32_MAX.
  vvalSourcef(source, SourceParam::MaxDistance, 3.4e38f);
  EXPECT_EQ(Geti(source, SourceParam::MaxDistance), INT32_MAX);
  // -1 means that the source follows no master. A number that names no source is refused as a
  // master.
  EXPECT_EQ(Geti(source, SourceParam::SyncMaster), -1);
  vvalSourcei(source, SourceParam::SyncMaster, 999);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);
}

TEST_F(Sources, OffsetsAndLoopPointsAreCappedByTheBuffer) {
  const uint32_t source = NewSource();
  // 1000 frames at 1000 Hz make one frame a millisecond, so 0.4 seconds is frame 400.
  const uint32_t buffer = NewBuffer(1000, 1000);
  vvalSourcei(source, SourceParam::Buffer, int32_t(buffer));
  // 5 seconds would be frame 5000, which is capped at the buffer's 1000 frames.
  vvalSourcef(source, SourceParam::SecOffset, 5.0f);
  EXPECT_EQ(FindSource(*m_context, source)->sample_offset, 1000u);
  // A fractional frame is cut off, not rounded: 250.9 becomes 250.
  vvalSourcef(source, SourceParam::SampleOffset, 250.9f);
  EXPECT_EQ(FindSource(*m_context, source)->sample_offset, 250u);
  // This is too large for an integer frame number, and the cap has to hold all the same.
  vvalSourcef(source, SourceParam::SecOffset, 1e30f);
  EXPECT_EQ(FindSource(*m_context, source)->sample_offset, 1000u);

  // Loop points are set through the source but stored in the buffer it holds, so the buffer's
  // record is what gets checked.
  Buffer& record = *FindBuffer(*m_context, buffer);
  vvalSourced(source, SourceParam::LoopStart, 0.4);
  EXPECT_EQ(record.loop_start, 400u);
  vvalSourced(source, SourceParam::LoopEnd, 0.0);
  EXPECT_EQ(record.loop_end, 1000u) << "0 stands for the whole buffer";
  // 0.3 seconds is frame 300, before the loop start at 400, so the end is moved to 401.
  vvalSourced(source, SourceParam::LoopEnd, 0.3);
  EXPECT_EQ(record.loop_end, 401u) << "never at or before the loop start";
  // Frame 9000 is cut to 401 - 1 = 400. Together the two limits keep the loop at least one frame
  // long.
  vvalSourced(source, SourceParam::LoopStart, 9.0);
  EXPECT_EQ(record.loop_start, 400u) << "capped one before the loop end";
  EXPECT_EQ(BufferLoopLength(record), 1u);
}

TEST_F(Sources, BufferDataChecksSizeAndFormat) {
  uint32_t id = 0;
  vvalGenBuffers(1, &id);
  const int16_t samples[4] = {};
  // A Stereo16 frame is two samples of two bytes, so 5 bytes hold one frame and a stray byte.
  vvalBufferData(id, uint32_t(SampleFormat::Stereo16), samples, 5, 48000);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue) << "not a whole frame";
  // 8 bytes are one whole four-channel frame, so it is the format that is refused here and not the
  // size.
  vvalBufferData(id, uint32_t(SampleFormat::Quad16), samples, 8, 48000);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidEnum);
  vvalBufferData(id, uint32_t(SampleFormat::Stereo16), samples, 0, 48000);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);
  vvalBufferData(0, uint32_t(SampleFormat::Stereo16), samples, 8, 48000);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);
  vvalBufferData(id, uint32_t(SampleFormat::Stereo16), samples, 8, 48000);
  EXPECT_EQ(vvalGetError(), DeviceError::None);
  // 8 bytes at 4 bytes a frame.
  EXPECT_EQ(FindBuffer(*m_context, id)->total_frames, 2u);
  EXPECT_TRUE(vvalIsBuffer(id));
  EXPECT_FALSE(vvalIsBuffer(0));

  // A buffer a source holds is not freed under it.
  const uint32_t source = NewSource();
  vvalSourceQueueBuffers(source, 1, &id);
  // The source's queue still refers to the buffer, so the delete fails and the id stays valid.
  vvalDeleteBuffers(1, &id);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidOperation);
  EXPECT_TRUE(vvalIsBuffer(id));
  const uint32_t other = NewSource();
  vvalSourceQueueBuffers(other, 1, &id);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidOperation) << "a buffer sits in one queue only";
  EXPECT_EQ(Geti(other, SourceParam::BuffersQueued), 0);
}

TEST_F(Sources, DeletedRecordsAreReusedWithTheirOldIds) {
  uint32_t ids[3];
  vvalGenSources(3, ids);
  // Ids count from 1.
  EXPECT_EQ(ids[0], 1u);
  EXPECT_EQ(ids[2], 3u);
  vvalDeleteSources(1, &ids[1]);
  EXPECT_EQ(FindSource(*m_context, 2), nullptr);
  // Setting a float on an id without a source is ignored silently, unlike the pointer call and the
  // queries, which report InvalidName.
  vvalSourcef(2, SourceParam::Pitch, 3.0f);  // names no source: nothing happens
  EXPECT_EQ(vvalGetError(), DeviceError::None);
  uint32_t again = 0;
  vvalGenSources(1, &again);
  // The freed id 2 is handed out again before the count goes on to 4.
  EXPECT_EQ(again, 2u);
  vvalGenSources(1, &again);
  EXPECT_EQ(again, 4u);
}

TEST_F(Sources, SyncGroupStartsInTheBlockWhereTheLastMemberHasData) {
  const uint32_t master = NewSource();
  const uint32_t member = NewSource();
  // Linked sources start together: the master has data before the first block, yet it waits until
  // the member has some too.
  vvalSourcei(member, SourceParam::SyncMaster, int32_t(master));
  EXPECT_EQ(Geti(member, SourceParam::SyncMaster), int32_t(master));
  vvalSourcePlay(master);
  vvalSourcePlay(member);
  const uint32_t first = NewBuffer(48000);
  vvalSourceQueueBuffers(master, 1, &first);
  RunBlocks(1);
  EXPECT_EQ(State(master), SourceState::Waiting) << "the member has no data yet";
  const uint32_t second = NewBuffer(48000);
  vvalSourceQueueBuffers(member, 1, &second);
  RunBlocks(1);
  EXPECT_EQ(State(master), SourceState::Playing);
  EXPECT_EQ(State(member), SourceState::Playing);
  // Equal offsets show that both began in the same block; a source started one block earlier would
  // be 1600 frames ahead.
  EXPECT_EQ(Geti(master, SourceParam::SampleOffset), Geti(member, SourceParam::SampleOffset));

  vvalSourcei(member, SourceParam::SyncMaster, int32_t(member));  // linking to itself unlinks
  EXPECT_EQ(Geti(member, SourceParam::SyncMaster), -1);
  EXPECT_TRUE(FindSource(*m_context, master)->sync_members.empty());
}

TEST_F(Sources, ListenerValuesAreChecked) {
  vvalListenerf(SourceParam::Gain, -1);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidValue);
  vvalListenerf(SourceParam::Gain, 0.5f);
  EXPECT_EQ(m_context->listener_gain, 0.5f);
  // Direction belongs to sources, so the listener refuses the parameter whatever its values are.
  vvalListener3f(SourceParam::Direction, 0, 0, 0);
  EXPECT_EQ(vvalGetError(), DeviceError::InvalidEnum);
  // The first three floats are the direction the listener faces and the last three its up
  // direction, so the 1 at index 5 lands in listener_up[2].
  const float orientation[6] = {1, 0, 0, 0, 0, 1};
  vvalListenerfv(SourceParam::Orientation, orientation);
  EXPECT_EQ(m_context->listener_at[0], 1.0f);
  EXPECT_EQ(m_context->listener_up[2], 1.0f);
}

}  // namespace
}  // namespace audio
