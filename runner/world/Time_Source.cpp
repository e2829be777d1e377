/*
 * Runs timers as a tree under three roots and fires a script callback when a timer's period is up.
 * Real time gathers in the global and call-later roots between ticks; TimeSourcesTick hands it
 * down, adds the game delta to the game root, and only then walks the trees to fire, so time
 * reaches the sources before callbacks run. Parents own their children, while the index maps ids
 * to plain pointers, so an id has to leave the index before its source is deleted. A source whose
 * callback is running is marked expired by the destroy calls and deleted by the update walk
 * afterwards.
 */
#include "runner/world/Time_Source.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>

#include "runner/script/Script.h"
#include "runner/world/World_State.h"

namespace world {

using script::RValue;

namespace {

// Periods and elapsed time in seconds are held as whole microseconds, so 0.5 s is stored as
// 500000.
constexpr int64_t kMicrosecondsPerSecond = 1000000;
// The largest double below 2^63: periods above it are held at it.
constexpr double kLargestPeriod = 9223372036854774784.0;

class CConfigurableTimeSource;

// Keeps a source's callback and its argument copies reachable: the collector marks them through
// this object, which sits in the global object container while its source lives.
class TSCallback_GCProxy final : public script::VVObjectBase {
 public:
  // Registering makes the collector own the proxy, and the container entry keeps it reachable. It
  // can outlive its source, which is why Release clears m_source instead of deleting the proxy.
  explicit TSCallback_GCProxy(const CConfigurableTimeSource* p_source)
      : VVObjectBase(uint32_t(script::ValueKind::Unset)), m_source(p_source) {
    m_kind = script::ObjectKind::ObjectContainer;
    RegisterObject();
    script::AddToObjectContainer(this);
  }
  bool Mark(uint32_t* p_bitmap, int32_t p_bit_count) override;
  void Free(bool p_keep_map) override {
    FreeContents(p_keep_map, nullptr);
    delete this;
  }
  void ThreadFree(bool p_keep_map, script::GCFreeList* p_list) override {
    FreeContents(p_keep_map, p_list);
    delete this;
  }
  // The source goes: the proxy marks nothing more and the collector frees it later.
  void Release() {
    m_source = nullptr;
    script::RemoveFromObjectContainer(this);
  }

 private:
  const CConfigurableTimeSource* m_source;
};

// A node that owns its children. The base behaviour is that of a root without state: time is
// stored until PropagateTime, and state changes pass straight to the children.
class CTimeSource {
 public:
  CTimeSource(TimeSourceType p_type, int32_t p_id) : m_type(p_type), m_id(p_id) {}
  virtual ~CTimeSource() = default;
  CTimeSource(const CTimeSource&) = delete;
  CTimeSource& operator=(const CTimeSource&) = delete;

  [[nodiscard]] TimeSourceType Type() const { return m_type; }
  [[nodiscard]] int32_t Id() const { return m_id; }
  // Depends on the enum's order: the static casts to CConfigurableTimeSource rest on this test, so
  // a type ordered from Configurable up must be built from that class.
  [[nodiscard]] bool IsConfigurable() const { return m_type >= TimeSourceType::Configurable; }
  [[nodiscard]] bool HasState() const { return m_type != TimeSourceType::Root; }
  std::vector<std::unique_ptr<CTimeSource>>& Children() { return m_children; }

  void AddChild(std::unique_ptr<CTimeSource> p_child) { m_children.push_back(std::move(p_child)); }
  [[nodiscard]] bool HasChild(const CTimeSource* p_child) const {
    return std::any_of(m_children.begin(), m_children.end(),
                       [&](const auto& c) { return c.get() == p_child; });
  }
  // Deletes p_child with its subtree; p_child == this deletes every child.
  void RemoveChild(CTimeSource* p_child) {
    if (p_child == this) {
      m_children.clear();
      return;
    }
    DestroyChild(p_child);
  }
  void DestroyChild(CTimeSource* p_child) {
    std::erase_if(m_children, [&](const auto& c) { return c.get() == p_child; });
  }
  [[nodiscard]] CTimeSource* FindById(int32_t p_id) {
    if (m_id == p_id) return this;
    for (auto& child : m_children)
      if (CTimeSource* found = child->FindById(p_id)) return found;
    return nullptr;
  }

