// Decoding tasks on the decoder pool, the engine state and its debug output buffer.
#include <chrono>
#include <thread>

#include "tests/audio/Audio_Fixture.h"
#include "tests/audio/Audio_Vorbis_Fixture.h"

namespace audio {
namespace {

// Runs the decoder pool on the test's own thread, so each UpdateAll is one step whose effect can
// be checked before the next.
class DecoderTest : public SilentDeviceTest {
 protected:
  void SetUp() override {
    SilentDeviceTest::SetUp();
    CapturedLog().clear();
    LoggingFunctions logging{CaptureLog};
    ASSERT_EQ(VVAL_SetLoggingFunctions(&logging), AudioResult::Ok);
    m_data = ReadVorbis(kLoopSine);
    m_engine = &AudioEngineState::Create(0);  // no threads: UpdateAll runs the workers here
  }
  void TearDown() override {
    // Sources let go of their queues before the pool that owns them goes.
    for (Source* source : m_context->sources) ReleaseSourceBufferQueue(*source);
    AudioEngineState::Destroy();
    SilentDeviceTest::TearDown();
  }

  // The setup points into m_data without copying it, so the bytes have to outlive the tasks. The
  // noise id is the key by which PostMessage finds a task later.
  DecodingTaskSetup Setup(int32_t p_noise_id, uint32_t p_source) {
    DecodingTaskSetup setup;
    setup.sound_name = "snd_test";
    setup.data = m_data.data();
    setup.size = m_data.size();
    setup.source_id = p_source;
    setup.noise_id = p_noise_id;
    return setup;
  }
  DecoderPool& Pool() { return m_engine->GetDecoderPool(); }

  std::vector<uint8_t> m_data;
  AudioEngineState* m_engine = nullptr;
};

// An instance offset below 0 means none was given, and the sound's own offset applies. An offset
// of 0 does count as given: it overrides 2.5 and, since the stream starts there anyway, adds no
// Position message. That gives three messages for a start at 0 and four otherwise.
TEST_F(DecoderTest, TasksStartWithTheLoopAndPositionMessages) {
  struct Case {
    double instance_offset, sound_offset;
    size_t messages;
    double seek;
  };
  const Case cases[] = {{-1.0, 2.5, 4, 2.5}, {0.0, 2.5, 3, 0.0}, {1.5, 2.5, 4, 1.5}, {-1.0, 0.0, 3, 0.0}};
  for (const Case& c : cases) {
    DecodingTaskSetup setup = Setup(400001, NewSource());
    setup.loop = true;
    setup.loop_start = 0.25;
    setup.instance_offset = c.instance_offset;
    setup.sound_start_offset = c.sound_offset;
    DecodingTask task(setup);
    const auto& messages = task.GetMessages();
    ASSERT_EQ(messages.size(), c.messages) << c.instance_offset;
    EXPECT_EQ(messages[0].kind, DecoderMessageKind::Loop);
    EXPECT_EQ(messages[0].value, 1.0);
    EXPECT_EQ(messages[1].kind, DecoderMessageKind::LoopStart);
    EXPECT_EQ(messages[1].value, 0.25);
    EXPECT_EQ(messages[2].kind, DecoderMessageKind::LoopEnd);
    if (c.messages == 4) {
      EXPECT_EQ(messages[3].kind, DecoderMessageKind::Position);
      EXPECT_EQ(messages[3].value, c.seek);
    }
    // The constructor also hands the queue to the source, so two holders exist before the task
    // reaches a pool.
    EXPECT_EQ(task.GetQueue()->GetRefCount(), 2) << "the task's and the source's";
  }
}

// Ties go to the lowest index: the first four tasks take workers 0 to 3, and the fifth finds them
// equal and returns to 0.
TEST_F(DecoderTest, TasksGoToTheLeastLoadedWorker) {
  for (int32_t i = 0; i < 5; ++i)
    Pool().AddTask(std::make_unique<DecodingTask>(Setup(400001 + i, NewSource())));
  EXPECT_EQ(Pool().WorkerLoad(0), 2u);
  for (size_t w = 1; w < 4; ++w) EXPECT_EQ(Pool().WorkerLoad(w), 1u);
}

TEST_F(DecoderTest, AStreamDecodesIntoTheSourcesQueueUntilTheSourceLetsGo) {
  const uint32_t source = NewSource();
  vvalSourcei(source, SourceParam::SourceType, int32_t(SourceType::Streaming));
  Pool().AddTask(std::make_unique<DecodingTask>(Setup(400001, source)));
  // Posted before the first update, while the task has not yet been taken up by its worker; a
  // lookup among the running tasks alone would miss it.
  Pool().PostMessage(400001, {DecoderMessageKind::Loop, 1.0});  // found in the new list
  Pool().UpdateAll();                                           // opens
  Pool().UpdateAll();                                           // sees it open
  Pool().UpdateAll();                                           // decodes both chunks
  BufferQueue* queue = FindSource(*m_context, source)->buffer_queue;
  ASSERT_NE(queue, nullptr);
  // Two chunks make up the queue. With none free the decoder has to wait until the source has
  // played one and given it back.
  EXPECT_EQ(queue->TakeFree(), nullptr) << "both chunks are filled";
  vvalSourcePlay(source);
  EXPECT_EQ(RunBlocks(1), 1);  // the block feeds the chunks to the source, which starts
  EXPECT_EQ(State(source), SourceState::Playing);

  // The source gives up its reference first, so that the task is the last holder when it is
  // destroyed.
  vvalSourceStopImmediate(source);  // the source lets go of the queue
  Pool().PostMessage(400001, {DecoderMessageKind::Close, 0.0});
  // Close ends the handling of messages, so this one is never applied and is still counted below.
  Pool().PostMessage(400001, {DecoderMessageKind::Loop, 0.0});
  Pool().UpdateAll();
  std::vector<std::unique_ptr<DecodingTask>> finished = Pool().CollectFinished();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0]->GetState(), TaskState::Finished);
  EXPECT_EQ(finished[0]->GetMessages().size(), 1u) << "the message after the close stays queued";
  // The count is taken while the finished task still holds the queue; destroying the task releases
  // the last reference and raises it by one.
  const size_t available = m_engine->GetBufferQueuePool().AvailableCount();
  finished.clear();
  EXPECT_EQ(m_engine->GetBufferQueuePool().AvailableCount(), available + 1)
      << "the queue went back to its pool";

