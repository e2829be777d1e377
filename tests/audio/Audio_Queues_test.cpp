// Buffer sounds, queues and streams on the silent device: slots, durations, a queue playing its
// buffers back to back, and the queue events of finished and freed buffers.
#include "tests/audio/Audio_Playback_Fixture.h"
#include "tests/audio/Audio_Vorbis_Fixture.h"

namespace audio {
namespace {

class QueueTest : public PlaybackTest {
 protected:
  // p_frames mono 16-bit frames of p_value, kept by the fixture.
  const uint8_t* Samples(size_t p_frames, int16_t p_value) {
    // Growing the outer vector moves the inner ones, and a moved std::vector keeps its heap block,
    // so pointers returned earlier stay good while more buffers are added.
    m_pcm.emplace_back(p_frames, p_value);
    return reinterpret_cast<const uint8_t*>(m_pcm.back().data());
  }

  // Asks for the count first, because the call that fetches the events gets a bare pointer and no
  // size. With no events the fetch is skipped, since data() of an empty vector may be null.
  // Fetched events are gone from the library, so a second call returns only newer ones.
  std::vector<QueueEvent> TakeEvents() {
    int32_t count = 0;
    EXPECT_EQ(VVAL_QueueGetNumEvents(&count), AudioResult::Ok);
    std::vector<QueueEvent> events(static_cast<size_t>(count));
    if (count > 0) {
      EXPECT_EQ(VVAL_QueueGetEvents(events.data()), AudioResult::Ok);
    }
    return events;
  }

  // Owns the samples behind every pointer from Samples. It is destroyed with the fixture object,
  // after TearDown has shut playback down, so the memory outlasts the sounds made from it.
  std::vector<std::vector<int16_t>> m_pcm;
};

TEST_F(QueueTest, BufferSoundsTakeFreeSlotsAndCheckTheirData) {
  int32_t first = -1, second = -1, third = -1;
  // 88200 bytes are 44100 mono frames of two bytes, which at 44100 Hz last the one second checked
  // below.
  ASSERT_EQ(VVAL_BufferSoundCreate(Samples(44100, 1), 5, 2, 44100, 0, 88200, 0, &first), AudioResult::Ok);
  float seconds = 0;
  ASSERT_EQ(VVAL_AudioGetDuration(first, &seconds), AudioResult::Ok);
  EXPECT_EQ(seconds, 1.0f);
  ASSERT_EQ(VVAL_BufferSoundCreate(Samples(10, 1), 6, 2, 44100, 0, 20, 1, &second), AudioResult::Ok);
  int32_t host = -1;
  // Freeing hands back the host value given at creation, here 5, and opens the first slot while
  // the second sound keeps its own. The third sound therefore gets 100000, the first slot's index.
  ASSERT_EQ(VVAL_BufferSoundFree(first, &host), AudioResult::Ok);
  EXPECT_EQ(host, 5);
  ASSERT_EQ(VVAL_BufferSoundCreate(Samples(10, 1), 7, 2, 44100, 0, 20, 0, &third), AudioResult::Ok);
  EXPECT_EQ(third, 100000);

  int32_t refused = -1;
  // 88201 bytes end in the middle of a two-byte frame, so the creation is refused and the output
  // keeps its -1. Slots 0 and 1 are held by the third and second sounds, which makes slot 2 the
  // one to look at.
  EXPECT_EQ(VVAL_BufferSoundCreate(Samples(44101, 1), 8, 2, 44100, 0, 88201, 0, &refused),
            AudioResult::Failed);
  EXPECT_STREQ(VVAL_GetErrorString(), "Failed to buffer the given data\n");
  EXPECT_EQ(refused, -1);
  EXPECT_EQ(Sounds().buffer_sounds[2], nullptr) << "the refused sound's slot is free again";
  EXPECT_EQ(VVAL_BufferSoundFree(99999, &host), AudioResult::NoSuchHandle);
  int32_t count = -1;
  // A buffer sound is a valid argument here and counts as zero queued buffers, while an index that
  // names no sound is an error.
  EXPECT_EQ(VVAL_QueueGetNumBuffers(third, &count), AudioResult::Ok);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(VVAL_QueueGetNumBuffers(12345, &count), AudioResult::NoSuchHandle);
}

// Three buffers of 1000 frames, each a different level, play one after the other: every frame
// carries its buffer's level across both hand-overs, and silence follows (the mixer ends a
// sound on its last frame, which it does not mix).
TEST_F(QueueTest, AQueuePlaysItsBuffersBackToBackWithoutAGap) {
  // With float output the mixed samples can be compared directly, two floats per frame.
  m_device->format = uint32_t(SampleFormat::StereoFloat);
  int32_t queue = -1;
  ASSERT_EQ(VVAL_QueueCreate(2, 48000, 0, true, &queue), AudioResult::Ok);
  EXPECT_EQ(queue, 200000);
  const int16_t levels[3] = {8192, 16384, 4096};
  int32_t handles[3] = {};
  for (int32_t i = 0; i < 3; ++i)
    ASSERT_EQ(VVAL_QueueBuffer(queue, Samples(1000, levels[i]), 40 + i, 0, 2000, &handles[i]),
              AudioResult::Ok);
  // The first buffer gives the queue its voice and the later ones join it, so all three calls
  // return the same handle.
  EXPECT_EQ(handles[0], handles[1]);
  EXPECT_EQ(handles[1], handles[2]);
  int32_t queued = 0;
  ASSERT_EQ(VVAL_QueueGetNumBuffers(queue, &queued), AudioResult::Ok);
  EXPECT_EQ(queued, 3);
  EXPECT_EQ(Play(queue), handles[0] + 1) << "playing takes the queue's voice again";

  // 3840 frames are eight blocks of 480. The hand-overs at frames 1000 and 2000 fall inside the
  // blocks starting at 960 and 1920, so a buffer change in mid-block is covered too.
  std::vector<float> out(2 * 3840, 0.0f);
  for (int32_t done = 0; done < 3840; done += 480) {
    MixBlock(*m_device, out.data() + 2 * done, 480);
    AdvanceSources(*m_context, 480);
  }
  // Levels are compared with the first output sample, which keeps the mixer's overall gain out of
  // the check. Frame 1500 has to be 16384 / 8192 = 2 times that sample, and frame 2500 half of it.
  const float first_level = out[0];
  ASSERT_GT(first_level, 0.0f);
  for (int32_t frame = 0; frame < 2999; ++frame) {
    const float expected = first_level * float(levels[frame / 1000]) / float(levels[0]);
    ASSERT_NEAR(out[size_t(2 * frame)], expected, 1e-4) << "frame " << frame;
  }
  for (int32_t frame = 3000; frame < 3840; ++frame) ASSERT_EQ(out[size_t(2 * frame)], 0.0f) << frame;

  // The tick has to come first: it collects the due events and then updates playback.
  Tick();
  const std::vector<QueueEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 3u);
  // Events come in the order the buffers were queued. A shutting_down of 0 marks a buffer that was
  // played out, 1 one that was dropped with its queue.
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(events[size_t(i)].queue_id, queue);
    EXPECT_EQ(events[size_t(i)].buffer_id, 40 + i);
    EXPECT_EQ(events[size_t(i)].shutting_down, 0);
  }
  EXPECT_TRUE(TakeEvents().empty());
  for (const auto& sound : Sounds().buffer_sounds) EXPECT_EQ(sound, nullptr) << "finished buffers are freed";
}