  // A root is its own parent, so callers get a usable pointer without a null test; configurable
  // sources return the real one.
  virtual CTimeSource* GetParent() { return this; }
  // Several calls between two ticks add up here: 4000 and then 12000 reach the children as one
  // amount of 16000, and so as one step.
  virtual void AddTime(int64_t p_amount) { m_pending += p_amount; }
  // Hands the pending time on to every child.
  void PropagateTime() {
    // Children are called even when the pending time is 0, since a call is what counts as a step
    // for sources measured in steps. Calling this twice in a tick would count two steps.
    for (auto& child : m_children) child->AddTime(m_pending);
    m_pending = 0;
  }
  virtual const CTimeSource* FindRunningCallback() const {
    for (const auto& child : m_children)
      if (const CTimeSource* running = child->FindRunningCallback()) return running;
    return nullptr;
  }
  virtual void MarkExpired(bool p_recursive) {
    if (p_recursive)
      for (auto& child : m_children) child->MarkExpired(true);
  }
  // The state routines act on the source, then on its whole subtree.
  virtual void SetStateRecursive(TimeSourceState p_state) {
    for (auto& child : m_children) child->SetStateRecursive(p_state);
  }
  virtual void Pause() {
    for (auto& child : m_children) child->Pause();
  }
  virtual void Resume() {
    for (auto& child : m_children) child->Resume();
  }
  virtual void Start() {}
  virtual void Stop() {
    for (auto& child : m_children) child->Stop();
  }
  virtual void Reset() {
    for (auto& child : m_children) child->Reset();
  }
  [[nodiscard]] virtual TimeSourceState State() const { return TimeSourceState::Initial; }

  // Fires the children that are due, updates their subtrees and deletes the expired ones. Works
  // on a copy of the children: callbacks may change the tree.
  void UpdateChildren();

 private:
  std::vector<std::unique_ptr<CTimeSource>> m_children;  // creation order
  int64_t m_pending = 0;
  TimeSourceType m_type;
  int32_t m_id;
};

// Adds a state to a node. The game root is used directly as this type; its state is reported but
// not consulted when time is handed down or children are updated, so pausing it works by pausing
// the active sources below it.
class CStatefulTimeSource : public CTimeSource {
 public:
  CStatefulTimeSource(TimeSourceType p_type, int32_t p_id, TimeSourceState p_state)
      : CTimeSource(p_type, p_id), m_state(p_state) {}

  [[nodiscard]] TimeSourceState State() const override { return m_state; }
  void SetStateRecursive(TimeSourceState p_state) override {
    m_state = p_state;
    CTimeSource::SetStateRecursive(p_state);
  }
  void Pause() override {
    // Only active sources become paused, so a later Resume does not wake ones that were stopped or
    // not yet started.
    if (m_state == TimeSourceState::Active) m_state = TimeSourceState::Paused;
    CTimeSource::Pause();
  }
  void Resume() override {
    if (m_state == TimeSourceState::Paused) m_state = TimeSourceState::Active;
    CTimeSource::Resume();
  }
  void Start() override {
    m_state = TimeSourceState::Active;
    // Descendants only take the Active state here; their own Start is not called, so their elapsed
    // time and repetitions stay as they were.
    CTimeSource::SetStateRecursive(TimeSourceState::Active);
  }

 protected:
  TimeSourceState m_state;
};

// A timer with a callback, a period and a repetition count. AddTime moves its clock, Due decides
// whether to fire, and Fire does the counting before it runs the callback.
class CConfigurableTimeSource : public CStatefulTimeSource {
 public:
  CConfigurableTimeSource(TimeSourceType p_type, int32_t p_id, CTimeSource* p_parent)
      : CStatefulTimeSource(p_type, p_id, TimeSourceState::Initial), m_parent(p_parent) {
    script::RValueInitUndefined(&m_callback);
  }
  // The proxy belongs to the collector, so it is only detached; after that its Mark no longer
  // reads this source.
  ~CConfigurableTimeSource() override {
    ReleaseCallback();
    ReleaseArguments();
    if (m_proxy) m_proxy->Release();
  }

  void Configure(const TimeSourceConfig& p_config);

