/*
 * Decodes sound data into queue chunks through tasks spread over a pool of workers. AddTask puts a
 * task on a worker's new list, the worker's Update makes it active and steps it through opening
 * and decoding, and a finished or failed one waits until CollectFinished takes it. Messages travel
 * by noise id through the worker that holds the task, then wait in the task until its stream is
 * open. Each worker's lock guards the lists it shares with callers; threaded workers run Update
 * themselves, and UpdateAll runs it in mode 0.
 */
#include "runner/audio/Audio_Decoder.h"

#include <algorithm>
#include <chrono>

#include "runner/audio/Audio_Engine.h"
#include "runner/audio/Audio_Library.h"
#include "runner/audio/Audio_Source.h"
#include "runner/platform/Platform.h"

namespace audio {

// ---- Tasks ----------------------------------------------------------------------------------

DecodingTask::DecodingTask(const DecodingTaskSetup& p_setup) : m_noise_id(p_setup.noise_id) {
  // Without an engine, or a queue from it, m_queue stays null; the task is still built, and Update
  // closes its stream once that is open.
  if (AudioEngineState* engine = AudioEngineState::Get()) m_queue = engine->AcquireBufferQueue();
  if (m_queue != nullptr) {
    m_queue->AddRef();
    m_queue->NameBuffers(p_setup.sound_name.c_str());
  }
  if (p_setup.streamed)
    m_stream = std::make_unique<VorbisFileStream>(p_setup.path);
  else
    m_stream = std::make_unique<VorbisMemoryStream>(p_setup.data, p_setup.size);
  vvalSourcep(p_setup.source_id, SourceParam::BufferQueue, m_queue);
  // The settings wait as messages because they are applied only to an open stream. Position comes
  // last, so the loop points are set before the seek.
  m_messages.push_back({DecoderMessageKind::Loop, p_setup.loop ? 1.0 : 0.0});
  m_messages.push_back({DecoderMessageKind::LoopStart, p_setup.loop_start});
  m_messages.push_back({DecoderMessageKind::LoopEnd, p_setup.loop_end});
  // An instance offset of -1.0 lets the sound's own offset apply: with 2.5 there, the task seeks
  // to 2.5. An instance offset of 0.0 queues no seek, even if the sound has an offset.
  if (p_setup.instance_offset == -1.0 && p_setup.sound_start_offset > 0.0)
    m_messages.push_back({DecoderMessageKind::Position, p_setup.sound_start_offset});
  else if (p_setup.instance_offset > 0.0)
    m_messages.push_back({DecoderMessageKind::Position, p_setup.instance_offset});
}

DecodingTask::~DecodingTask() {
  if (m_queue != nullptr) m_queue->Release();
}

void DecodingTask::Apply(const DecoderMessage& p_message) {
  switch (p_message.kind) {
    case DecoderMessageKind::Loop:
      m_stream->SetLooping(p_message.value != 0.0);
      break;
    case DecoderMessageKind::LoopStart:
      m_stream->SetLoopStart(p_message.value);
      break;
    case DecoderMessageKind::LoopEnd:
      m_stream->SetLoopEnd(p_message.value);
      break;
    case DecoderMessageKind::Position:
      m_stream->Seek(p_message.value);
      break;
    case DecoderMessageKind::Close:
      m_stream->Close();
      break;
  }
}

void DecodingTask::Update() {
  // Messages stay queued, in order, while the stream is not open. IsOpen is asked again each round
  // because a message may close the stream.
  while (!m_messages.empty() && m_stream->IsOpen()) {
    Apply(m_messages.front());
    m_messages.pop_front();
  }
  // The task's own AddRef is part of the count, so below 2 nobody else holds the queue and there
  // is no one to decode for.
  if (m_stream->IsOpen() && (m_queue == nullptr || m_queue->GetRefCount() < 2)) m_stream->Close();
  switch (m_stream->GetState()) {
    case StreamState::Closed:
      m_state = TaskState::Finished;
      break;
    case StreamState::Error:
      m_state = TaskState::Failed;
      break;
    case StreamState::Open:
      DecodeLoop();
      break;
    case StreamState::Opening:
    case StreamState::EndOfData:
      break;
  }
}

void DecodingTask::DecodeLoop() {
  while (true) {
    // Each chunk taken goes back once, submitted or returned empty, on every path below; otherwise
    // the queue would run out of free ones. A null ends this pass, and the next Update tries
    // again.
    AudioChunk* chunk = m_queue->TakeFree();
    if (chunk == nullptr) return;
    m_stream->Decode(*chunk);
    switch (m_stream->GetState()) {
      case StreamState::Open:
        m_queue->SubmitFilled(chunk);
        continue;
      case StreamState::EndOfData:
        if (chunk->used > 0)
          m_queue->SubmitFilled(chunk);
        else
          m_queue->ReturnEmpty(chunk);
        return;
      case StreamState::Error:
        m_queue->ReturnEmpty(chunk);
        m_state = TaskState::Failed;
        return;
      case StreamState::Closed:
      case StreamState::Opening:
        m_queue->ReturnEmpty(chunk);
        return;
    }
  }
}

// ---- Workers --------------------------------------------------------------------------------

DecoderWorker::DecoderWorker(DecoderPool& p_pool, bool p_threaded) : m_pool(p_pool) {
  if (p_threaded) m_thread = std::jthread([this](std::stop_token stop) { ThreadMain(stop); });
}

DecoderWorker::~DecoderWorker() {
  if (m_thread.joinable()) {
    m_thread.request_stop();
    m_thread.join();
  }
}

void DecoderWorker::ThreadMain(std::stop_token p_stop) {
  while (!p_stop.stop_requested()) {
    // The wake time is taken before the work, so the time a pass takes counts toward the interval.
    // The predicate is false throughout, so only that time or a stop request ends the wait.
    const auto wake =
        std::chrono::steady_clock::now() + std::chrono::nanoseconds(DecoderPool::kWakeNanoseconds);
    Update();
    std::unique_lock lock(m_pool.m_lock);
    m_pool.m_condition.wait_until(lock, p_stop, wake, [] { return false; });
  }
}

void DecoderWorker::Update() {
  {
    std::scoped_lock lock(m_lock);
    // New tasks join before messages are handed out, so a message posted right after AddTask finds
    // its task. A message whose task has finished meanwhile is dropped.
    for (std::unique_ptr<DecodingTask>& task : m_new) m_active.push_back(std::move(task));
    m_new.clear();
    for (const auto& [noise_id, message] : m_messages) {
      auto found = std::find_if(m_active.begin(), m_active.end(),
                                [id = noise_id](const auto& task) { return task->GetNoiseId() == id; });
      if (found != m_active.end()) (*found)->QueueMessage(message);
    }
    m_messages.clear();
  }
  // Only this worker changes the active list, so it is walked without the lock.
  for (size_t i = 0; i < m_active.size();) {
    DecodingTask& task = *m_active[i];
    // The chain takes one step per pass: a task opened now has its stream looked at on the next
    // pass at the earliest.
    if (task.GetState() == TaskState::New) {
      task.SetState(TaskState::Opening);
      task.GetStream().Open();
    } else if (task.GetState() == TaskState::Opening) {
      const StreamState stream = task.GetStream().GetState();
      if (stream == StreamState::Open) task.SetState(TaskState::Decoding);
      if (stream == StreamState::Error) task.SetState(TaskState::Failed);
    } else if (task.GetState() == TaskState::Decoding) {
      task.Update();
    }
    if (task.GetState() == TaskState::Finished || task.GetState() == TaskState::Failed) {
      // Moving and erasing share one lock, as PostMessage follows each pointer in m_active and
      // would meet a null one in between.
      std::scoped_lock lock(m_lock);
      m_finished.push_back(std::move(m_active[i]));
      m_active.erase(m_active.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
}

// ---- Pool -----------------------------------------------------------------------------------

DecoderPool::DecoderPool(int32_t p_threading_mode) : m_threading_mode(p_threading_mode) {
  StartWorkers();
}

DecoderPool::~DecoderPool() {
  // The workers must be joined while the pool's lock and condition still exist, since their
  // threads wait on them.
  StopWorkers();
}

void DecoderPool::StartWorkers() {
  while (m_workers.size() < size_t(kWorkers))
    m_workers.push_back(std::make_unique<DecoderWorker>(*this, m_threading_mode == 1));
}

void DecoderPool::StopWorkers() {
  m_workers.clear();
}

size_t DecoderPool::WorkerLoad(size_t p_worker) {
  DecoderWorker& worker = *m_workers[p_worker];
  std::scoped_lock lock(worker.m_lock);
  return worker.m_active.size() + worker.m_new.size();
}

void DecoderPool::AddTask(std::unique_ptr<DecodingTask> p_task) {
  if (m_workers.empty() || p_task == nullptr) return;
  size_t best = 0;
  size_t best_load = SIZE_MAX;
  for (size_t i = 0; i < m_workers.size(); ++i) {
    const size_t load = WorkerLoad(i);
    // Strictly less, so a tie goes to the earliest worker: loads of 2, 1 and 1 pick index 1.
    if (load < best_load) best = i, best_load = load;
  }
  DecoderWorker& worker = *m_workers[best];
  std::scoped_lock lock(worker.m_lock);
  worker.m_new.push_back(std::move(p_task));
}

void DecoderPool::PostMessage(int32_t p_noise_id, const DecoderMessage& p_message) {
  auto has_id = [&](const std::vector<std::unique_ptr<DecodingTask>>& p_tasks) {
    return std::any_of(p_tasks.begin(), p_tasks.end(),
                       [&](const auto& task) { return task->GetNoiseId() == p_noise_id; });
  };
  for (const std::unique_ptr<DecoderWorker>& worker : m_workers) {
    std::scoped_lock lock(worker->m_lock);
    if (has_id(worker->m_active) || has_id(worker->m_new)) {
      worker->m_messages.emplace_back(p_noise_id, p_message);
      return;
    }
    if (has_id(worker->m_finished)) {
      Log(LogLevel::Warning,
          "Warning: Message for sound with id %d was rejected as it has finished and is waiting to "
          "deinitialise\n",
          p_noise_id);
      return;
    }
  }
  Log(LogLevel::Error, "Error: Could not find decoding task for sound with id %d\n", p_noise_id);
}

bool DecoderPool::IsReading(const uint8_t* p_data) {
  if (p_data == nullptr) return false;
  auto reads = [&](const std::vector<std::unique_ptr<DecodingTask>>& p_tasks) {
    return std::any_of(p_tasks.begin(), p_tasks.end(),
                       [&](const auto& task) { return task->GetStream().GetData() == p_data; });
  };
  for (const std::unique_ptr<DecoderWorker>& worker : m_workers) {
    std::scoped_lock lock(worker->m_lock);
    // Finished tasks are left out, because no worker updates them any more.
    if (reads(worker->m_active) || reads(worker->m_new)) return true;
  }
  return false;
}

std::vector<std::unique_ptr<DecodingTask>> DecoderPool::CollectFinished() {
  std::vector<std::unique_ptr<DecodingTask>> finished;
  for (const std::unique_ptr<DecoderWorker>& worker : m_workers) {
    std::scoped_lock lock(worker->m_lock);
    // Ownership passes to the caller, so a task's destructor, which releases its queue, runs where
    // the result is dropped and not on the worker.
    for (std::unique_ptr<DecodingTask>& task : worker->m_finished) finished.push_back(std::move(task));
    worker->m_finished.clear();
  }
  return finished;
}

void DecoderPool::UpdateAll() {
  if (m_threading_mode != 0) return;
  for (const std::unique_ptr<DecoderWorker>& worker : m_workers) worker->Update();
}

}  // namespace audio