TEST_F(QueueTest, FreeingAQueueReportsItsQueuedBuffers) {
  int32_t queue = -1, quiet = -1, handle = 0;
  ASSERT_EQ(VVAL_QueueCreate(2, 48000, 0, true, &queue), AudioResult::Ok);
  // The two queues differ only in the last argument, which decides whether events are reported.
  ASSERT_EQ(VVAL_QueueCreate(2, 48000, 0, false, &quiet), AudioResult::Ok);
  for (int32_t i = 0; i < 3; ++i)
    ASSERT_EQ(VVAL_QueueBuffer(queue, Samples(100, 1), i, 0, 200, &handle), AudioResult::Ok);
  ASSERT_EQ(VVAL_QueueBuffer(quiet, Samples(100, 1), 9, 0, 200, &handle), AudioResult::Ok);
  ASSERT_EQ(VVAL_QueueFree(queue), AudioResult::Ok);
  // No tick is needed here: freeing the queue reports its three unplayed buffers at once.
  const std::vector<QueueEvent> events = TakeEvents();
  ASSERT_EQ(events.size(), 3u);
  for (const QueueEvent& event : events) EXPECT_EQ(event.shutting_down, 1);
  ASSERT_EQ(VVAL_QueueFree(quiet), AudioResult::Ok);
  EXPECT_TRUE(TakeEvents().empty()) << "a queue without events reports nothing";
  for (const auto& sound : Sounds().buffer_sounds) EXPECT_EQ(sound, nullptr);
  EXPECT_EQ(VVAL_QueueFree(queue), AudioResult::NoSuchHandle);
}

TEST_F(QueueTest, AQueueKeepsItsVoiceUntilItFades) {
  int32_t queue = -1, first = 0, again = 0;
  ASSERT_EQ(VVAL_QueueCreate(2, 48000, 0, true, &queue), AudioResult::Ok);
  // One second of sound, far more than the two blocks run below, so the queue is still playing
  // when it is stopped.
  ASSERT_EQ(VVAL_QueueBuffer(queue, Samples(48000, 800), 1, 0, 96000, &first), AudioResult::Ok);
  const int32_t playing = Play(queue);
  ASSERT_NE(playing, -1);
  // The call itself still returns Ok, which Play checks; the refusal shows only in the -1 handle
  // and the log.
  int32_t second_play = Play(queue);
  EXPECT_EQ(second_play, -1);
  EXPECT_TRUE(LogHas("2:Error: Can only play one instance of each audio queue"));
  // The sound has to be under way before the stop, or there would be nothing to fade.
  RunBlocks(2);
  ASSERT_EQ(VVAL_AudioStop(playing), AudioResult::Ok);  // fades: the voice is stopping
  ASSERT_EQ(VVAL_QueueBuffer(queue, Samples(100, 1), 2, 0, 200, &again), AudioResult::Ok);
  EXPECT_NE(again, playing) << "a fading voice is not the queue's any more";
  EXPECT_EQ(VVAL_AudioSetPlaybackPosition(queue, 0.0f), AudioResult::NoSuchHandle);
}