  CTimeSource* GetParent() override { return m_parent; }
  void AddTime(int64_t p_amount) override {
    // Recorded in any state, because Due compares the distance to the due time with the length of
    // the latest step.
    m_step_time = p_amount;
    if (m_state == TimeSourceState::Active) m_elapsed += m_units == TimeSourceUnits::Seconds ? p_amount : 1;
    // Children get the raw microseconds whatever this source's units or state are; each one checks
    // its own state.
    for (auto& child : Children()) child->AddTime(p_amount);
  }
  const CTimeSource* FindRunningCallback() const override {
    return m_in_callback ? this : CTimeSource::FindRunningCallback();
  }
  void MarkExpired(bool p_recursive) override {
    m_expired = true;
    CTimeSource::MarkExpired(p_recursive);
  }
  void Start() override {
    // Zero means the last run finished, so starting begins a full new run. A stopped or paused
    // source has repetitions left and keeps that count; the completed count is kept in both cases.
    if (m_remaining == 0) {
      m_remaining = m_repetitions;
      m_elapsed = 0;
    }
    CStatefulTimeSource::Start();
  }
  void Stop() override {
    // A source that was not started or has already finished keeps its state and elapsed time.
    // Stopping drops the progress of the current period but not the repetitions left.
    if (m_state != TimeSourceState::Initial && m_remaining != 0) {
      m_state = TimeSourceState::Stopped;
      m_elapsed = 0;
    }
    CTimeSource::Stop();
  }
  // Unlike Stop, this also restores the repetitions and clears the completed count, for the whole
  // subtree.
  void Reset() override {
    m_state = TimeSourceState::Initial;
    m_remaining = m_repetitions;
    m_elapsed = 0;
    m_completed = 0;
    CTimeSource::Reset();
  }

  // Whether it fires in this update: when its time is up or, for "nearest" expiry in seconds,
  // when firing now is closer to the due time than firing at the next step.
  [[nodiscard]] bool Due() const {
    if (m_elapsed >= m_period) return true;
    if (m_expiry != TimeSourceExpiry::Nearest || m_units != TimeSourceUnits::Seconds) return false;
    // With a period of 100000, 95000 elapsed and a step of 16000, 5000 remain; the next step would
    // land 11000 late, so it fires now. With 90000 elapsed, 10000 remain against 6000 late, so it
    // waits.
    const int64_t remaining = m_period - m_elapsed;
    return remaining <= m_step_time && remaining < m_step_time - remaining;
  }
  void Fire();

  [[nodiscard]] bool Expired() const { return m_expired; }
  [[nodiscard]] TimeSourceUnits Units() const { return m_units; }
  [[nodiscard]] double PeriodInUnits() const { return InUnits(m_period); }
  [[nodiscard]] double TimeRemainingInUnits() const {
    // Elapsed time can pass the period before the source gets its turn to fire, hence the floor of
    // 0. After an early firing elapsed is negative, and the result is longer than one period.
    return InUnits(std::max<int64_t>(m_period - m_elapsed, 0));
  }
  [[nodiscard]] int64_t Completed() const { return m_completed; }
  [[nodiscard]] int64_t Remaining() const { return m_remaining; }
  [[nodiscard]] bool InCallback() const { return m_in_callback; }
  // Called from the proxy's Mark. A script value added to this class needs queueing here too, or
  // the collector will not learn of it through the proxy.
  void MarkValues() const {
    script::RValueQueueForMark(m_callback);
    for (const RValue& argument : m_arguments) script::RValueQueueForMark(argument);
  }

 protected:
  // The last repetition has fired.
  virtual void Finish() { m_state = TimeSourceState::Stopped; }
  bool m_expired = false;

 private:
  [[nodiscard]] double InUnits(int64_t p_amount) const {
    return m_units == TimeSourceUnits::Seconds ? double(p_amount) / kMicrosecondsPerSecond : double(p_amount);
  }
  void ReleaseCallback() { script::RValueFree(&m_callback); }
  void ReleaseArguments() {
    for (RValue& argument : m_arguments) script::RValueFree(&argument);
    m_arguments.clear();
  }