  // Collected tasks are no longer known to the pool, so the message is reported as having no task,
  // unlike one for a task that ended but was not collected.
  Pool().PostMessage(400001, {DecoderMessageKind::Loop, 1.0});
  EXPECT_NE(CapturedLog().find("Error: Could not find decoding task for sound with id 400001"),
            std::string::npos);
}

TEST_F(DecoderTest, MessagesForFinishedTasksAreRejected) {
  // Declared before the list of finished tasks, so the bytes outlive the task that points at them.
  std::vector<uint8_t> garbage(512, 0x42);
  DecodingTaskSetup setup = Setup(400007, NewSource());
  setup.data = garbage.data();
  setup.size = garbage.size();
  Pool().AddTask(std::make_unique<DecodingTask>(setup));
  // The first update starts opening the stream, the second sees that it failed. The task stays in
  // the pool until it is collected, which is why the message finds it and is rejected.
  Pool().UpdateAll();
  Pool().UpdateAll();
  Pool().PostMessage(400007, {DecoderMessageKind::Position, 1.0});
  EXPECT_NE(CapturedLog().find("3:Warning: Message for sound with id 400007 was rejected"),
            std::string::npos);
  std::vector<std::unique_ptr<DecodingTask>> finished = Pool().CollectFinished();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0]->GetState(), TaskState::Failed);
  EXPECT_EQ(finished[0]->GetStream().GetErrorText(), "Bitstream/page/packet is not Vorbis data.\n");
}

TEST_F(DecoderTest, ThreadedWorkersDecodeWhileTheMainThreadWaits) {
  // The fixture's engine has no threads, so it is replaced by one that has. The member must be set
  // again because the old pointer dies with Destroy.
  AudioEngineState::Destroy();
  m_engine = &AudioEngineState::Create(1);
  const uint32_t source = NewSource();
  Pool().AddTask(std::make_unique<DecodingTask>(Setup(400002, source)));
  BufferQueue* queue = FindSource(*m_context, source)->buffer_queue;
  AudioChunk* filled = nullptr;
  // Polls up to 500 times with 10 ms between, 5 s in all, since the worker fills the chunk at its
  // own pace.
  for (int32_t i = 0; i < 500 && filled == nullptr; ++i) {
    filled = queue->TakeFilled();
    if (filled == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(filled, nullptr) << "no chunk decoded within 5 s";
  EXPECT_EQ(filled->used, filled->capacity);
  // A taken chunk belongs to the taker until it is handed back for refilling.
  queue->ReturnEmpty(filled);
}

// The counts fit half the voices, at least 32, but no more than the voices themselves: 100 gives
// 50, 40 gives 32 rather than 20, and 20 stays 20. The pool must shrink as well as grow, and the
// number of workers does not change.
TEST_F(DecoderTest, VoiceCountsResizeTheQueuePool) {
  struct Case {
    int64_t voices;
    size_t queues;
  };
  for (const Case& c : {Case{100, 50}, Case{40, 32}, Case{20, 20}}) {
    m_engine->SetNumVoices(c.voices);
    EXPECT_EQ(m_engine->GetNumVoices(), c.voices);
    EXPECT_EQ(m_engine->GetBufferQueuePool().OwnedCount(), c.queues);
    EXPECT_EQ(Pool().WorkerCount(), 4u);
  }
}

TEST(DebugOutputTest, AReaderKeepsItsBufferWhileTheMixerWritesTheOther) {
  DebugOutputBuffer debug;
  AudioBuffer block;
  block.Resize(2, 3);
  auto publish = [&](float p_value) {
    block.SetSample(0, 0, p_value);
    debug.Publish(block);
  };
  publish(1.0f);
  // From here until Release the mixer may write only the other buffer, so 2 and then 3 land there,
  // the later replacing the earlier.
  const AudioBuffer& first = debug.Acquire();
  EXPECT_EQ(first.GetSample(0, 0), 1.0f);
  publish(2.0f);
  publish(3.0f);
  // Acquiring again without a release returns the same buffer, and a single Release then ends the
  // hold, so acquisitions are not counted.
  EXPECT_EQ(&debug.Acquire(), &first);
  EXPECT_EQ(first.GetSample(0, 0), 1.0f);
  debug.Release();
  publish(4.0f);
  EXPECT_EQ(debug.Acquire().GetSample(0, 0), 4.0f);
  debug.Release();
}

}  // namespace
}  // namespace audio