// A change of the voice count frees every voice: a queue that had one takes a new voice the next
// time it is fed, and freeing it touches none of the old ones.
TEST_F(QueueTest, AQueueTakesANewVoiceAfterTheVoiceCountChanges) {
  int32_t queue = -1, before = 0, after = 0;
  ASSERT_EQ(VVAL_QueueCreate(2, 48000, 0, true, &queue), AudioResult::Ok);
  ASSERT_EQ(VVAL_QueueBuffer(queue, Samples(100, 1), 1, 0, 200, &before), AudioResult::Ok);
  ASSERT_EQ(VVAL_EngineSetNumVoices(4), AudioResult::Ok);
  ASSERT_TRUE(Sounds().voices.empty());
  ASSERT_EQ(VVAL_QueueBuffer(queue, Samples(100, 2), 2, 0, 200, &after), AudioResult::Ok);
  EXPECT_GT(after, before) << "a new voice, with a new handle";
  ASSERT_EQ(Sounds().voices.size(), 1u);
  EXPECT_EQ(Sounds().voices[0]->sound_id, queue);
  ASSERT_EQ(VVAL_QueueFree(queue), AudioResult::Ok);
  // Only the last event is checked, so the test leaves open whether the buffer lost with the old
  // voice is reported as well.
  const std::vector<QueueEvent> events = TakeEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().buffer_id, 2) << "the buffer queued on the new voice is reported when freed";
  EXPECT_EQ(events.back().shutting_down, 1);
}

// Without a voice to be had the buffer is not queued: no buffer sound is left behind pointing into
// the runner's buffer, which the runner keeps no use count on after the refusal.
TEST_F(QueueTest, AQueueBufferWithoutAVoiceLeavesNoBufferSound) {
  // The odd start value shows that a refused call does not write to its output.
  int32_t queue = -1, handle = -7;
  ASSERT_EQ(VVAL_QueueCreate(2, 48000, 0, true, &queue), AudioResult::Ok);
  ASSERT_EQ(VVAL_EngineSetNumVoices(0), AudioResult::Ok);
  EXPECT_EQ(VVAL_QueueBuffer(queue, Samples(100, 1), 3, 0, 200, &handle), AudioResult::Failed);
  EXPECT_STREQ(VVAL_GetErrorString(), "Failed to reserve a voice for an audio queue\n");
  EXPECT_EQ(handle, -7);
  for (const auto& sound : Sounds().buffer_sounds) EXPECT_EQ(sound, nullptr);
  int32_t count = -1;
  ASSERT_EQ(VVAL_AudioGetCount(&count), AudioResult::Ok);
  EXPECT_EQ(count, 1) << "the queue alone";
}

TEST_F(QueueTest, StreamsReadTheirFileAndPlayThroughTheDecoders) {
  int32_t stream = -1;
  const std::string path = VorbisPath(kLoopSine);
  ASSERT_EQ(VVAL_StreamCreate(path.c_str(), &stream), AudioResult::Ok);
  // Each kind of sound has its own index range: buffer sounds start at 100000, queues at 200000,
  // streams at 300000.
  EXPECT_EQ(stream, 300000);
  float seconds = 0;
  ASSERT_EQ(VVAL_AudioGetDuration(stream, &seconds), AudioResult::Ok);
  EXPECT_NEAR(seconds, 1.0, 1e-3);
  int32_t type = -1;
  ASSERT_EQ(VVAL_AudioGetType(stream, &type), AudioResult::Ok);
  EXPECT_EQ(type, 1);
  const int32_t handle = Play(stream);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(Audio_GetNoiseFromId(handle)->decoded, 1);
  // The fixture's decoders have no threads, so the pool is updated by hand before each block to
  // give the mixer data. Six blocks of 1600 frames at 48 kHz are 0.2 seconds, well past the 0.05
  // asked for below.
  for (int32_t i = 0; i < 6; ++i) {
    AudioEngineState::Get()->GetDecoderPool().UpdateAll();
    RunBlocks(1);
  }
  EXPECT_GT(Position(handle), 0.05f) << "decoded data reached the source";
  // Freeing a stream also ends the voice playing it, so the old handle no longer finds anything.
  ASSERT_EQ(VVAL_StreamFree(stream), AudioResult::Ok);
  EXPECT_EQ(Audio_GetNoiseFromId(handle), nullptr);
  EXPECT_EQ(VVAL_StreamFree(stream), AudioResult::NoSuchHandle);
}

}  // namespace
}  // namespace audio