  // Not owned: the parent owns this source and so outlives it.
  CTimeSource* m_parent;
  TSCallback_GCProxy* m_proxy = nullptr;  // made with the first callback; the collector frees it
  RValue m_callback;
  std::vector<RValue> m_arguments;  // a private copy of the argument array
  int64_t m_elapsed = 0;            // microseconds or steps since the last firing
  // At least 1 at all times, which the modulo in Fire relies on.
  int64_t m_period = 1;
  int64_t m_step_time = 0;  // the time this step brought
  int64_t m_repetitions = 1;
  // Counts down to 0, which means finished; -1 repeats without end and is not decremented.
  int64_t m_remaining = 1;
  int64_t m_completed = 0;
  TimeSourceUnits m_units = TimeSourceUnits::Seconds;
  TimeSourceExpiry m_expiry = TimeSourceExpiry::After;
  bool m_in_callback = false;
};

// The kind made by TimeSourceCallLater: after its last firing it is deleted instead of staying as
// a stopped source.
class CSelfDestructingTimeSource final : public CConfigurableTimeSource {
 public:
  CSelfDestructingTimeSource(int32_t p_id, CTimeSource* p_parent)
      : CConfigurableTimeSource(TimeSourceType::SelfDestructing, p_id, p_parent) {}

 protected:
  // The state stays Active, but UpdateChildren tests the expired flag first, so it does not fire
  // again and is deleted once Fire returns.
  void Finish() override { m_expired = true; }
};

bool TSCallback_GCProxy::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  if (m_source) m_source->MarkValues();
  return true;
}

void CTimeSource::UpdateChildren() {
  std::vector<CTimeSource*> children;
  children.reserve(m_children.size());
  for (auto& child : m_children) children.push_back(child.get());
  for (CTimeSource* child : children) {
    // An earlier callback may have deleted this child. HasChild only compares addresses, so it has
    // to come before anything reads through the pointer.
    if (!HasChild(child) || !child->IsConfigurable()) continue;
    auto* source = static_cast<CConfigurableTimeSource*>(child);
    if (!source->Expired() && source->State() == TimeSourceState::Active && source->Due()) source->Fire();
    // The callback that just ran may have changed the tree, so membership is tested again before
    // the source is touched.
    if (!HasChild(child)) continue;
    // Descendants are updated whatever state this source is in, so an active child runs under a
    // paused parent. An expired source skips this, as its subtree goes with it.
    if (!source->Expired()) source->UpdateChildren();
    if (HasChild(child) && source->Expired()) DestroyChild(child);
  }
}

void CConfigurableTimeSource::Configure(const TimeSourceConfig& p_config) {
  const bool seconds = p_config.units == int32_t(TimeSourceUnits::Seconds);
  const bool steps = p_config.units == int32_t(TimeSourceUnits::Steps);
  if (!seconds && !steps) script::ReportRuntimeError("Illegal time source unit type: %d", p_config.units);
  const double period = p_config.period;
  if (seconds && period < 0.000001) {
    script::DebugConsolePrintf(
        "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
  } else if (steps && period < 1) {
    script::DebugConsolePrintf(
        "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
  } else if (steps && period != std::trunc(period)) {
    script::DebugConsolePrintf(
        "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
  } else if (!seconds && !steps) {
    script::DebugConsolePrintf(
        "Error: Time source units were invalid and so the period could not be validated.\n");
    script::ReportRuntimeError("Illegal time source unit type: %d", p_config.units);
  }
  if (!p_config.callback || !script::RValueIsMethodOrFunction(*p_config.callback))
    script::ReportRuntimeError("Time source callback must be a method or function");
  const RValue* arguments = p_config.arguments;
  // An empty array is accepted and means a call without arguments; an array that claims elements
  // but has no storage is refused like a value that is not an array.
  if (arguments && (!script::IsKind(*arguments, script::ValueKind::Array) ||
                    (script::ArrayLength(*arguments) > 0 && !arguments->pArray->m_elements))) {
    script::ReportRuntimeError("Time source callback arguments must be an array");
    arguments = nullptr;
  }
  if (p_config.repetitions == 0 || p_config.repetitions < -1)
    script::ReportRuntimeError("Illegal time source repetition value: %d", int32_t(p_config.repetitions));
  if (p_config.expiry != int32_t(TimeSourceExpiry::Nearest) &&
      p_config.expiry != int32_t(TimeSourceExpiry::After))
    script::ReportRuntimeError("Illegal time source expiry type: %d", p_config.expiry);

  // A NaN period becomes the minimum.
  double stored = seconds ? std::fmax(period, 0.000001) * kMicrosecondsPerSecond : std::fmax(period, 1.0);
  // An infinite period, such as BpmToSeconds returns for 0, ends up at the limit, because
  // converting a double of 2^63 or more to int64_t is undefined.
  stored = std::fmin(stored, kLargestPeriod);
  // The conversion drops fractions, so 2.7 steps become 2.
  m_period = std::max<int64_t>(int64_t(stored), 1);
  m_units = seconds ? TimeSourceUnits::Seconds : TimeSourceUnits::Steps;
  m_repetitions = p_config.repetitions;
  m_expiry = p_config.expiry == int32_t(TimeSourceExpiry::Nearest) ? TimeSourceExpiry::Nearest
                                                                   : TimeSourceExpiry::After;

  // Replacing the values is possible even from inside this source's own callback, because Fire
  // calls with its own copies.
  ReleaseCallback();
  if (p_config.callback) script::RValueCopyConstruct(&m_callback, p_config.callback);
  ReleaseArguments();
  if (arguments) {
    const int32_t count = script::ArrayLength(*arguments);
    m_arguments.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
      script::RValueCopyConstruct(&m_arguments[size_t(i)], &arguments->pArray->m_elements[i]);
  }
  // Made once and kept through later reconfigurations; it reads the current callback and arguments
  // through the source at marking time.
  if (!m_proxy) m_proxy = new TSCallback_GCProxy(this);  // owned by the collector

  // The whole subtree goes back to Initial and needs starting again, but only this source's
  // counters are cleared below.
  SetStateRecursive(TimeSourceState::Initial);
  m_elapsed = 0;
  m_completed = 0;
  m_remaining = m_repetitions;
}

// Clears the in-callback flag on every exit, unwinding included.
class CallbackScope {
 public:
  explicit CallbackScope(bool& r_flag) : m_flag(r_flag) { m_flag = true; }
  ~CallbackScope() { m_flag = false; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  // Refers to a member of the firing source and is written after the callback returns, so the
  // source has to exist until then; DestroySource defers deletion for that reason.
  bool& m_flag;
};

void CConfigurableTimeSource::Fire() {
  // All counting is done before the callback, so a callback that starts, resets or reconfigures
  // this source does not have its changes overwritten afterwards.
  ++m_completed;
  if (m_remaining > 0) --m_remaining;
  if (m_remaining == 0) {
    Finish();
    // Makes the time remaining read as 0 once the run is over; Start clears it for the next run.
    m_elapsed = m_period;
  } else {
    // Keeps the rhythm from the due time, not from the firing. With a period of 100000, firing
    // early at 95000 leaves -5000 and firing late at 110000 leaves 10000. At 250000 it leaves
    // 50000: one firing covers both periods.
    m_elapsed = m_elapsed < m_period ? m_elapsed - m_period : m_elapsed % m_period;
  }
  // The callback may reconfigure this source: it runs on copies of the callback and arguments.
  script::ScopedRValue callback;
  script::RValueCopyConstruct(callback.Get(), &m_callback);
  std::vector<script::ScopedRValue> arguments(m_arguments.size());
  std::vector<RValue*> pointers(m_arguments.size());
  for (size_t i = 0; i < m_arguments.size(); ++i) {
    script::RValueCopyConstruct(arguments[i].Get(), &m_arguments[i]);
    pointers[i] = arguments[i].Get();
  }
  script::ScopedRValue result;
  CallbackScope scope(m_in_callback);
  // The global struct fills both object parameters of the call, so the callback is not tied to the
  // instance that created the source. Its return value is dropped.
  script::VVObjectBase* global = script::GCGlobalStruct();
  script::CallMethodOrFunction(global, global, *result.Get(), int(pointers.size()), callback.Value(),
                               pointers.data());
}

}  // namespace

// --- The tree and its index ------------------------------------------------------------------------------

struct TimeSourceTree {
  TimeSourceTree()
      : game(std::make_unique<CStatefulTimeSource>(TimeSourceType::StatefulRoot, kGameTimeSource,
                                                   TimeSourceState::Active)),
        global(std::make_unique<CTimeSource>(TimeSourceType::Root, kGlobalTimeSource)),
        call_later(std::make_unique<CTimeSource>(TimeSourceType::Root, kCallLaterTimeSource)) {
    // The call-later root is left out of the index, and so are its children; functions that look
    // ids up there cannot reach them, and only TimeSourceCallCancel searches that branch.
    index.emplace(kGlobalTimeSource, global.get());
    index.emplace(kGameTimeSource, game.get());
  }

  std::unique_ptr<CStatefulTimeSource> game;
  std::unique_ptr<CTimeSource> global;
  std::unique_ptr<CTimeSource> call_later;
  std::unordered_map<int32_t, CTimeSource*> index;
  // Shared by created and call-later sources and only ever raised, so an id from one kind does not
  // match a source of the other.
  int32_t next_id = kCallLaterTimeSource + 1;
};

void TimeSourceTreeDeleter::operator()(TimeSourceTree* p_tree) const {
  std::default_delete<TimeSourceTree>()(p_tree);
}

namespace {

TimeSourceTree& Tree() {
  auto& tree = World::State().time_sources;
  // Built on first use. The release and reset move it into a pointer with a different deleter
  // type. Callers that must not create a tree test time_sources first.
  if (!tree) tree.reset(std::make_unique<TimeSourceTree>().release());
  return *tree;
}

CTimeSource* Find(int32_t p_id) {
  TimeSourceTree& tree = Tree();
  auto found = tree.index.find(p_id);
  if (found != tree.index.end()) return found->second;
  script::DebugConsolePrintf("Error: Index %d does not correspond to an existing time source\n", p_id);
  return nullptr;
}

CConfigurableTimeSource* AsConfigurable(CTimeSource* p_source) {
  return p_source && p_source->IsConfigurable() ? static_cast<CConfigurableTimeSource*>(p_source) : nullptr;
}

// Has to run before the subtree is deleted or marked, since deleting a source does not touch the
// index and would leave dangling pointers there. The two indexed roots keep their entries.
void ForgetSubtreeIds(CTimeSource* p_source) {
  TimeSourceTree& tree = Tree();
  if (p_source->Id() != kGlobalTimeSource && p_source->Id() != kGameTimeSource)
    tree.index.erase(p_source->Id());
  for (auto& child : p_source->Children()) ForgetSubtreeIds(child.get());
}

// Deletes a source now, or marks it when a callback of its (with p_whole_tree: of its subtree)
// is running; its parent's next update deletes it then.
void DestroySource(CTimeSource* p_source, bool p_whole_tree) {
  // The narrow test is enough for a source without children; a whole tree has to be searched, as a
  // callback of a descendant may be the one asking.
  const bool running = p_whole_tree ? p_source->FindRunningCallback() != nullptr
                                    : AsConfigurable(p_source) && AsConfigurable(p_source)->InCallback();
  if (running) {
    p_source->MarkExpired(p_whole_tree);
    return;
  }
  p_source->GetParent()->RemoveChild(p_source);
}

}  // namespace

int32_t TimeSourceCreate(int32_t p_parent, const TimeSourceConfig& p_config) {
  CTimeSource* parent = Find(p_parent);
  if (!parent) return -1;
  TimeSourceTree& tree = Tree();
  const int32_t id = tree.next_id++;
  // The new source stays in the Initial state and does not count time until it is started. An
  // unknown parent, the call-later root's id included, gives -1.
  auto source = std::make_unique<CConfigurableTimeSource>(TimeSourceType::Configurable, id, parent);
  CConfigurableTimeSource* made = source.get();
  parent->AddChild(std::move(source));
  tree.index.emplace(id, made);
  made->Configure(p_config);
  return id;
}

int32_t TimeSourceCallLater(double p_period, int32_t p_units, const RValue& p_callback, bool p_loop) {
  TimeSourceTree& tree = Tree();
  const int32_t id = tree.next_id++;
  auto source = std::make_unique<CSelfDestructingTimeSource>(id, tree.call_later.get());
  CSelfDestructingTimeSource* made = source.get();
  tree.call_later->AddChild(std::move(source));
  TimeSourceConfig config;
  config.period = p_period;
  config.units = p_units;
  config.callback = &p_callback;
  // A looping call does not reach Finish, so it runs until it is cancelled or its root is cleared.
  config.repetitions = p_loop ? -1 : 1;
  config.expiry = int32_t(TimeSourceExpiry::After);
  // Configure copies the callback and sets the state to Initial, so the start has to come after
  // it; the caller's value is not kept.
  made->Configure(config);
  made->Start();
  return id;
}

void TimeSourceCallCancel(int32_t p_id) {
  // The search begins at the root itself, so the root's own id can be found; the type test below
  // turns it away.
  CTimeSource* source = Tree().call_later->FindById(p_id);
  if (!source) return;
  if (source->Type() != TimeSourceType::SelfDestructing) {
    script::DebugConsolePrintf("Error: Cannot destroy a built-in time source\n");
    return;
  }
  DestroySource(source, false);
}

void TimeSourceDestroy(int32_t p_id) {
  CTimeSource* source = Find(p_id);
  if (!source) return;
  if (!source->IsConfigurable()) {
    script::DebugConsolePrintf("Error: Cannot destroy a built-in time source\n");
    return;
  }
  // Deleting a parent deletes its children too, and only this one id is removed here, so their
  // index entries would be left dangling. TimeSourceDestroyTree handles that case.
  if (!source->Children().empty()) {
    script::DebugConsolePrintf(
        "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n", p_id);
    return;
  }
  Tree().index.erase(p_id);
  DestroySource(source, false);
}

void TimeSourceDestroyTree(int32_t p_id) {
  CTimeSource* source = Find(p_id);
  if (!source) return;
  ForgetSubtreeIds(source);
  if (!source->IsConfigurable()) {
    // A root loses its descendants only.
    if (source->FindRunningCallback()) {
      // Roots have no expired flag of their own; their descendants are marked and go during the
      // update walk, while the root stays.
      source->MarkExpired(true);
      return;
    }
    source->RemoveChild(source);
    return;
  }
  DestroySource(source, true);
}

bool TimeSourceExists(int32_t p_id) {
  return World::Exists() && Tree().index.contains(p_id);
}

bool TimeSourceGetChildren(int32_t p_id, std::vector<int32_t>* out_children) {
  CTimeSource* source = Find(p_id);
  if (!source) return false;
  out_children->clear();
  for (auto& child : source->Children()) out_children->push_back(child->Id());
  return true;
}

int32_t TimeSourceGetParent(int32_t p_id) {
  CTimeSource* source = Find(p_id);
  return AsConfigurable(source) ? source->GetParent()->Id() : -1;
}

double TimeSourceGetPeriod(int32_t p_id) {
  const CConfigurableTimeSource* source = AsConfigurable(Find(p_id));
  return source ? source->PeriodInUnits() : -1.0;
}

int64_t TimeSourceGetRepsCompleted(int32_t p_id) {
  const CConfigurableTimeSource* source = AsConfigurable(Find(p_id));
  return source ? source->Completed() : -1;
}

int64_t TimeSourceGetRepsRemaining(int32_t p_id) {
  const CConfigurableTimeSource* source = AsConfigurable(Find(p_id));
  return source ? source->Remaining() : -1;
}

int32_t TimeSourceGetUnits(int32_t p_id) {
  const CConfigurableTimeSource* source = AsConfigurable(Find(p_id));
  return source ? int32_t(source->Units()) : -1;
}

double TimeSourceGetTimeRemaining(int32_t p_id) {
  const CConfigurableTimeSource* source = AsConfigurable(Find(p_id));
  return source ? source->TimeRemainingInUnits() : -1.0;
}

int32_t TimeSourceGetState(int32_t p_id) {
  const CTimeSource* source = Find(p_id);
  // The global root has no state and gives -1, as does an unknown id; the game root does report
  // one.
  return source && source->HasState() ? int32_t(source->State()) : -1;
}

namespace {

// The state changes a stateful source allows: the game root and user sources.
CTimeSource* FindStateful(int32_t p_id) {
  CTimeSource* source = Find(p_id);
  if (!source) return nullptr;
  if (source->Type() != TimeSourceType::StatefulRoot && source->Type() != TimeSourceType::Configurable) {
    script::DebugConsolePrintf("Error: Cannot change the state of a stateless built-in time source\n");
    return nullptr;
  }
  return source;
}

// Stricter than FindStateful: the game root is refused as well, so it can be paused, resumed and
// started but not stopped, reset or reconfigured.
CConfigurableTimeSource* FindUserSource(int32_t p_id, const char* p_refusal) {
  CTimeSource* source = Find(p_id);
  if (!source) return nullptr;
  if (!source->IsConfigurable()) {
    script::DebugConsolePrintf("%s", p_refusal);
    return nullptr;
  }
  return static_cast<CConfigurableTimeSource*>(source);
}

}  // namespace

void TimeSourcePause(int32_t p_id) {
  if (CTimeSource* source = FindStateful(p_id)) source->Pause();
}

void TimeSourceResume(int32_t p_id) {
  if (CTimeSource* source = FindStateful(p_id)) source->Resume();
}

void TimeSourceStart(int32_t p_id) {
  if (CTimeSource* source = FindStateful(p_id)) source->Start();
}

void TimeSourceStop(int32_t p_id) {
  if (CConfigurableTimeSource* source = FindUserSource(p_id, "Error: Cannot stop a built-in time source\n"))
    source->Stop();
}

void TimeSourceReset(int32_t p_id) {
  if (CConfigurableTimeSource* source = FindUserSource(p_id, "Error: Cannot reset a built-in time source\n"))
    source->Reset();
}

void TimeSourceReconfigure(int32_t p_id, const TimeSourceConfig& p_config) {
  if (CConfigurableTimeSource* source = FindUserSource(p_id, "Error: Cannot reset a built-in time source\n"))
    source->Configure(p_config);
}

int32_t TimeSourceUserCount() {
  if (!World::Exists() || !World::State().time_sources) return 0;
  TimeSourceTree& tree = Tree();
  // The 2 are the global and game roots in the index. Three created sources and one pending call
  // give 1 + 5 - 2 = 4.
  return int32_t(tree.call_later->Children().size() + tree.index.size()) - 2;
}

void TimeSourceShutdown() {
  if (!World::Exists() || !World::State().time_sources) return;
  TimeSourceTree& tree = Tree();
  for (CTimeSource* root : {static_cast<CTimeSource*>(tree.global.get()),
                            static_cast<CTimeSource*>(tree.game.get()), tree.call_later.get()})
    root->RemoveChild(root);
  // The sources are gone at this point, so their entries must go too; the filter keeps the two
  // roots, which stay in use.
  std::erase_if(tree.index, [](const auto& entry) { return entry.first > kGameTimeSource; });
}

void TimeSourcesEndGame() {
  if (!World::Exists() || !World::State().time_sources) return;
  // Only pending calls are dropped; sources created by id live on. The index needs no change, as
  // these were not entered in it.
  CTimeSource& root = *Tree().call_later;
  root.RemoveChild(&root);
}

void TimeSourcesAdvanceRealTime(int64_t p_elapsed_us) {
  if (!World::Exists()) return;
  TimeSourceTree& tree = Tree();
  // Only stores the time; nothing fires before the next TimeSourcesTick, so the calls may come at
  // any rate.
  tree.global->AddTime(p_elapsed_us);
  tree.call_later->AddTime(p_elapsed_us);
}

void TimeSourcesTick(int64_t p_game_delta_us) {
  TimeSourceTree& tree = Tree();
  // All three roots hand out time before any callback runs. A source created by a callback has had
  // no time yet and so cannot fire in the same tick.
  tree.global->PropagateTime();
  tree.call_later->PropagateTime();
  tree.game->AddTime(p_game_delta_us);
  tree.game->PropagateTime();
  tree.global->UpdateChildren();
  tree.call_later->UpdateChildren();
  tree.game->UpdateChildren();
}

double BpmToSeconds(double p_bpm) {
  // 120 beats per minute give 0.5 s. Zero, negative and NaN input fail the comparison and give
  // infinity.
  return p_bpm > 0 ? 60.0 / p_bpm : std::numeric_limits<double>::infinity();
}

double SecondsToBpm(double p_seconds) {
  return p_seconds > 0 ? 60.0 / p_seconds : std::numeric_limits<double>::infinity();
}

}  // namespace world
