/*
 * Exercises the pool of buffer queues and the two chunks each queue passes between a decoder and a
 * playing source. The Decode helper plays the decoder: it takes a free chunk, fills it with
 * silence and submits it, while RunBlocks makes the mixer consume what was submitted. Reference
 * counts steer the cycle, since chunks are handed out only while both the decoding task and a
 * source hold the queue. The remaining cases cover flushing, pool growth and shrinking, the pool
 * size per voice count and the choice of sample format.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runner/audio/Audio_Host.h"
#include "tests/audio/Audio_Fixture.h"

namespace audio {
namespace {

using BufferQueues = SilentDeviceTest;

// Fills a free chunk with p_frames mono 16-bit frames at 48 kHz and submits it.
bool Decode(BufferQueue& r_queue, uint32_t p_frames, uint64_t p_stream_frame) {
  AudioChunk* chunk = r_queue.TakeFree();
  if (chunk == nullptr) return false;
  chunk->SetFormat(48000, 1, 2);
  std::memset(chunk->WritePointer(), 0, p_frames * 2);
  // The marker ties the chunk's first byte to its frame in the whole stream, so a position can
  // still be told after earlier chunks were recycled.
  chunk->AddMarker(0, p_stream_frame);
  chunk->AddUsed(p_frames * 2);
  r_queue.SubmitFilled(chunk);
  return true;
}

TEST_F(BufferQueues, ADecodedSoundStreamsThroughBothChunksToItsEnd) {
  BufferQueuePool pool;
  BufferQueue& queue = *pool.Acquire();
  queue.AddRef();  // the decoding task
  EXPECT_EQ(queue.TakeFree(), nullptr) << "no free chunk while only the task holds the queue";

  const uint32_t source = NewSource();
  // Attaching the queue takes the second reference, which is what lets TakeFree hand out chunks
  // below.
  vvalSourcep(source, SourceParam::BufferQueue, &queue);
  vvalSourcei(source, SourceParam::SourceType, int32_t(SourceType::Streaming));
  EXPECT_EQ(queue.GetRefCount(), 2);
  Library().events->Register(source, 400001, 4);
  vvalSourcePlay(source);

  ASSERT_TRUE(Decode(queue, 2000, 0));
  ASSERT_TRUE(Decode(queue, 2000, 2000));
  EXPECT_FALSE(Decode(queue, 10, 4000)) << "both chunks are out";
  RunBlocks(1);
  EXPECT_EQ(State(source), SourceState::Playing);
  EXPECT_EQ(Geti(source, SourceParam::BuffersQueued), 2);

  // A block is 1600 frames, so 3200 uses up the first chunk's 2000 and stands 1200 into the
  // second, whose marker is 2000.
  RunBlocks(1);  // 3200 frames: the first chunk is played and comes back free
  EXPECT_EQ(Geti(source, SourceParam::BuffersQueued), 1);
  float seconds = 0;
  vvalGetSourcef(source, SourceParam::SecOffset, &seconds);
  EXPECT_NEAR(seconds, 3200.0 / 48000, 1e-6) << "positions count from the stream's start";
  ASSERT_TRUE(Decode(queue, 100, 4000));
  EXPECT_EQ(queue.GetRefCount(), 2);

  RunBlocks(1);  // 4800 of 4100 frames: played out
  EXPECT_EQ(State(source), SourceState::Stopped);
  EXPECT_EQ(queue.GetRefCount(), 1) << "the source let go of the queue";
  Library().events->CollectDue();
  ASSERT_EQ(Library().events->GetOutput().size(), 1u);
  EXPECT_FALSE(Library().events->GetOutput().front().GetStopped());

  // A chunk the decoder submits now goes straight back free.
  AudioChunk* late = const_cast<AudioChunk*>(&queue.Chunk(0));
  // Gives the chunk a non-zero size, so that the zero checked below proves that submitting emptied
  // it.
  late->AddUsed(8);
  queue.SubmitFilled(late);
  EXPECT_EQ(queue.TakeFilled(), nullptr);
  EXPECT_EQ(late->used, 0u);

  const size_t available = pool.AvailableCount();
  queue.Release();  // the task ends: the queue is reset and available again
  EXPECT_EQ(pool.AvailableCount(), available + 1);
  EXPECT_EQ(queue.GetRefCount(), 0);
}

TEST_F(BufferQueues, FlushFreesFilledChunksAndThePoolGrowsOnDemand) {
  BufferQueuePool pool;
  EXPECT_EQ(pool.OwnedCount(), 64u);
  std::vector<BufferQueue*> taken;
  for (int i = 0; i < 65; ++i) taken.push_back(pool.Acquire());
  EXPECT_EQ(pool.OwnedCount(), 65u) << "the 65th queue is new and owned by the pool";
  EXPECT_EQ(pool.AvailableCount(), 0u);

  BufferQueue& queue = *taken[0];
  // Two references stand in for the task and the source; with one, TakeFree would return null.
  queue.AddRef();
  queue.AddRef();
  ASSERT_TRUE(Decode(queue, 16, 0));
  ASSERT_TRUE(Decode(queue, 16, 16));
  queue.Flush();
  EXPECT_EQ(queue.TakeFilled(), nullptr);
  AudioChunk* a = queue.TakeFree();
  AudioChunk* b = queue.TakeFree();
  ASSERT_TRUE(a != nullptr && b != nullptr);
  EXPECT_EQ(a->used + b->used, 0u);
  EXPECT_TRUE(a->markers.empty() && b->markers.empty());
  queue.ReturnEmpty(a);
  queue.ReturnByBufferId(b->buffer_id);
  EXPECT_NE(queue.TakeFree(), nullptr);

  // Shrinks the pool although all 65 queues are still acquired, so the pointers in taken must not
  // be used from here on.
  pool.Resize(16);
  EXPECT_EQ(pool.OwnedCount(), 16u);
  EXPECT_EQ(pool.AvailableCount(), 16u);
  EXPECT_EQ(m_context->buffers.size(), 32u) << "each queue keeps two device buffers";
}

TEST(BufferQueuePoolSize, FollowsTheVoiceCount) {
  struct Case {
    int32_t voices;
    size_t queues;
  };
  // Half the voices, rounded down, but at least 32 unless there are fewer voices than that: 200
  // gives 100, 40 gives 32 instead of 20, and 8 gives 8.
  const Case cases[] = {{128, 64}, {64, 32}, {65, 32}, {200, 100}, {40, 32}, {32, 32}, {8, 8}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(BufferQueuePool::SizeForVoices(c.voices), c.queues) << c.voices;
}

TEST_F(BufferQueues, ChunkFormatsComeFromChannelsAndSampleSize) {
  AudioChunk chunk;
  chunk.SetFormat(44100, 2, 4);
  EXPECT_EQ(chunk.format, int32_t(SampleFormat::StereoFloat));
  EXPECT_EQ(chunk.rate, 44100);
  const LoggingFunctions logging{CaptureLog};
  ASSERT_EQ(VVAL_SetLoggingFunctions(&logging), AudioResult::Ok);
  CapturedLog().clear();
  // Three channels match no sample format, so the call logs an error.
  chunk.SetFormat(22050, 3, 2);
  EXPECT_EQ(CapturedLog(), "2:Error: Failed to set buffer format\n");
  EXPECT_EQ(chunk.format, int32_t(SampleFormat::StereoFloat)) << "the format is kept";
}

}  // namespace
}  // namespace audio
