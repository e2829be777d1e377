#pragma once
// Decoding tasks and the decoder pool: compressed and streamed sounds are decoded while they
// play. Each such sound instance has a task that owns its compressed stream and shares a buffer
// queue with the instance's device source: the task decodes into the queue's free chunks, the
// mixer moves filled chunks into the source, played chunks come back free. Four workers run the
// tasks, each on its own thread, waking every 16 ms. The game side never touches a running task:
// it posts messages by noise id (loop flag, loop points, seek, close), which the worker applies
// between decoding steps.
//
// Task states: New → Opening → Decoding → Finished or Failed (Opening → Failed when the stream
// does not open). A stopped instance ends its task in two steps: the source lets go of the
// queue, the next update closes the stream and finishes the task; the library collects finished
// tasks and destroys them, which returns the queue to its pool.
//
// Threads: the main thread adds tasks, posts messages and collects finished tasks, each holding
// only the lock of the worker it touches. A worker's thread runs that worker's Update alone; the
// task and stream states are touched only by it (a file stream's open may complete on the
// host's thread). A worker's lists and message queue are always handled under its lock; the
// tasks themselves are processed without it. The buffer queue has its own lock.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runner/audio/Audio_Stream.h"

namespace audio {

enum class DecoderMessageKind : int32_t {
  Loop = 0,       // the loop flag
  LoopStart = 1,  // seconds
  LoopEnd = 2,    // seconds
  Position = 3,   // seconds: a seek
  Close = 4,
};

struct DecoderMessage {
  DecoderMessageKind kind = DecoderMessageKind::Close;
  double value = 0.0;  // seconds, or the loop flag as 0 or 1
};

enum class TaskState : int32_t {
  New = 0,
  Opening = 1,
  Decoding = 2,
  Finished = 3,
  Failed = 4,
};

// What a task needs of the sound and of the instance it plays.
struct DecodingTaskSetup {
  std::string sound_name;
  bool streamed = false;  // true: decoded from the file at path; else from the data
  std::string path;
  const uint8_t* data = nullptr;  // must outlive the task
  size_t size = 0;
  uint32_t source_id = 0;  // the instance's device source
  int32_t noise_id = 0;
  bool loop = false;
  double loop_start = 0.0;          // seconds
  double loop_end = 0.0;            // seconds; 0 is the end of the sound
  double instance_offset = -1.0;    // seconds; -1 takes the sound's start offset
  double sound_start_offset = 0.0;  // seconds
};

class DecodingTask {
 public:
  // Takes a queue from the engine's pool, hands it to the source and queues the first messages.
  explicit DecodingTask(const DecodingTaskSetup& p_setup);
  ~DecodingTask();
  DecodingTask(const DecodingTask&) = delete;
  DecodingTask& operator=(const DecodingTask&) = delete;

  // One decoding step: applies pending messages, closes the stream once the source let go of
  // the queue, and decodes into free chunks while there are any.
  void Update();
  void QueueMessage(const DecoderMessage& p_message) { m_messages.push_back(p_message); }

  [[nodiscard]] TaskState GetState() const { return m_state; }
  void SetState(TaskState p_state) { m_state = p_state; }
  [[nodiscard]] int32_t GetNoiseId() const { return m_noise_id; }
  [[nodiscard]] CompressedAudioStream& GetStream() { return *m_stream; }
  [[nodiscard]] BufferQueue* GetQueue() { return m_queue; }
  [[nodiscard]] const std::deque<DecoderMessage>& GetMessages() const { return m_messages; }

 private:
  void Apply(const DecoderMessage& p_message);
  void DecodeLoop();

  std::unique_ptr<CompressedAudioStream> m_stream;
  BufferQueue* m_queue = nullptr;  // one reference held
  TaskState m_state = TaskState::New;
  std::deque<DecoderMessage> m_messages;
  int32_t m_noise_id;
};

class DecoderPool;

class DecoderWorker {
 public:
  DecoderWorker(DecoderPool& p_pool, bool p_threaded);
  // Stops and joins the thread, then destroys the tasks and messages.
  ~DecoderWorker();
  DecoderWorker(const DecoderWorker&) = delete;
  DecoderWorker& operator=(const DecoderWorker&) = delete;

  void Update();

 private:
  friend class DecoderPool;
  void ThreadMain(std::stop_token p_stop);

  DecoderPool& m_pool;
  std::mutex m_lock;
  std::vector<std::unique_ptr<DecodingTask>> m_active;
  std::vector<std::unique_ptr<DecodingTask>> m_new;
  std::vector<std::unique_ptr<DecodingTask>> m_finished;
  std::deque<std::pair<int32_t, DecoderMessage>> m_messages;
  std::jthread m_thread;  // last: started once the rest is built, joined first
};

class DecoderPool {
 public:
  static constexpr int32_t kWorkers = 4;
  static constexpr int64_t kWakeNanoseconds = 16000000;

  // Threading mode 1: every worker on its own thread; 0: no threads, UpdateAll runs them.
  explicit DecoderPool(int32_t p_threading_mode);
  ~DecoderPool();
  DecoderPool(const DecoderPool&) = delete;
  DecoderPool& operator=(const DecoderPool&) = delete;

  // To the worker with the fewest active plus new tasks (the first on a tie).
  void AddTask(std::unique_ptr<DecodingTask> p_task);
  // To the worker whose active or new task has the id; logs when the task has finished or none
  // has the id.
  void PostMessage(int32_t p_noise_id, const DecoderMessage& p_message);
  [[nodiscard]] std::vector<std::unique_ptr<DecodingTask>> CollectFinished();
  void StopWorkers();
  void StartWorkers();
  // Mode 0 only: runs every worker's Update on the calling thread.
  void UpdateAll();

  // Whether a new or active task decodes from p_data (memory streams; finished tasks read nothing).
  [[nodiscard]] bool IsReading(const uint8_t* p_data);
  [[nodiscard]] size_t WorkerCount() const { return m_workers.size(); }
  // Active plus new tasks of a worker.
  [[nodiscard]] size_t WorkerLoad(size_t p_worker);

 private:
  friend class DecoderWorker;

  std::vector<std::unique_ptr<DecoderWorker>> m_workers;
  int32_t m_threading_mode;
  std::mutex m_lock;  // the pool lock the workers wait under
  std::condition_variable_any m_condition;
};

}  // namespace audio
